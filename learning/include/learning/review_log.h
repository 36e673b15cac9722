// The review log: LERNLOG.DBF beside the memory states, one record for
// every answer ever given (and every review taken over from another
// program), in the order they were given. Append-only: nothing here
// changes or removes a record.
//
// Fields (the names are those of the file):
//   VOKTARIS, DEUTSCH  the pair's texts (C 40 each, trailing blanks do not count)
//   RICHTUNG           the direction (N 1, see Direction)
//   DATUM, ZEIT        the moment of the answer (D, C 8 "hh:mm:ss")
//   NOTE               the grade, 1 to 4 (N 1; 4 only from imported reviews)
//   TAGE               days since the previous review of this pair and
//                      direction, with fractions (N 10,4); blank for the first
//   DAUER              how long the answer took, in milliseconds (N 9)
//   ERSTER             whether it was the day's first review of the pair in
//                      that direction, the one that moves its memory state (L)
//   FEHLERART          the kind of mistake (C 8, blank where none was named)
//
// Every append is one commit of the table store: complete or not at all,
// under the table's exclusive lock. A caller that appends many records
// (an import) hands them over at once: one commit, one sync.
//
//   std::vector<ReviewRecord> reviews = ...;
//   store::Status st = appendReviews(files, dir, options, reviews);
//   auto all = readReviews(files, dir, options);  // in file order
#pragma once

#include <string>
#include <vector>

#include "learning/moment.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kReviewLog = "LERNLOG.DBF";

// A training direction as the learning files keep it: the item of the
// training menu that chose it.
enum Direction : int {
  kToEnglish = 1,  // the German word shown, the English one asked
  kToGerman = 2,   // the English word shown, the German one asked
  kDictation = 3,  // the English word heard, written down
};
inline constexpr int kDirections = 3;

struct ReviewRecord {
  std::string english;  // code page 437; trailing blanks are dropped when written
  std::string german;
  int direction = kToEnglish;
  Moment when;
  int grade = 3;
  double elapsedDays = -1;  // -1: no review before
  long answerMs = 0;
  bool firstOfDay = true;
  std::string mistake;  // up to 8 characters; empty: none named
  friend bool operator==(const ReviewRecord&, const ReviewRecord&) = default;
};

store::Structure reviewLogStructure();
// Whether a table of this structure is a review log.
bool isReviewLogStructure(const store::Structure& s);

// The path of a learning file in `dir` ("" or ".": the current directory).
std::string learningPath(const std::string& dir, const std::string& name);

// LERNLOG.DBF kept open for many appends (a training run): each append()
// is one commit.
class ReviewLog {
 public:
  // Opens the log in `dir`, creating it when missing. kForeign for a file
  // of that name that is no review log; the store's other failures pass
  // through (kDamaged, kNotATable, kInUse, kIoError).
  static store::Result<ReviewLog> open(Files& files, const std::string& dir,
                                       const store::TableOptions& options);
  ReviewLog(ReviewLog&&) noexcept;
  ReviewLog& operator=(ReviewLog&&) noexcept;
  ~ReviewLog();

  store::Status append(const ReviewRecord& r);
  store::Status append(const std::vector<ReviewRecord>& records);
  store::Status close();

 private:
  explicit ReviewLog(std::unique_ptr<store::Table> table);
  std::unique_ptr<store::Table> table_;
};

// Opens the log in `dir` (creating it), appends the records in one commit
// and closes it.
store::Status appendReviews(Files& files, const std::string& dir,
                            const store::TableOptions& options,
                            const std::vector<ReviewRecord>& records);

// Every record in file order; none when the log is missing. Reads only.
store::Result<std::vector<ReviewRecord>> readReviews(Files& files, const std::string& dir,
                                                     const store::TableOptions& options);

}  // namespace vok::learning
