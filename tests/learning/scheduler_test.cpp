#include "learning/scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vok::fsrs {
namespace {

TEST(Scheduler, NewWordRatedRightStartsAtTheThirdWeightAndIsDueInThreeDays) {
  MemoryState s = initialState(kRight);
  EXPECT_NEAR(s.stability, 3.173, 1e-9);
  EXPECT_NEAR(s.difficulty, 5.2824, 1e-3);
  EXPECT_EQ(intervalDays(s.stability), 3);
}

TEST(Scheduler, NewWordRatedWrongStartsAtTheFirstWeightWithTheHighestStartDifficulty) {
  MemoryState s = initialState(kWrong);
  EXPECT_NEAR(s.stability, 0.40255, 1e-9);
  EXPECT_NEAR(s.difficulty, 7.1949, 1e-9);
  EXPECT_EQ(intervalDays(s.stability), 1);  // never less than a day
}

TEST(Scheduler, RetrievabilityIsNinetyPercentAfterOneStability) {
  EXPECT_NEAR(retrievability(3.173, 3.173), 0.9, 1e-12);
  EXPECT_DOUBLE_EQ(retrievability(0, 3.173), 1.0);
  EXPECT_LT(retrievability(30, 3.173), retrievability(10, 3.173));
}

TEST(Scheduler, SecondReviewAtNinetyPercentFollowsTheRecallAndLapseFormulas) {
  MemoryState first = initialState(kRight);
  MemoryState right = review(first, kRight, 3.173, false);
  EXPECT_NEAR(right.stability, 11.13, 0.01);
  EXPECT_NEAR(right.difficulty, 5.273, 1e-3);
  MemoryState wrong = review(first, kWrong, 3.173, false);
  EXPECT_NEAR(wrong.stability, 1.067, 1e-3);
  MemoryState partly = review(first, kPartly, 3.173, false);
  EXPECT_GT(partly.stability, first.stability);
  EXPECT_LT(partly.stability, right.stability);
}

TEST(Scheduler, LapseNeverRaisesStabilityAboveTheShortTermBound) {
  // A long-known word forgotten: the lapse formula alone could exceed S.
  MemoryState strong{0.5, 1.0};
  MemoryState after = review(strong, kWrong, 0.5, false);
  EXPECT_LE(after.stability, 0.5 / std::exp(0.51655 * 0.6621) + 1e-12);
}

TEST(Scheduler, SameDayReviewUsesTheShortTermForm) {
  MemoryState first = initialState(kWrong);
  MemoryState again = review(first, kRight, 0.01, true);
  EXPECT_NEAR(again.stability, 0.40255 * std::exp(0.51655 * 0.6621), 1e-9);
  MemoryState worse = review(first, kWrong, 0.01, true);
  EXPECT_LT(worse.stability, first.stability);
}

TEST(Scheduler, DifficultyStaysBetweenOneAndTen) {
  MemoryState s = initialState(kWrong);
  for (int i = 0; i < 50; ++i) {
    s = review(s, kWrong, 1, false);
    EXPECT_LE(s.difficulty, 10.0);
  }
  for (int i = 0; i < 200; ++i) {
    s = review(s, kRight, intervalDays(s.stability), false);
    EXPECT_GE(s.difficulty, 1.0);
  }
}

TEST(Scheduler, IntervalIsBoundedByOneHundredYears) {
  EXPECT_EQ(intervalDays(1e9), kMaxInterval);
  EXPECT_EQ(intervalDays(0.001), kMinInterval);
}

// A year of daily runs over 500 words: each day every due word is asked,
// then up to 10 new ones; a seeded learner remembers a word with the
// chance the model gives it. No word may fall out of the schedule (every
// asked word has a due date within the interval bounds and a finite state),
// and the daily load must stay bounded.
TEST(Scheduler, AYearOfDailyRunsKeepsEveryWordScheduledAndTheLoadBounded) {
  constexpr int kWords = 500;
  constexpr int kDays = 365;
  struct Word {
    bool known = false;
    MemoryState s;
    int last = 0;
    int due = 0;
    int reviews = 0;
  };
  std::vector<Word> words(kWords);
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> chance(0, 1);
  int nextNew = 0;
  int maxDue = 0;
  for (int day = 0; day < kDays; ++day) {
    int due = 0;
    for (Word& w : words) {
      if (!w.known || w.due > day) {
        continue;
      }
      ++due;
      double r = retrievability(day - w.last, w.s.stability);
      double roll = chance(rng);
      Grade g = roll < r ? kRight : roll < r + (1 - r) / 3 ? kPartly : kWrong;
      w.s = review(w.s, g, day - w.last, day == w.last);
      w.last = day;
      w.due = day + intervalDays(w.s.stability);
      ++w.reviews;
    }
    if (day > 60) {
      maxDue = std::max(maxDue, due);
    }
    for (int i = 0; i < 10 && nextNew < kWords; ++i, ++nextNew) {
      Word& w = words[static_cast<std::size_t>(nextNew)];
      Grade g = chance(rng) < 0.6 ? kRight : kWrong;
      w.known = true;
      w.s = initialState(g);
      w.last = day;
      w.due = day + intervalDays(w.s.stability);
      w.reviews = 1;
    }
  }
  for (const Word& w : words) {
    ASSERT_TRUE(w.known);
    EXPECT_TRUE(std::isfinite(w.s.stability));
    EXPECT_GT(w.s.stability, 0);
    EXPECT_GE(w.s.difficulty, 1);
    EXPECT_LE(w.s.difficulty, 10);
    EXPECT_GT(w.due, w.last);
    EXPECT_LE(w.due - w.last, kMaxInterval);
    EXPECT_GE(w.reviews, 2);  // every word came back at least once
  }
  EXPECT_LT(maxDue, 150);  // a small share of the 500 on any day
}

}  // namespace
}  // namespace vok::fsrs
