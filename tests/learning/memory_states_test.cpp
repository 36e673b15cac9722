#include "learning/memory_states.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

class MemoryStatesTest : public ::testing::Test {
 protected:
  MemoryStates open() {
    auto states = MemoryStates::open(files_, {});
    EXPECT_TRUE(states.isOk()) << states.status().message().bytes();
    return std::move(*states);
  }
  MemoryFiles files_;
};

TEST_F(MemoryStatesTest, FirstUseCreatesTheSideTableEmpty) {
  MemoryStates states = open();
  EXPECT_TRUE(files_.exists(kMemoryTable));
  EXPECT_EQ(states.size(), 0u);
  EXPECT_EQ(states.find("house", "Haus"), nullptr);
}

TEST_F(MemoryStatesTest, RecordedStateIsCommittedAndReadBackByText) {
  {
    MemoryStates states = open();
    ASSERT_TRUE(states.record("house", "Haus", fsrs::kRight, {kToday, 3600}));
    ASSERT_TRUE(states.record("tree   ", "Baum", fsrs::kWrong, {kToday, 3700}));
    // No close: every answer is on disk already.
  }
  MemoryStates states = open();
  EXPECT_EQ(states.size(), 2u);
  const WordState* house = states.find("house    ", "Haus");
  ASSERT_NE(house, nullptr);
  EXPECT_NEAR(house->memory.stability, 3.173, 1e-4);
  EXPECT_NEAR(house->memory.difficulty, 5.2824, 1e-4);
  EXPECT_EQ(house->due, kToday + 3);
  EXPECT_EQ(house->last.day, kToday);
  EXPECT_EQ(house->last.second, 3600);
  EXPECT_EQ(house->reviews, 1);
  EXPECT_EQ(house->lapses, 0);
  const WordState* tree = states.find("tree", "Baum");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->due, kToday + 1);
  // The key is the text of both sides: another German side is another pair.
  EXPECT_EQ(states.find("house", "Gebäude"), nullptr);
}

TEST_F(MemoryStatesTest, SecondReviewCountsAndALapseIsCounted) {
  MemoryStates states = open();
  ASSERT_TRUE(states.record("house", "Haus", fsrs::kRight, {kToday, 0}));
  ASSERT_TRUE(
      states.record("house", "Haus", fsrs::kWrong, {kToday + 3, 14947}));  // after 3.173 days
  const WordState* w = states.find("house", "Haus");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->reviews, 2);
  EXPECT_EQ(w->lapses, 1);
  EXPECT_NEAR(w->memory.stability, 1.0669, 1e-3);
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(MemoryStatesTest, DroppedPairsVanishAndTheirRecordsAreReused) {
  {
    MemoryStates states = open();
    ASSERT_TRUE(states.record("house", "Haus", fsrs::kRight, {kToday, 0}));
    ASSERT_TRUE(states.record("tree", "Baum", fsrs::kRight, {kToday, 0}));
    ASSERT_TRUE(states.close());
  }
  ASSERT_TRUE(dropMemoryStatesOf(files_, {}, {{"house", "Haus"}}));
  MemoryStates states = open();
  EXPECT_EQ(states.find("house", "Haus"), nullptr);
  EXPECT_NE(states.find("tree", "Baum"), nullptr);
  ASSERT_TRUE(states.record("cat", "Katze", fsrs::kRight, {kToday, 0}));
  ASSERT_TRUE(states.close());
  auto table = store::Table::open(files_, kMemoryTable, {});
  ASSERT_TRUE(table.isOk());
  EXPECT_EQ((*table)->recordCount(), 2u);  // the dropped record's place was taken
}

TEST_F(MemoryStatesTest, DroppingWithoutASideTableIsNoFailure) {
  EXPECT_TRUE(dropMemoryStatesOf(files_, {}, {{"house", "Haus"}}));
  EXPECT_FALSE(files_.exists(kMemoryTable));
}

TEST_F(MemoryStatesTest, AFileThatIsNoSideTableIsReportedNotUsed) {
  {
    auto bad = files_.create(kMemoryTable);
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(bad->writeAt(0, "this is no table", 16), 16);
  }
  auto states = MemoryStates::open(files_, {});
  EXPECT_FALSE(states.isOk());
  auto fresh = MemoryStates::recreate(files_, {});
  ASSERT_TRUE(fresh.isOk());
  EXPECT_EQ(fresh->size(), 0u);
}

}  // namespace
}  // namespace vok::learning
