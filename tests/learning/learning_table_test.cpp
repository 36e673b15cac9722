// Two programs creating the same learning file at once: the second never
// replaces what the first made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "learning/exam_sheets.h"
#include "learning/memory_states.h"
#include "learning/rescue.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "learning/weights_file.h"
#include "platform/files_wrapper.h"
#include "platform/memory_files.h"

namespace vok::learning {
namespace {

// Another program's writer runs once, right after ours has found the file
// missing and begins its create.
class Meanwhile : public FilesWrapper {
 public:
  Meanwhile(MemoryFiles& files, std::function<void(Files&)> other)
      : FilesWrapper(files), files_(files), other_(std::move(other)) {}
  std::unique_ptr<File> create(const std::string& path) override {
    if (other_) {
      auto other = std::move(other_);
      other_ = nullptr;
      other(files_);
    }
    return FilesWrapper::create(path);
  }

 private:
  MemoryFiles& files_;
  std::function<void(Files&)> other_;
};

long recordsOf(Files& files, const std::string& name) {
  store::TableOptions reading;
  reading.readOnly = true;
  auto t = store::Table::open(files, name, reading);
  EXPECT_TRUE(t.isOk()) << name << ": " << t.status().message().bytes();
  return t ? static_cast<long>((*t)->recordCount()) : -1;
}

// Regression: the create replaced the file, and the records the other
// program had written to it were lost.
TEST(LearningTables, AFileMadeMeanwhileIsOpenedNotReplaced) {
  struct Case {
    const char* file;
    std::function<store::Status(Files&)> write;
  };
  ReviewRecord review;
  review.english = "house";
  review.german = "Haus";
  review.when = {20809, 3600};
  review.grade = 3;
  Sheet sheet;
  sheet.printed = {20809, 3600};
  sheet.lines = {{"house", "Haus", kToEnglish}};
  int pairs = 0;  // each writer stores a pair of its own
  auto storeState = [&](Files& f) {
    auto states = MemoryStates::open(f, {});
    if (!states) {
      return states.status();
    }
    const std::string english = "word" + std::to_string(++pairs);
    store::Status st = states->record(english, "Wort", kToEnglish, fsrs::kRight, review.when);
    store::Status closed = states->close();
    return st ? closed : st;
  };
  const Case cases[] = {
      {kMemoryTable, storeState},
      {kRunTable, [](Files& f) { return appendRun(f, {}, RunRecord{}); }},
      {kReviewLog, [&](Files& f) { return appendReviews(f, "", {}, {review}); }},
      {kWeightsTable, [](Files& f) { return storeWeights(f, "", {}, StoredWeights{}); }},
      {kSheetTable, [&](Files& f) { return storeSheet(f, "", {}, sheet).status(); }},
  };
  for (const Case& c : cases) {
    MemoryFiles files;
    Meanwhile racing(files, [&](Files& f) { ASSERT_TRUE(c.write(f)) << c.file; });
    store::Status st = c.write(racing);
    EXPECT_TRUE(st) << c.file << ": " << st.message().bytes();
    EXPECT_EQ(recordsOf(files, c.file), 2) << c.file;
  }
}

// The rebuild of a damaged file, too, leaves a file made meanwhile as it is.
TEST(LearningTables, ARescueLeavesAFileMadeMeanwhile) {
  MemoryFiles files;
  files.bytes(kRunTable) = "no table";
  Meanwhile racing(files, [](Files& f) { ASSERT_TRUE(appendRun(f, {}, RunRecord{})); });
  auto rescued = rescueLearningFiles(racing, "", {});
  EXPECT_EQ(rescued.status().code(), store::Code::kExists);
  EXPECT_EQ(files.bytes("ERGEBNIS-1.BAK"), "no table");
  EXPECT_EQ(recordsOf(files, kRunTable), 1);
}

}  // namespace
}  // namespace vok::learning
