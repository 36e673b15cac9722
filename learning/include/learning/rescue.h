// Damaged learning files are never dropped: a damaged LERNSTAN.DBF,
// LERNLOG.DBF, ERGEBNIS.DBF or LERNGEW.DBF is renamed to a numbered backup
// beside it (LERNSTAN-1.BAK, LERNSTAN-2.BAK, ...: a backup is never
// overwritten) and then rebuilt:
//   LERNSTAN.DBF  from the review log where that is sound (the states are a
//                 replay of it), else from every whole and readable record
//                 of the damaged file, else empty;
//   LERNLOG.DBF,  from every whole and readable record of the damaged file,
//   ERGEBNIS.DBF  else empty;
//   LERNGEW.DBF   not at all: the scheduler goes back to the default weights
//                 until the next fit.
// A file is damaged when the store or the file's own reader refuses it as
// damaged, as no table or as a table of another structure; a file that
// cannot be read at the moment (in use, a read error) is left alone.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "store/table.h"

namespace vok::learning {

// The learning files in the order they are looked at (the log first: the
// side table is rebuilt from it).
std::vector<std::string> learningFileNames();

struct Damage {
  std::string file;  // the name, as kReviewLog etc.
  Text why;          // the reader's message
};

// The damaged learning files in `dir`; reads only.
std::vector<Damage> damagedLearningFiles(Files& files, const std::string& dir,
                                         const store::TableOptions& options);

struct Rescue {
  std::string file;
  std::string backup;  // the backup's name in `dir`
  enum class From { kLog, kRecords, kNothing, kDefaults } from = From::kNothing;
  long records = 0;  // records taken over (kRecords), states replayed (kLog)
};

// Backs up and rebuilds every damaged learning file in `dir` (with `only`,
// that one alone). A failure (the backup cannot be made, the rebuild cannot
// be written) leaves the damaged file or its backup in place and says why.
store::Result<std::vector<Rescue>> rescueLearningFiles(Files& files, const std::string& dir,
                                                       const store::TableOptions& options,
                                                       const std::string& only = "");

// The message of a rescue: four lines of at most 32 characters.
std::vector<Text> rescueLines(const Rescue& r);

}  // namespace vok::learning
