// Appending checked words to the vocabulary: the one call through which
// voktaris-db writes imported records.
//
// appendWords() opens VOKTARIS.DBF for writing (creating it, with the one
// vocabulary structure and its three indexes, when it is missing), appends
// every word with NUMMER = its record number, and leaves the three indexes
// up to date and everything flushed. It is the place where the store's batch
// import (all records and one-pass index builds, or nothing) takes over.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "store/status.h"
#include "words.h"

namespace vok::dbtool {

// REQUIRES: the words fit the table (readWords() with its widths) and the
// record limit.
store::Status appendWords(Files& files, Clock& clock, const std::vector<Word>& words);

}  // namespace vok::dbtool
