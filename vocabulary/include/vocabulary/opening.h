// Opening and creating the vocabulary table VOKTARIS.DBF of the current
// directory, for the trainer's screens and for voktaris-db.
//
// Every open validates the table (validation.h) before handing it out, so a
// file that is no vocabulary is never used and never written. A table opened
// for reading is never written either, whatever its indexes look like.
// File names are found in any case (a vocabulary copied from DOS may be in
// lower case).
#pragma once

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "store/status.h"
#include "store/structure.h"
#include "store/table.h"

namespace vok::vocabulary {

enum class Access { kRead, kWrite };

// Table options for the vocabulary: the clock gives the date of last change.
store::TableOptions vocabularyOptions(Clock& clock, Access access);

// The three indexes with their keys, UNIT.NTX first (the entry screen's
// order), and each one alone.
const std::vector<store::IndexSpec>& vocabularyIndexes();
store::IndexSpec unitIndex();
store::IndexSpec englishIndex();
store::IndexSpec germanIndex();

// Whether VOKTARIS.DBF is there (in any case).
bool vocabularyExists(Files& files);

// Opens VOKTARIS.DBF without indexes and validates it. kNotFound when it is
// missing; the store's failures (kIoError, kNotATable, kForeign, kDamaged);
// validateVocabulary()'s kForeign and kFull.
store::Result<std::unique_ptr<store::Table>> openVocabulary(Files& files,
                                                            const store::TableOptions& options);

// Creates VOKTARIS.DBF with `structure` (refused unless it is a vocabulary
// structure) and its three indexes, and returns it open with all three,
// UNIT.NTX controlling. A table of that name that exists (another program
// made it since the caller looked) is never replaced: it is opened instead,
// as openVocabulary() and with the three indexes.
store::Result<std::unique_ptr<store::Table>> createVocabulary(Files& files,
                                                              const store::Structure& structure,
                                                              const store::TableOptions& options);

}  // namespace vok::vocabulary
