/*
 * Writes answers to the review log in memory and reads them back, to pin down what the file keeps,
 * what it shortens and what it refuses. Most tests use the one-call functions appendReviews() and
 * readReviews(), while one holds a ReviewLog open over several appends. Appending creates a log
 * that is not there yet, whereas reading never does. A table of the same name with other fields is
 * left as it was.
 */
#include "learning/review_log.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

// Sets only what every test needs. Direction, elapsed days, first-of-day mark, answer time and
// mistake keep the defaults of the record unless the test sets them.
ReviewRecord review(std::string english, std::string german, int grade, Moment when) {
  ReviewRecord r;
  r.english = std::move(english);
  r.german = std::move(german);
  r.grade = grade;
  r.when = when;
  return r;
}

TEST(ReviewLog, EveryFieldComesBackAsWrittenInFileOrder) {
  MemoryFiles files;
  std::vector<ReviewRecord> written;
  ReviewRecord first = review("house", "Haus", 3, {kToday, 3600});
  first.answerMs = 2150;
  written.push_back(first);  // the first review of a pair: no elapsed days
  ReviewRecord again = review("house", "Haus", 1, {kToday, 3725});
  // The 125 seconds since the first answer, 125 / 86400 = 0.00145 days, given with four decimals
  // so that the value can come back exactly.
  again.elapsedDays = 0.0014;
  again.firstOfDay = false;
  again.answerMs = 7000;
  again.mistake = "TIPP";
  written.push_back(again);
  // The escapes here and in the dictation below are umlauts in code page 437, so bytes above 127
  // must survive. The times 86399 and 0 are the last and first second of a day.
  ReviewRecord other = review("B\x84r", "bear", 4, {kToday + 3, 86399});
  other.direction = kToGerman;
  other.elapsedDays = 3.1234;
  written.push_back(other);
  ReviewRecord dictation = review("lion", "L\x94we", 2, {kToday + 40, 0});
  dictation.direction = kDictation;
  dictation.elapsedDays = 40;
  dictation.answerMs = 999999999;
  written.push_back(dictation);

  // Two calls on purpose: the first creates the log, the second has to add to the existing one
  // without disturbing its record.
  ASSERT_TRUE(appendReviews(files, "", {}, {written[0]}));
  ASSERT_TRUE(appendReviews(files, "", {}, {written.begin() + 1, written.end()}));
  auto read = readReviews(files, "", {});
  ASSERT_TRUE(read.isOk()) << read.status().message().bytes();
  EXPECT_EQ(*read, written);
}

// Texts are cut to the field width: 45 letters become 40, and a mistake of ten letters becomes
// eight. Numbers are held to the nearest value the field can take, so too many days become
// 99999.9999 and a negative answer time becomes 0.
TEST(ReviewLog, TextsLoseTrailingBlanksAndWhatDoesNotFitIsCutOrBounded) {
  MemoryFiles files;
  ReviewRecord r = review("tree   ", std::string(45, 'x'), 3, {kToday, 10});
  r.mistake = "VERTAUSCHT";  // longer than its field
  r.elapsedDays = 123456789;
  r.answerMs = -5;
  ASSERT_TRUE(appendReviews(files, "", {}, {r}));
  auto read = readReviews(files, "", {});
  ASSERT_TRUE(read.isOk());
  ASSERT_EQ(read->size(), 1u);
  const ReviewRecord& got = (*read)[0];
  EXPECT_EQ(got.english, "tree");
  EXPECT_EQ(got.german, std::string(40, 'x'));
  EXPECT_EQ(got.mistake, "VERTAUSC");
  EXPECT_DOUBLE_EQ(got.elapsedDays, 99999.9999);
  EXPECT_EQ(got.answerMs, 0);
}

TEST(ReviewLog, AnOpenLogTakesOneCommitPerAppendAndKeepsWhatWasCommitted) {
  MemoryFiles files;
  {
    auto log = ReviewLog::open(files, "", {});
    ASSERT_TRUE(log.isOk());
    ASSERT_TRUE(log->append(review("a", "b", 3, {kToday, 1})));
    ASSERT_TRUE(log->append(review("c", "d", 1, {kToday, 2})));
    // No close: a killed program keeps every committed answer.
  }
  // Nothing was closed explicitly, so both answers must be there on the strength of the appends
  // alone.
  files.crash();
  auto read = readReviews(files, "", {});
  ASSERT_TRUE(read.isOk());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[1].english, "c");
}

TEST(ReviewLog, LivesInTheDirectoryItIsGivenAndAMissingLogReadsEmpty) {
  MemoryFiles files;
  auto none = readReviews(files, "/data/x", {});
  ASSERT_TRUE(none.isOk());
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(files.exists("/data/x/LERNLOG.DBF")) << "reading creates nothing";
  ASSERT_TRUE(appendReviews(files, "/data/x", {}, {review("a", "b", 3, {kToday, 1})}));
  EXPECT_TRUE(files.exists("/data/x/LERNLOG.DBF"));
  EXPECT_FALSE(files.exists(kReviewLog));
  // An empty directory and "." both give the bare file name, and a slash at the end is not
  // doubled.
  EXPECT_EQ(learningPath("", kReviewLog), "LERNLOG.DBF");
  EXPECT_EQ(learningPath(".", kReviewLog), "LERNLOG.DBF");
  EXPECT_EQ(learningPath("/d/", kReviewLog), "/d/LERNLOG.DBF");
}

TEST(ReviewLog, AFileOfThatNameThatIsNoLogIsRefusedAndLeftAlone) {
  MemoryFiles files;
  ASSERT_TRUE(store::Table::create(
      files, kReviewLog, store::Structure::make({{"NAME", store::kText, 10, 0}}).value(), {}));
  // Copied before the refused calls, to show that neither the append nor the read changed a byte.
  const std::string before = files.bytes(kReviewLog);
  store::Status st = appendReviews(files, "", {}, {review("a", "b", 3, {kToday, 1})});
  EXPECT_EQ(st.code(), store::Code::kForeign);
  EXPECT_EQ(readReviews(files, "", {}).status().code(), store::Code::kForeign);
  EXPECT_EQ(files.bytes(kReviewLog), before);
}

}  // namespace
}  // namespace vok::learning
