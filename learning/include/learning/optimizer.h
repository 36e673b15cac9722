// Fitting the scheduler's weights to one learner's reviews, as the
// published FSRS optimizer does it.
//
// The input is one history per word and direction: its first-of-day
// reviews in order of time. Every review after the first is a training
// item: the model, fed with the reviews before it, predicts the chance of
// recall, and the review says whether the word was recalled (grade 2 or 3).
//   - fewer than 8 items: nothing is fitted, the current weights stay;
//   - fewer than 64 items (or only second reviews): the four initial
//     stabilities w0..w3 alone are fitted to the second reviews
//     ("pre-training"), the other weights are the defaults;
//   - otherwise, after the pre-training, w4..w18 by Adam on the log loss of
//     the predictions (exact gradients by dual numbers), recent reviews
//     weighted higher, pulled toward the defaults by an L2 term, each weight
//     held to the reference's bounds.
// The fitted weights are rounded to 8 decimals, as they are stored.
// Then the current and the fitted weights are measured on the same log by
// log loss and by RMSE over bins; the fitted set is kept only when it is
// better by RMSE and no worse by log loss.
#pragma once

#include <functional>
#include <vector>

#include "learning/scheduler.h"

namespace vok::fsrs {

struct Review {
  long day = 0;          // day number of the review: the recency weights order by it
  long elapsedDays = 0;  // since the previous review of the history; ignored for the first
  Grade grade = kRight;
};

struct History {
  std::vector<Review> reviews;  // in order of time
};

// How well a set of weights predicts the recalls of a log.
struct Figures {
  double logLoss = 0;
  double rmseBins = 0;
  long items = 0;
};

Figures evaluate(const std::vector<History>& histories, const Weights& w);

// The bounds of the reference for each weight.
struct Bound {
  double lo, hi;
};
extern const std::array<Bound, kWeightCount> kBounds;

// Items of a log: the reviews with an earlier one before them in their history.
long trainingItems(const std::vector<History>& histories);

enum class FitKind {
  kTooFew,      // fewer than 8 items: nothing fitted
  kPretrained,  // the initial stabilities alone
  kFull,        // all weights
};

struct OptimizeOptions {
  int epochs = 5;
  int batchSize = 512;
  double learningRate = 0.04;
  double pull = 1.0;  // the weight of the L2 pull toward the defaults
  unsigned seed = 2023;
  // Told the share done (0 to 1) now and then; returning false cancels.
  std::function<bool(double)> progress;
};

struct OptimizeResult {
  FitKind kind = FitKind::kTooFew;
  bool cancelled = false;
  bool keptFitted = false;
  Weights weights{};  // the set to use from now on: fitted or current
  Weights fitted{};   // what the fit gave (the current weights when nothing was fitted)
  Figures before;     // of the current weights on the log
  Figures after;      // of the fitted weights on the log
};

OptimizeResult optimize(const std::vector<History>& histories, const Weights& current,
                        const OptimizeOptions& options = {});

// The four initial stabilities fitted to the second reviews of the log,
// with the defaults for the rest (the first step of optimize()).
Weights pretrain(const std::vector<History>& histories);

}  // namespace vok::fsrs
