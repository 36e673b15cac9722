#include "learning/review_histories.h"

#include <gtest/gtest.h>

#include <random>

#include "learning/memory_states.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

ReviewRecord answer(const char* english, int direction, long day, int second, int grade) {
  ReviewRecord r;
  r.english = english;
  r.german = "x";
  r.direction = direction;
  r.when = {day, second};
  r.grade = grade;
  return r;
}

TEST(ReviewHistories, OneHistoryPerPairAndDirectionWithTheDaysFirstReviews) {
  std::vector<ReviewRecord> log = {
      answer("house", 1, kToday, 100, 3),
      answer("house", 1, kToday, 200, 3),  // a repetition: not a review of its own
      answer("house", 2, kToday, 300, 1),  // the other direction: a history of its own
      answer("tree  ", 1, kToday, 400, 2),
      answer("house", 1, kToday + 3, 50, 3),  // three days on
      answer("house", 1, kToday + 3, 60, 1),  // wrong the same day: the day's review a lapse
      answer("house", 1, kToday + 3, 70, 3),
      answer("tree", 1, kToday + 1, 80, 3),   // trailing blanks do not count
      answer("house", 1, kToday + 10, 0, 0),  // no grade
      answer("house", 4, kToday + 10, 0, 3),  // no direction
      answer("house", 1, kToday + 11, 0, 4),  // an imported "easy": right
  };
  std::vector<fsrs::History> h = reviewHistories(log);
  ASSERT_EQ(h.size(), 3U);
  using R = fsrs::Review;
  auto same = [](const std::vector<R>& got, const std::vector<R>& want) {
    if (got.size() != want.size()) {
      return false;
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i].day != want[i].day || got[i].elapsedDays != want[i].elapsedDays ||
          got[i].grade != want[i].grade) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same(
      h[0].reviews,
      {{kToday, 0, fsrs::kRight}, {kToday + 3, 3, fsrs::kWrong}, {kToday + 11, 8, fsrs::kRight}}));
  EXPECT_TRUE(same(h[1].reviews, {{kToday, 0, fsrs::kWrong}}));
  EXPECT_TRUE(same(h[2].reviews, {{kToday, 0, fsrs::kPartly}, {kToday + 1, 1, fsrs::kRight}}));
  EXPECT_EQ(fsrs::trainingItems(h), 3);
}

// The optimizer must see the path the memory states took: the histories run
// through the scheduler end where a replay of the same log leaves each pair
// and direction (same-day repetitions, wrong ones among them, included).
TEST(ReviewHistories, RunThroughTheSchedulerTheyEndInTheStatesOfAReplay) {
  std::mt19937 rng(20261225);
  std::vector<ReviewRecord> log;
  long day = kToday;
  for (int i = 0; i < 4000; ++i) {
    day += rng() % 40 == 0 ? 1 : 0;
    std::string word = "w" + std::to_string(rng() % 20);
    log.push_back(answer(word.c_str(), 1 + static_cast<int>(rng() % 3), day, i % 86400,
                         1 + static_cast<int>(rng() % 4)));
  }
  std::vector<MemoryStates::Stored> states = replay(log);

  std::vector<fsrs::History> histories = reviewHistories(log);
  ASSERT_EQ(states.size(), histories.size());  // both in order of first appearance
  std::size_t days = 0;
  for (const fsrs::History& h : histories) {
    days += h.reviews.size();
  }
  EXPECT_GT(log.size() - days, 1000U);  // many repetitions on a day, a quarter of them wrong
  for (std::size_t k = 0; k < states.size(); ++k) {
    const std::vector<fsrs::Review>& h = histories[k].reviews;
    fsrs::MemoryState m = fsrs::initialState(h[0].grade);
    for (std::size_t i = 1; i < h.size(); ++i) {
      m = fsrs::reviewAfterDays(m, h[i].grade, h[i].elapsedDays);
    }
    SCOPED_TRACE(states[k].english + " direction " + std::to_string(states[k].direction));
    EXPECT_NEAR(m.stability, states[k].state.memory.stability, 1e-7 * m.stability);
    EXPECT_NEAR(m.difficulty, states[k].state.memory.difficulty, 1e-7);
    EXPECT_EQ(states[k].state.last.day, h.back().day);
  }
}

}  // namespace
}  // namespace vok::learning
