#include "learning/optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "learning/simulated_learner.h"

namespace vok::fsrs {
namespace {

using simulation::Learner;
using simulation::simulate;

// A learner whose memory works otherwise than the defaults say: stronger
// first stabilities, faster growth on success, softer lapses.
Weights otherLearner() {
  Weights w = kWeights;
  w[0] = 0.9;
  w[1] = 2.2;
  w[2] = 6.5;
  w[3] = 20;
  w[4] = 6.2;
  w[8] = 1.95;
  w[9] = 0.2;
  w[10] = 1.3;
  w[11] = 1.3;
  w[13] = 0.45;
  w[14] = 1.6;
  w[15] = 0.4;
  return w;
}

TEST(Optimizer, FittedWeightsPredictAnotherLearnerBetterThanTheDefaults) {
  const Learner learner{.truth = otherLearner(), .words = 3000, .seed = 7};
  const std::vector<History> log = simulate(learner);
  OptimizeResult r = optimize(log, kWeights);
  ASSERT_EQ(r.kind, FitKind::kFull);
  EXPECT_FALSE(r.cancelled);
  EXPECT_TRUE(r.keptFitted);
  EXPECT_EQ(r.weights, r.fitted);
  EXPECT_LT(r.after.logLoss, r.before.logLoss);
  EXPECT_LT(r.after.rmseBins, r.before.rmseBins);
  // On a fresh log of the same learner, not the one fitted.
  Learner again = learner;
  again.seed = 8;
  const std::vector<History> fresh = simulate(again);
  Figures defaults = evaluate(fresh, kWeights);
  Figures fitted = evaluate(fresh, r.weights);
  Figures truth = evaluate(fresh, learner.truth);
  EXPECT_LT(fitted.logLoss, defaults.logLoss);
  EXPECT_LT(fitted.rmseBins, defaults.rmseBins);
  // Most of the way from the defaults toward what the truth itself scores.
  EXPECT_LT(fitted.logLoss - truth.logLoss, 0.25 * (defaults.logLoss - truth.logLoss));
  for (std::size_t i = 0; i < kWeights.size(); ++i) {
    EXPECT_GE(r.fitted[i], kBounds[i].lo) << "w" << i;
    EXPECT_LE(r.fitted[i], kBounds[i].hi) << "w" << i;
  }
}

TEST(Optimizer, ALearnerWhoFollowsTheDefaultsKeepsThemOrComesWithinNoise) {
  const Learner learner{.truth = kWeights, .words = 3000, .seed = 11};
  OptimizeResult r = optimize(simulate(learner), kWeights);
  ASSERT_EQ(r.kind, FitKind::kFull);
  Learner again = learner;
  again.seed = 12;
  const std::vector<History> fresh = simulate(again);
  Figures defaults = evaluate(fresh, kWeights);
  Figures kept = evaluate(fresh, r.weights);
  EXPECT_LT(kept.logLoss, defaults.logLoss + 0.005);
  EXPECT_LT(kept.rmseBins, defaults.rmseBins + 0.01);
}

TEST(Optimizer, PretrainingFindsTheInitialStabilitiesFromTheSecondReviews) {
  Weights truth = kWeights;
  truth[0] = 1.5;
  truth[1] = 3.0;
  truth[2] = 9.0;
  const std::vector<History> log =
      simulate({.truth = truth, .words = 20000, .maxReviews = 2, .seed = 3});
  Weights w = pretrain(log);
  EXPECT_NEAR(w[0], 1.5, 0.15 * 1.5);
  EXPECT_NEAR(w[1], 3.0, 0.15 * 3.0);
  EXPECT_NEAR(w[2], 9.0, 0.15 * 9.0);
  // No first review was "easy": its stability follows the default ratio.
  EXPECT_NEAR(w[3] / w[2], kWeights[3] / kWeights[2], 1e-9);
  EXPECT_LE(w[0], w[1]);
  EXPECT_LE(w[1], w[2]);
  for (std::size_t i = 4; i < kWeights.size(); ++i) {
    EXPECT_EQ(w[i], kWeights[i]) << "w" << i;
  }
  // Second reviews alone are never trained further, however many there are.
  OptimizeResult r = optimize(log, kWeights);
  EXPECT_EQ(r.kind, FitKind::kPretrained);
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_NEAR(r.fitted[i], w[i], 0.5e-8) << "w" << i;  // as stored, to 8 decimals
  }
}

// A log of `words` words with `each` reviews apiece, a day apart.
std::vector<History> tinyLog(int words, int each) {
  std::vector<History> log(static_cast<std::size_t>(words));
  for (int k = 0; k < words; ++k) {
    for (int i = 0; i < each; ++i) {
      Grade g = (k + i) % 4 == 0 ? kWrong : kRight;
      log[static_cast<std::size_t>(k)].reviews.push_back({i, i == 0 ? 0 : 1 + (k % 3), g});
    }
  }
  return log;
}

TEST(Optimizer, TheNumberOfItemsDecidesHowMuchIsFitted) {
  Weights current = kWeights;
  current[8] = 1.7;  // a set fitted before
  struct Case {
    int words, each;
    long items;
    FitKind kind;
  };
  static constexpr Case kCases[] = {
      {0, 0, 0, FitKind::kTooFew},       {7, 1, 0, FitKind::kTooFew},
      {7, 2, 7, FitKind::kTooFew},       {8, 2, 8, FitKind::kPretrained},
      {21, 4, 63, FitKind::kPretrained}, {16, 5, 64, FitKind::kFull},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.words << " words x " << c.each);
    const std::vector<History> log = tinyLog(c.words, c.each);
    EXPECT_EQ(trainingItems(log), c.items);
    OptimizeResult r = optimize(log, current);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.before.items, c.items);
    if (c.kind == FitKind::kTooFew) {
      EXPECT_EQ(r.weights, current);
      EXPECT_EQ(r.fitted, current);
      EXPECT_FALSE(r.keptFitted);
    }
    if (c.kind == FitKind::kPretrained) {
      for (std::size_t i = 4; i < kWeights.size(); ++i) {
        EXPECT_EQ(r.fitted[i], kWeights[i]) << "w" << i;
      }
    }
    EXPECT_EQ(r.weights, r.keptFitted ? r.fitted : current);
  }
}

TEST(Optimizer, CancellingLeavesTheCurrentWeights) {
  const std::vector<History> log = simulate({.truth = otherLearner(), .words = 1000, .seed = 5});
  Weights current = kWeights;
  current[8] = 1.7;
  for (int stopAt : {1, 2, 5}) {
    int calls = 0;
    OptimizeOptions o;
    o.progress = [&](double) { return ++calls < stopAt; };
    OptimizeResult r = optimize(log, current, o);
    EXPECT_TRUE(r.cancelled) << stopAt;
    EXPECT_EQ(r.weights, current) << stopAt;
    EXPECT_EQ(calls, stopAt);
  }
  std::vector<double> shares;
  OptimizeOptions o;
  o.progress = [&](double share) {
    shares.push_back(share);
    return true;
  };
  OptimizeResult r = optimize(log, current, o);
  EXPECT_FALSE(r.cancelled);
  ASSERT_GE(shares.size(), 3U);
  EXPECT_EQ(shares.front(), 0);
  EXPECT_EQ(shares.back(), 1);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
}

// Logs no learner makes: elapsed days of 0, negative (a clock set back) and
// of centuries, grades of every kind, one-review words. The fit must end
// with finite weights inside their bounds and finite figures.
TEST(Optimizer, OddLogsGiveWeightsInsideTheirBounds) {
  std::mt19937 rng(99);
  for (int round = 0; round < 5; ++round) {
    std::vector<History> log(400);
    for (History& h : log) {
      const int n = 1 + static_cast<int>(rng() % 12);
      long day = 0;
      for (int i = 0; i < n; ++i) {
        const long kinds[] = {0, -3, 1, 2, 30, 400, 40000};
        const long elapsed = i == 0 ? 0 : kinds[rng() % 7];
        day += elapsed;
        h.reviews.push_back({day, elapsed, static_cast<Grade>(1 + rng() % 4)});
      }
    }
    OptimizeResult r = optimize(log, kWeights);
    SCOPED_TRACE(round);
    EXPECT_EQ(r.kind, FitKind::kFull);
    for (std::size_t i = 0; i < kWeights.size(); ++i) {
      EXPECT_TRUE(r.fitted[i] >= kBounds[i].lo && r.fitted[i] <= kBounds[i].hi) << "w" << i;
    }
    EXPECT_TRUE(std::isfinite(r.after.logLoss));
    EXPECT_TRUE(std::isfinite(r.after.rmseBins));
    EXPECT_TRUE(std::isfinite(r.before.logLoss));
  }
}

// Worked by hand: two words, one item each. Word A: right, then right after
// 3 days: p = (1 + 19/81 * 3 / 3.173)^-0.5 = 0.90470, recalled. Word B: wrong,
// then wrong after 1 day: p = (1 + 19/81 / 0.40255)^-0.5 = 0.79488, missed.
TEST(Optimizer, FiguresAreTheMeanLogLossAndTheBinnedGap) {
  std::vector<History> log = {{{{0, 0, kRight}, {3, 3, kRight}}},
                              {{{0, 0, kWrong}, {1, 1, kWrong}}}};
  Figures f = evaluate(log, kWeights);
  const double pa = 1 / std::sqrt(1 + 19.0 / 81 * 3 / 3.173);
  const double pb = 1 / std::sqrt(1 + 19.0 / 81 / 0.40255);
  EXPECT_NEAR(pa, 0.90470, 1e-5);
  EXPECT_NEAR(pb, 0.79488, 1e-5);
  EXPECT_EQ(f.items, 2);
  EXPECT_NEAR(f.logLoss, (-std::log(pa) - std::log(1 - pb)) / 2, 1e-12);
  // Different lapse counts: two bins of one item each.
  EXPECT_NEAR(f.rmseBins, std::sqrt(((1 - pa) * (1 - pa) + pb * pb) / 2), 1e-12);
}

}  // namespace
}  // namespace vok::fsrs
