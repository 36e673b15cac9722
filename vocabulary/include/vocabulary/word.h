// Word: one vocabulary record as the trainer and its tools read it.
//
// The vocabulary's records are read only through a WordReader, which finds
// the four fields by name once per table and reads them with the store's
// field reader; nothing else needs to know where a field lies in a record.
// A Word's texts are views of the record's bytes as stored (code page 437,
// blank-filled to the field's width) and are valid as long as the record is
// (store/field_reader.h).
//
//   vocabulary::WordReader words(table);
//   store::forEachRecord(table, [&](uint32_t recno, store::RecordView r) {
//     if (!r.deleted() && words.unit(r) == 3) { use(words.english(r)); }
//     return true;
//   });
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "store/field_reader.h"
#include "store/table.h"

namespace vok::vocabulary {

struct Word {
  TextView english;  // VOKTARIS
  TextView german;   // DEUTSCH
  // UNIT and NUMMER as stored: whole numbers in a valid vocabulary, but a
  // record another program wrote may hold any number the field takes.
  double unit = 0;
  double number = 0;
};

class WordReader {
 public:
  // The fields of this table.
  explicit WordReader(const store::Table& table);
  explicit WordReader(const store::Structure& structure);

  TextView english(store::RecordView r) const { return english_.text(r); }
  TextView german(store::RecordView r) const { return german_.text(r); }
  double unit(store::RecordView r) const { return unit_.number(r); }
  double number(store::RecordView r) const { return number_.number(r); }
  Word word(store::RecordView r) const { return {english(r), german(r), unit(r), number(r)}; }
  // The widths of the two texts (0 for a field the table lacks).
  int englishWidth() const { return english_.width(); }
  int germanWidth() const { return german_.width(); }

 private:
  store::FieldReader english_, german_, unit_, number_;
};

// The word of record `recno` (blank out of range), for a caller that reads
// one; many are read with one WordReader.
Word wordAt(const store::Table& table, uint32_t recno);

}  // namespace vok::vocabulary
