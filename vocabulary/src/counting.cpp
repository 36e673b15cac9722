/*
 * Tests eof() before counting, so a table that shows no record gives 0.
 */
#include "vocabulary/counting.h"

namespace vok::vocabulary {

long countVisible(store::Table& table) {
  long n = 0;
  for (table.goTop(); !table.eof(); table.skip(1)) {
    ++n;
  }
  return n;
}

}  // namespace vok::vocabulary
