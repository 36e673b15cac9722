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

// Values of the published reference with the default weights. The first
// release left out the damping (10 - D) / 9 of the difficulty change: 78 %
// of the states and 43 % of the intervals of random sequences differed.
TEST(Scheduler, ReviewsFollowTheReferenceValuesOfFsrs5) {
  struct Case {
    const char* what;
    Grade first;
    long days;
    Grade second;
    double stability;
    double difficulty;
  };
  static constexpr Case kCases[] = {
      {"right, right after 3 days", kRight, 3, kRight, 10.73893, 5.27297},
      {"right, wrong after 3 days", kRight, 3, kWrong, 1.05556, 6.79693},
      {"right, partly after 3 days", kRight, 3, kPartly, 4.92451, 6.03495},
      {"wrong, right after 1 day", kWrong, 1, kRight, 2.26501, 7.17664},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryState s = reviewAfterDays(initialState(c.first), c.second, c.days);
    EXPECT_NEAR(s.stability, c.stability, 5e-6);
    EXPECT_NEAR(s.difficulty, c.difficulty, 5e-6);
    // The fractional form with the same whole days gives the same.
    MemoryState f = review(initialState(c.first), c.second, double(c.days), false);
    EXPECT_DOUBLE_EQ(f.stability, s.stability);
    EXPECT_DOUBLE_EQ(f.difficulty, s.difficulty);
  }
  EXPECT_NEAR(initialState(kRight).difficulty, 5.28243, 5e-6);
}

// Worked by hand from the formulas: D0(4) = 7.1949 - e^(3 * 0.5345) + 1 =
// 3.2245016; D'' = D - 1.4604 (G - 3) (10 - D) / 9; D' = 0.0046 D0(4) +
// 0.9954 D'', held to 1..10.
TEST(Scheduler, DifficultyIsDampedTowardTenAndRevertsToTheStartOfGradeFour) {
  struct Case {
    double before;
    Grade g;
    double after;
  };
  static constexpr Case kCases[] = {
      {10.0, kWrong, 9.9688327},  // no room left to rise: only the reversion
      {9.5, kWrong, 9.6326529},   // 9.5 + 2.9208 * 0.5 / 9 = 9.6622667 before it
      {1.0, kRight, 1.0102327},   // a right answer leaves D'' alone
      {1.0, kWrong, 3.9175970},   // 1 + 2.9208 = 3.9208 before the reversion
      {7.1949, kRight, 7.1766362},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "D " << c.before << " grade " << c.g);
    MemoryState s = reviewAfterDays({10.0, c.before}, c.g, 0);  // same day: D alone matters here
    EXPECT_NEAR(s.difficulty, c.after, 1e-7);
  }
}

// Worked by hand: days = S * 81 / 19 * (R^-2 - 1), rounded, at least 1.
TEST(Scheduler, IntervalFollowsTheDesiredRetention) {
  struct Case {
    double stability;
    double retention;
    int days;
  };
  static constexpr Case kCases[] = {
      {10, 0.90, 10},   {10, 0.80, 24},  // 23.98
      {10, 0.70, 44},                    // 44.37
      {10, 0.97, 3},                     // 2.68
      {100, 0.85, 164},                  // 163.74
      {2.5, 0.90, 3},                    // exactly a half: up, as the reference does
      {10, 0.50, 44},                    // held to 0.70
      {10, 0.99, 3},                     // held to 0.97
      {0.3, 0.97, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "S " << c.stability << " R " << c.retention);
    EXPECT_EQ(intervalDays(c.stability, c.retention), c.days);
  }
  EXPECT_EQ(intervalDays(10), 10);
}

TEST(Scheduler, SameDayReviewsTakeTheShortTermStabilityAndStillMoveTheDifficulty) {
  MemoryState first = initialState(kRight);
  // S e^(0.51655 (G - 3 + 0.6621)): 4.4668581, 2.6648167 and 1.5897635.
  EXPECT_NEAR(reviewAfterDays(first, kRight, 0).stability, 4.4668581, 1e-7);
  EXPECT_NEAR(reviewAfterDays(first, kPartly, 0).stability, 2.6648167, 1e-7);
  EXPECT_NEAR(reviewAfterDays(first, kWrong, 0).stability, 1.5897635, 1e-7);
  EXPECT_NEAR(reviewAfterDays(first, kWrong, 0).difficulty, 6.79693, 5e-6);
}

TEST(Scheduler, OwnWeightsReplaceTheDefaults) {
  Weights w = kWeights;
  w[2] = 5.0;
  w[8] = 2.0;
  EXPECT_DOUBLE_EQ(initialState(kRight, w).stability, 5.0);
  MemoryState mine = reviewAfterDays(initialState(kRight, w), kRight, 5, w);
  MemoryState usual = reviewAfterDays(initialState(kRight), kRight, 5);
  EXPECT_GT(mine.stability, usual.stability);
  EXPECT_DOUBLE_EQ(review(initialState(kRight, w), kRight, 5.0, false, w).stability,
                   mine.stability);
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
