// The vocabulary table VOKTARIS.DBF and its three indexes in the current
// directory, opened the way each screen needs them.
//
// Each screen opens the table itself, with the index it needs, and closes it
// (by dropping the Table) before it returns; nothing keeps it open between
// screens. A missing index is rebuilt; so is one that no longer fits the
// table. What makes a table a vocabulary is the vocabulary library's one
// definition (vocabulary/validation.h); a file that is not one gives a framed
// message that names it, and nothing is written.
#pragma once

#include <memory>

#include "app/session.h"
#include "platform/context.h"
#include "store/table.h"
#include "vocabulary/counting.h"
#include "vocabulary/names.h"

namespace vok {

// The entry screen: without a table, asks whether to create one (nullptr
// when the user says no or it cannot be made); all three indexes, UNIT.NTX
// controlling.
std::unique_ptr<store::Table> openForEntry(Context& ctx, const Session& s);

// Training: UNIT.NTX only. Without a table, the missing-table message.
std::unique_ptr<store::Table> openForTraining(Context& ctx, const Session& s);

// Search: DEUTSCH.NTX for a German word, VOKTARIS.NTX for an English one.
std::unique_ptr<store::Table> openForSearch(Context& ctx, const Session& s, bool english);

// Printing: the one index of the chosen order.
std::unique_ptr<store::Table> openForPrinting(Context& ctx, const Session& s, const char* index,
                                              const char* key);

// Creates VOKTARIS.DBF from the help file's DBSTRUKTUR section and its three
// indexes, leaving them open (UNIT.NTX controlling).
store::Result<std::unique_ptr<store::Table>> createVocabularyFromHelpFile(Context& ctx,
                                                                          const Session& s);

}  // namespace vok
