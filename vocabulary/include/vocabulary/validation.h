// One definition of a valid vocabulary table, used by the trainer and by
// voktaris-db alike.
//
// validateVocabulary() is what every open checks before a table is used: its
// structure (structure.h) and its record count (at most 99,999, since NUMMER
// has five digits and the unit key multiplies the unit by 100,000). It looks
// at the header only. checkVocabularyRecords() goes through every record,
// deleted ones too (the unit index holds them all), and reports each UNIT
// and NUMMER that is not a number or lies outside 0 to 9999 and 1 to
// 99,999; it never writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "store/status.h"
#include "store/table.h"

namespace vok::vocabulary {

// kForeign for a structure that is no vocabulary, kFull for too many records.
store::Status validateVocabulary(const store::Table& table);
// The record count alone (the same kFull message).
store::Status checkVocabularyCount(uint64_t records);

// Reads the table file at `path` (the name is found in any case) and reports
// one German line per bad value, "Satz 17: ..."; returns the number of bad
// values, or the failure that kept it from reading them.
// REQUIRES: the file's structure passes checkVocabularyStructure().
store::Result<long> checkVocabularyRecords(Files& files, const std::string& path,
                                           const std::function<void(TextView)>& report);

}  // namespace vok::vocabulary
