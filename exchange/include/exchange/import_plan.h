// The import of a WordList into the vocabulary of the current directory, in
// two steps: planImport() decides, without writing, what would come in (the
// texts in code page 437, the units numbered, pairs already in the table or
// twice in the file left out, texts longer than the table's fields or with
// characters code page 437 lacks reported and left out, never cut);
// summaryOf() says so in lines for the user; commitImport() then appends
// the planned words in one commit of the store's batch import: all or
// nothing.
//
// Units: a unit name that carries a number ("3", "Unit 3", "Lektion 3")
// keeps it; the other names (Anki decks, KVTML lessons) get the next free
// numbers after the highest unit in use, in their order; pairs without a
// unit all go to one such new unit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "exchange/word_list.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/status.h"

namespace vok::exchange {

// What the vocabulary holds already, as far as an import needs it.
struct ExistingVocabulary {
  bool present = false;  // VOKTARIS.DBF is there
  uint32_t records = 0;
  int highestUnit = 0;
  int widthEnglish = 0, widthGerman = 0;
  std::unordered_set<std::string> pairs;  // pairKey() of every visible record
};

// The key of a pair of code page 437 texts (trailing blanks do not count).
std::string pairKey(std::string_view english, std::string_view german);

// Reads VOKTARIS.DBF of the current directory for reading only (the widths
// of a missing one are the delivered structure's). The store's failures
// pass through.
store::Result<ExistingVocabulary> readExisting(Files& files, Clock& clock);

struct PlannedWord {
  std::string english, german;  // code page 437
  int unit = 0;
  std::size_t pair = 0;  // index into the WordList's pairs
};

struct PlannedUnit {
  int number = 0;
  std::string name;  // UTF-8, as in the file
  long words = 0;
};

struct ImportPlan {
  std::vector<PlannedWord> words;
  std::vector<PlannedUnit> units;  // those that receive words, by number
  long inTable = 0;                // pairs the vocabulary has already
  long twiceInFile = 0;            // repeats of a pair within the file
  std::vector<Skipped> tooLong;    // longer than the fields
  std::vector<Skipped> notShown;   // characters code page 437 lacks
  long reviews = 0;                // of the planned words
  long grades = 0;                 // KVTML grades of the planned words
  uint32_t recordsAfter = 0;
};

ImportPlan planImport(const WordList& list, const ExistingVocabulary& existing);

// The summary, one line each (code page 437, at most 76 characters, outside
// text made safe): file and format, fields, pairs, units, duplicates,
// reviews, what is left out and why (the first few of each kind).
std::vector<Text> summaryOf(const WordList& list, const ImportPlan& plan, std::string_view file);

// Appends the planned words (VOKTARIS.DBF and its indexes are created when
// missing) in one commit; the records the table then holds. `progress`
// hears 0 to 100 as the work goes on. A failure's message says that
// nothing was imported.
// The history goes to the learning files in `learningDir` ("": beside the
// vocabulary; see learning/learning_place.h).
store::Result<uint32_t> commitImport(Files& files, Clock& clock, const WordList& list,
                                     const ImportPlan& plan,
                                     const std::function<void(int)>& progress = {},
                                     const std::string& learningDir = "");

// Outside text in a line of ours: in code page 437 where it can be, '?'
// for what cannot and for control characters, cut at `width` with "...".
Text safeText(std::string_view utf8, std::size_t width);

}  // namespace vok::exchange
