// The question orders: which position of the selection a training run asks
// next.
#include "learning/question_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "platform/headless.h"

namespace vok::learning {
namespace {

// A random source that hands out the given numbers, the last one for ever.
std::function<int()> numbers(const std::vector<int>& v) {
  auto at = std::make_shared<std::size_t>(0);
  return [v, at] { return v[std::min(v.size() - 1, (*at)++)]; };
}

std::vector<long> drawAll(QuestionOrder& q, int max = 1000) {
  std::vector<long> out;
  for (long k; out.size() < static_cast<std::size_t>(max) && (k = q.next()) != 0;) {
    out.push_back(k);
  }
  return out;
}

TEST(QuestionOrders, OrderOneTakesTheFirstFreePositionUpwardsThenDownwards) {
  // Every draw is 3: start position 4 of 5.
  QuestionOrder q(1, 5, numbers({3}));
  EXPECT_EQ(drawAll(q), (std::vector<long>{4, 5, 3, 2, 1}));
  EXPECT_EQ(q.next(), 0);
}

TEST(QuestionOrders, OrderOneAsksEveryPositionOnceAlsoBeyondSixteenBits) {
  HeadlessPlatform p;
  for (long n : {1L, 2L, 63L, 64L, 65L, 1000L, 99999L}) {
    QuestionOrder q(1, n, p.context().random);
    std::vector<long> got = drawAll(q, 200000);
    ASSERT_EQ(static_cast<long>(got.size()), n);
    std::set<long> distinct(got.begin(), got.end());
    EXPECT_EQ(static_cast<long>(distinct.size()), n);
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), n);
    EXPECT_EQ(q.next(), 0);
  }
}

TEST(QuestionOrders, OrderTwoRepeatsAtOnceOnlyUpToThreePositions) {
  QuestionOrder two(2, 2, numbers({0}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(two.next(), 1);
  }

  // Draws 0, 0, 0, 1: the repeated 1s are drawn again until 2 comes.
  QuestionOrder four(2, 4, numbers({0, 0, 0, 1, 1, 2}));
  EXPECT_EQ(four.next(), 1);
  EXPECT_EQ(four.next(), 2);
  EXPECT_EQ(four.next(), 3);

  HeadlessPlatform p;
  QuestionOrder many(2, 5, p.context().random);
  long before = 0;
  std::set<long> seen;
  for (int i = 0; i < 500; ++i) {
    long k = many.next();
    ASSERT_NE(k, before);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 5);
    seen.insert(k);
    before = k;
  }
  EXPECT_EQ(seen.size(), 5u);
}

// A generator stuck on one number used to keep order 2 drawing for ever.
TEST(QuestionOrders, OrderTwoGoesOnWhenTheRandomNumbersAreStuck) {
  QuestionOrder q(2, 5, numbers({0}));
  EXPECT_EQ(q.next(), 1);
  EXPECT_EQ(q.next(), 2);
  EXPECT_EQ(q.next(), 1);
}

TEST(QuestionOrders, OrderTwoReachesPositionsAboveSixteenBits) {
  HeadlessPlatform p;
  QuestionOrder q(2, 99999, p.context().random);
  long highest = 0;
  for (int i = 0; i < 2000; ++i) {
    highest = std::max(highest, q.next());
  }
  EXPECT_GT(highest, 65536);
}

TEST(QuestionOrders, AnyOtherOrderGoesFromOneToN) {
  for (int order : {3, 0, 7}) {
    QuestionOrder q(order, 4, numbers({0}));
    EXPECT_EQ(drawAll(q), (std::vector<long>{1, 2, 3, 4})) << order;
  }
  QuestionOrder none(1, 0, numbers({0}));
  EXPECT_EQ(none.next(), 0);
}

}  // namespace
}  // namespace vok::learning
