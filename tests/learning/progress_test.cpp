/*
 * Checks the learning progress code against results worked out by hand: conversions of dates and
 * times, the plan of positions to ask, the rows per unit with their text line, and the bar chart.
 * The tests place word states relative to one fixed day and pass the current moment in, so no
 * result depends on the clock. A null state stands for a word not yet learned: the plan offers it
 * as new, and the rows count it as a word but leave it out of the mean recall.
 */
#include "learning/progress.h"

#include <gtest/gtest.h>

#include "learning/question_order.h"
#include "platform/cp437.h"

namespace vok::learning {
namespace {
using namespace vok::literals;

constexpr long kToday = 20809;

// The due day is taken as given, not derived from the stability, so a caller has to choose values
// that agree: stability 3, last seen 3 days ago, due today.
WordState stateDue(long due, double stability, long last) {
  WordState w;
  w.memory = {stability, 5};
  w.last = {last, 0};
  w.due = due;
  w.reviews = 1;
  return w;
}

TEST(MomentTest, DayNumbersRoundTripThroughDates) {
  EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(dayNumber({2026, 12, 22}), kToday);
  EXPECT_EQ(dayNumber({2000, 3, 1}) - dayNumber({2000, 2, 28}), 2);  // a leap year
  // Day -1 is 31 December 1969, so days before the epoch must survive the round trip too.
  for (long d : {0L, kToday, kToday + 36500, -1L}) {
    EXPECT_EQ(dayNumber(dateOfDay(d)), d);
  }
  // 12 * 3600 + 34 * 60 + 56 = 45296.
  EXPECT_EQ(secondOfText(timeText(45296)), 45296);
  EXPECT_EQ(timeText(45296), "12:34:56");
  EXPECT_EQ(secondOfText("  :  :  "), 0);
}

TEST(ReviewPlan, DueWordsComeFirstByLowestRecallThenAtMostTenNewOnes) {
  WordState overdue = stateDue(kToday - 10, 2, kToday - 12);  // long overdue, low recall
  WordState today = stateDue(kToday, 3, kToday - 3);          // due today, recall 0.9
  WordState later = stateDue(kToday + 4, 5, kToday - 1);      // not due
  std::vector<const WordState*> states = {&today, nullptr, &later, &overdue};
  for (int i = 0; i < 12; ++i) {
    states.push_back(nullptr);
  }
  std::vector<long> plan = reviewPlan(states, {kToday, 43200});
  // Positions count from 1. The overdue word (4) precedes today's (1), and 3 is not due. Of the
  // thirteen new words, at 2 and 5 to 16, the first ten are taken, so 14 to 16 stay out.
  std::vector<long> want = {4, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(plan, want);
  // The earliest due day counts even when it has already passed.
  EXPECT_EQ(nextDueDay(states), kToday - 10);
}

TEST(ReviewPlan, WordsGivenOutOfOrderArePlannedByTheirPositions) {
  // Equal chances keep position order, new words come by position, however
  // the states were handed in.
  WordState a = stateDue(kToday, 3, kToday - 3);
  WordState b = stateDue(kToday, 3, kToday - 3);
  WordState low = stateDue(kToday - 5, 2, kToday - 8);
  std::vector<const WordState*> states = {nullptr, &b, &low, nullptr, &a};
  // Each position belongs to the state at the same index: low is 3, a is 2, b is 6, and the new
  // words are 7 and 1.
  std::vector<long> positions = {7, 6, 3, 1, 2};
  EXPECT_EQ(reviewPlan(states, positions, {kToday, 0}), (std::vector<long>{3, 2, 6, 1, 7}));
  std::vector<const WordState*> many(15, nullptr);
  std::vector<long> backwards;
  for (long p = 15; p >= 1; --p) {
    backwards.push_back(p);
  }
  // The limit of ten applies after sorting by position; cutting first would leave 6 to 15.
  EXPECT_EQ(reviewPlan(many, backwards, {kToday, 0}),
            (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ReviewPlan, NothingDueAndNothingNewGivesAnEmptyPlanAndTheNextDueDay) {
  WordState later = stateDue(kToday + 4, 5, kToday - 1);
  WordState sooner = stateDue(kToday + 2, 5, kToday - 1);
  std::vector<const WordState*> states = {&later, &sooner};
  EXPECT_TRUE(reviewPlan(states, {kToday, 0}).empty());
  EXPECT_EQ(nextDueDay(states), kToday + 2);
  EXPECT_EQ(nextDueDay({nullptr}), std::nullopt);
}

TEST(ProgressRows, CountWordsDueAndRecallPerUnitWithTheLastRunCoveringIt) {
  WordState dueNow = stateDue(kToday, 3.173, kToday - 3);  // R 0.9 when the day began
  WordState dueSoon = stateDue(kToday + 5, 10, kToday);
  WordState dueLate = stateDue(kToday + 30, 30, kToday);
  std::vector<WordOfUnit> words = {
      {2, &dueNow}, {2, &dueSoon}, {2, nullptr}, {1, &dueLate}, {7, nullptr}};
  std::vector<RunRecord> runs(3);
  // The second and third values are the first and last unit of the run, the last value its figure.
  // Unit 2 lies in runs 0 and 1 and takes the later figure, 0; unit 7 lies only in run 2.
  runs[0] = {{kToday - 2, 0}, 1, 2, 0, 1, 4, 4, 0, 0, 100};
  runs[1] = {{kToday - 1, 0}, 2, 2, 0, 4, 2, 1, 0, 1, 0};
  runs[2] = {{kToday, 0}, 5, 9999, 1, 3, 1, 0, 0, 1, -100};
  auto rows = unitProgress(words, runs, {kToday, 0});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].unit, 1);
  EXPECT_EQ(rows[0].lastFigure, 100);
  EXPECT_EQ(rows[0].meanPercent(), 100);
  EXPECT_EQ(rows[1].unit, 2);
  EXPECT_EQ(rows[1].words, 3);
  EXPECT_EQ(rows[1].dueToday, 1);
  // The word due in 5 days counts here; the one due today is not counted again.
  EXPECT_EQ(rows[1].dueWeek, 1);
  EXPECT_EQ(rows[1].meanPercent(), 95);  // (0.9 + 1.0) / 2
  EXPECT_EQ(rows[1].lastFigure, 0);
  EXPECT_EQ(rows[2].unit, 7);
  EXPECT_EQ(rows[2].meanPercent(), std::nullopt);
  EXPECT_EQ(rows[2].lastFigure, -100);
  EXPECT_EQ(progressLine(rows[1]),
            "       2         3             1           1      95 %             0          ");
  EXPECT_EQ(progressLine(rows[2]).substr(0, 52),
            "       7         1             0           0       -");
  EXPECT_EQ(progressHeading().size(), 78u);
}

TEST(ProgressRows, EachDirectionOfAWordCountsAsAQuestionOfItsOwn) {
  WordState due = stateDue(kToday, 3, kToday - 3);
  WordState week = stateDue(kToday + 2, 5, kToday - 1);
  WordState later = stateDue(kToday + 20, 30, kToday - 1);
  std::vector<WordOfUnit> words = {{1, &due, &week, &later}, {1, nullptr, nullptr, nullptr}};
  auto rows = unitProgress(words, {}, {kToday, 0});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].words, 2);
  // Known counts the states that exist, so one word with three directions gives 3, while words
  // stays at 2.
  EXPECT_EQ(rows[0].known, 3);
  EXPECT_EQ(rows[0].dueToday, 1);
  EXPECT_EQ(rows[0].dueWeek, 1);
}

TEST(ProgressChart, FiguresOfTheRunsOverlappingTheUnitsInViewOldestFirst) {
  std::vector<RunRecord> runs;
  for (long f : {10L, 20L, 30L}) {
    RunRecord r;
    r.first = f == 20 ? 5 : 1;
    r.last = f == 20 ? 6 : 2;
    r.figure = f;
    runs.push_back(r);
  }
  EXPECT_EQ(chartFigures(runs, 1, 3), (std::vector<long>{10, 30}));
  EXPECT_EQ(chartFigures(runs, 0, 9999), (std::vector<long>{10, 20, 30}));
  // The limit keeps the newest runs, still oldest first.
  EXPECT_EQ(chartFigures(runs, 0, 9999, 2), (std::vector<long>{20, 30}));
}

TEST(ProgressChart, BarsGrowFromTheMarkedZeroLineInHalfCells) {
  auto rows = chartRows({100, -100, 0, 50, -13});
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kChartRows));
  // A row starts with a label of five characters, then two columns for each bar, so bar 3 begins
  // at column 11.
  auto col = [&](int bar) { return std::size_t{5} + 2 * static_cast<std::size_t>(bar); };
  EXPECT_EQ(rows[0].substr(0, 5), " 100 ");
  EXPECT_EQ(rows[4].substr(0, 5), "   0 ");
  EXPECT_EQ(rows[8].substr(0, 5), "-100 ");
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[static_cast<std::size_t>(r)][col(0)], '\xDB') << r;  // 100 fills the top
    EXPECT_EQ(rows[static_cast<std::size_t>(5 + r)][col(1)], '\xDB') << r;
  }
  EXPECT_EQ(rows[4][col(2)], '\xB0');  // a figure of 0 sits on the line
  EXPECT_EQ(rows[2][col(3)], '\xDB');  // 50: two full cells above the line
  EXPECT_EQ(rows[1][col(3)], ' ');
  // Four cells make 100, so a half cell is worth 12.5 and -13 rounds to one.
  EXPECT_EQ(rows[5][col(4)], '\xDF');  // -13: one upper half cell below it
  EXPECT_EQ(rows[4].back(), '\xC4');   // the line runs on where no bar is
  EXPECT_EQ(rows[0].size(), 65u);
}

}  // namespace
}  // namespace vok::learning
