#include "learning/review_histories.h"

#include <gtest/gtest.h>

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
      answer("house", 1, kToday + 10, 0, 5),  // no grade the model knows
      answer("house", 1, kToday + 11, 0, 4),  // an imported "easy"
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
  EXPECT_TRUE(same(h[0].reviews, {{kToday, 0, fsrs::kRight},
                                  {kToday + 3, 3, fsrs::kWrong},
                                  {kToday + 11, 8, static_cast<fsrs::Grade>(4)}}));
  EXPECT_TRUE(same(h[1].reviews, {{kToday, 0, fsrs::kWrong}}));
  EXPECT_TRUE(same(h[2].reviews, {{kToday, 0, fsrs::kPartly}, {kToday + 1, 1, fsrs::kRight}}));
  EXPECT_EQ(fsrs::trainingItems(h), 3);
}

}  // namespace
}  // namespace vok::learning
