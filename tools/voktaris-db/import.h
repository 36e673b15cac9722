// Appending checked words to the vocabulary: the one call through which
// voktaris-db writes imported records.
//
// appendWords() opens VOKTARIS.DBF for writing (creating it, with the one
// vocabulary structure and its three indexes, when it is missing) and
// appends every word with NUMMER = its record number in one commit of the
// store's batch import: all records and their indexes, or nothing. It
// returns the records the table then holds; a failure's message says that
// nothing was imported and why.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/files.h"
#include "store/status.h"
#include "words.h"

namespace vok::dbtool {

// The words are used up. REQUIRES: the words fit the table (readWords()
// with its widths) and the record limit.
store::Result<uint32_t> appendWords(Files& files, Clock& clock, Words words);

}  // namespace vok::dbtool
