/*
 * Looks up the four fields when a WordReader is built, so reading a record needs no further search
 * by name. wordAt() builds a new reader on each call and thus repeats the lookups.
 */
#include "vocabulary/word.h"

#include "vocabulary/names.h"

namespace vok::vocabulary {

WordReader::WordReader(const store::Table& table) : WordReader(table.structure()) {}

WordReader::WordReader(const store::Structure& structure)
    : english_(structure, kEnglishField),
      german_(structure, kGermanField),
      unit_(structure, kUnitField),
      number_(structure, kNumberField) {}

Word wordAt(const store::Table& table, uint32_t recno) {
  return WordReader(table).word(store::recordOf(table, recno));
}

}  // namespace vok::vocabulary
