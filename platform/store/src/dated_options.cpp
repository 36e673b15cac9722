/*
 * Makes table options whose today asks the clock anew on each call; the clock must outlive them.
 */
#include "store/dated_options.h"

#include <ctime>

namespace vok::store {

TableOptions optionsDatedBy(Clock& clock) {
  TableOptions o;
  o.today = [&clock] {
    std::tm t = clock.localTime();
    return Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
  };
  return o;
}

}  // namespace vok::store
