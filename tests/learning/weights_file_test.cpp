/*
 * Stores fitted weight sets in memory and checks which weights the scheduler would then get.
 * readWeights() tells apart no file, a usable set, a damaged one and a foreign table, while
 * weightsInUse() always returns a set and falls back to the defaults. Sets accumulate in the table
 * and the last one stored counts.
 */
#include "learning/weights_file.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

// A set with plausible figures. Only weights 0 and 8 are changed, so the others show whether the
// untouched defaults survive the file.
StoredWeights fitted(double w8) {
  StoredWeights set;
  set.when = {kToday, 3661};
  set.weights[8] = w8;
  set.weights[0] = 0.12345678;
  set.items = 95000;
  set.logLossBefore = 0.336969;
  set.logLossAfter = 0.333142;
  set.rmseBefore = 0.033557;
  set.rmseAfter = 0.02196;
  return set;
}

TEST(WeightsFile, TheNewestStoredSetIsReadBackAndUsed) {
  MemoryFiles files;
  auto none = readWeights(files, "", {});
  ASSERT_TRUE(none.isOk());
  // A missing file is no error: the read succeeds and holds no set.
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(weightsInUse(files, "", {}), fsrs::kWeights);

  ASSERT_TRUE(storeWeights(files, "", {}, fitted(1.7)));
  ASSERT_TRUE(storeWeights(files, "", {}, fitted(1.9)));
  auto read = readWeights(files, "", {});
  ASSERT_TRUE(read.isOk()) << read.status().message().bytes();
  ASSERT_TRUE(read->has_value());
  // The first star opens the result, the second the optional set inside it.
  const StoredWeights& got = **read;
  EXPECT_EQ(got.weights[8], 1.9);
  EXPECT_EQ(got.weights[0], 0.12345678);  // eight decimals kept
  EXPECT_EQ(got.weights[4], fsrs::kWeights[4]);
  EXPECT_EQ(got.when.day, kToday);
  EXPECT_EQ(got.when.second, 3661);
  EXPECT_EQ(got.items, 95000);
  EXPECT_DOUBLE_EQ(got.logLossBefore, 0.336969);
  EXPECT_DOUBLE_EQ(got.rmseAfter, 0.02196);
  EXPECT_EQ(weightsInUse(files, "", {})[8], 1.9);
}

TEST(WeightsFile, AWeightOutsideItsBoundsIsDamageAndTheDefaultsAreUsed) {
  MemoryFiles files;
  StoredWeights set = fitted(1.7);
  set.weights[7] = 0.9;  // w7 stops at 0.75
  // Storing accepts the value, and the bounds are checked when the set is read.
  ASSERT_TRUE(storeWeights(files, "", {}, set));
  auto read = readWeights(files, "", {});
  ASSERT_FALSE(read.isOk());
  EXPECT_EQ(read.status().code(), store::Code::kDamaged);
  // One bad weight discards the whole set: weight 8 is valid at 1.7, yet it too goes back to its
  // default.
  EXPECT_EQ(weightsInUse(files, "", {}), fsrs::kWeights);
}

TEST(WeightsFile, AnotherTableOfThatNameIsForeignAndStaysUntouched) {
  MemoryFiles files;
  ASSERT_TRUE(store::Table::create(
      files, kWeightsTable, store::Structure::make({{"NAME", store::kText, 10, 0}}).value(), {}));
  EXPECT_EQ(readWeights(files, "", {}).status().code(), store::Code::kForeign);
  // Storing must not add a record to a table with other fields, so it reports the same code as
  // reading.
  EXPECT_EQ(storeWeights(files, "", {}, fitted(1.7)).code(), store::Code::kForeign);
}

}  // namespace
}  // namespace vok::learning
