// The record of runs keeps the mistakes a run named, and tables written
// before that field existed still take runs.
#include "learning/run_records.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"

namespace vok::learning {
namespace {

RunRecord aRun(std::string mistakes) {
  RunRecord run;
  run.when = {20809, 3600};
  run.first = 1;
  run.last = 3;
  run.direction = 2;
  run.order = 4;
  run.asked = 12;
  run.right = 9;
  run.partly = 2;
  run.wrong = 1;
  run.figure = 67;
  run.mistakes = std::move(mistakes);
  return run;
}

TEST(RunRecords, TheNamedMistakesAreKeptAndTablesWithoutTheFieldTakeRunsWithoutThem) {
  MemoryFiles files;
  ASSERT_TRUE(appendRun(files, {}, aRun("TIPP=2 ARTIKEL=1")));
  auto runs = readRuns(files, {});
  ASSERT_TRUE(runs.isOk());
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->front(), aRun("TIPP=2 ARTIKEL=1"));

  // The table as it was made before: the first eleven fields only.
  MemoryFiles older;
  std::vector<store::FieldDesc> fields = runStructure().fields();
  fields.pop_back();
  ASSERT_TRUE(store::Table::create(older, kRunTable, store::Structure::make(fields).value(), {}));
  ASSERT_TRUE(appendRun(older, {}, aRun("TIPP=2")));
  runs = readRuns(older, {});
  ASSERT_TRUE(runs.isOk());
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->front(), aRun(""));
}

}  // namespace
}  // namespace vok::learning
