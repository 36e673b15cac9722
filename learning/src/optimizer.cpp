/*
 * Fits the 19 weights of the memory model to a learner's review histories. The first four weights
 * are fitted one by one as initial stabilities from second reviews; with enough data, the other
 * fifteen are then trained by gradient descent, using dual numbers that carry derivatives through
 * the model. Both the old and the new weights are scored by replaying the histories, and the new
 * ones are adopted only if they predict better. A progress callback that returns false cancels the
 * work and brings back the current weights.
 */
#include "learning/optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <unordered_map>

#include "dual.h"
#include "fsrs_model.h"

namespace vok::fsrs {

// Indexed like the weights, w0 first. The search, the training steps and the final rounding all
// clamp to these ranges, so a fit cannot leave them.
const std::array<Bound, kWeightCount> kBounds = {{{0.01, 100},
                                                  {0.01, 100},
                                                  {0.01, 100},
                                                  {0.01, 100},
                                                  {1, 10},
                                                  {0.001, 4},
                                                  {0.001, 4},
                                                  {0.001, 0.75},
                                                  {0, 4.5},
                                                  {0, 0.8},
                                                  {0.001, 3.5},
                                                  {0.001, 5},
                                                  {0.001, 0.25},
                                                  {0.001, 0.9},
                                                  {0, 4},
                                                  {0, 1},
                                                  {1, 6},
                                                  {0, 2},
                                                  {0, 2}}};

namespace {

// Below 8 items the current weights are returned unfitted; from 8 to 63 only the pre-training
// runs.
constexpr long kMinItems = 8;
constexpr long kMinItemsForAll = 64;
constexpr std::size_t kFirstTrained = 4;  // w0..w3 come from the pre-training
constexpr int kTrained = kWeightCount - int{kFirstTrained};
using D = Dual<kTrained>;

// How far each weight usually lies from its default over many learners: the
// L2 pull is measured in these units.
constexpr std::array<double, kWeightCount> kSpread = {6.61, 9.52, 17.69, 27.74, 0.55, 0.28, 0.67,
                                                      0.12, 0.4,  0.18,  0.34,  0.27, 0.08, 0.14,
                                                      0.57, 0.25, 1.03,  0.27,  0.39};

// Predictions are kept off 0 and 1 so that a sure miss costs a finite loss.
constexpr double kEdge = 1e-6;

bool recalled(Grade g) { return g != kWrong; }

double crossEntropy(double p, bool y) {
  p = std::clamp(p, kEdge, 1 - kEdge);
  return y ? -std::log(p) : -std::log(1 - p);
}

// The first review has no earlier state to predict it from, and a review without a positive
// elapsed time is not scored. Such reviews still advance the memory state in the replay loops.
bool isItem(const History& h, std::size_t i) { return i > 0 && h.reviews[i].elapsedDays > 0; }

// A log bin: 0, 1, 2, 3-4, 5-7, 8-11, ... (factors of about 1.4).
int logBin(long x) { return static_cast<int>(std::floor(std::log1p(double(x)) / std::log(1.4))); }

// Sum of the cross entropy of one grade's second reviews at stability s,
// plus the pull toward the default.
struct SecondReviews {
  std::map<long, std::pair<double, double>> byElapsed;  // elapsed → (count, recalled)
  double count = 0;
};

// Reviews with equal elapsed days share one prediction, so counts are enough: 10 reviews with 8
// recalled add -8 log(p) - 2 log(1 - p).
double pretrainLoss(const SecondReviews& data, double s, double fallback) {
  double loss = 0;
  for (const auto& [t, nr] : data.byElapsed) {
    double p = std::clamp(model::forgettingCurve(double(t), s), kEdge, 1 - kEdge);
    loss -= nr.second * std::log(p) + (nr.first - nr.second) * std::log(1 - p);
  }
  // The distance is taken in logarithms, so half and twice the default cost the same, about 2 *
  // 0.48 = 0.96.
  double far = std::log(s / fallback);
  return loss + 2.0 * far * far;  // about two reviews' worth of belief in the default
}

// Searches the logarithm of the stability in two stages. The grid of 201 points, each about 4.7%
// above the last, finds the right valley; the golden section alone could settle in a local
// minimum. The bounds of w0 serve for all four grades because their rows are equal.
double fitStability(const SecondReviews& data, double fallback) {
  const double lo = std::log(kBounds[0].lo), hi = std::log(kBounds[0].hi);
  constexpr int kSteps = 200;
  int best = 0;
  double bestLoss = INFINITY;
  for (int i = 0; i <= kSteps; ++i) {
    double loss = pretrainLoss(data, std::exp(lo + (hi - lo) * i / kSteps), fallback);
    if (loss < bestLoss) {
      bestLoss = loss;
      best = i;
    }
  }
  // Golden section between the neighbours of the best point of the grid.
  double a = lo + (hi - lo) * std::max(best - 1, 0) / kSteps;
  double b = lo + (hi - lo) * std::min(best + 1, kSteps) / kSteps;
  const double g = (std::sqrt(5.0) - 1) / 2;
  // Each round keeps about 0.618 of the interval, so 60 rounds shrink it far below any useful
  // precision.
  for (int i = 0; i < 60; ++i) {
    double c = b - g * (b - a), d = a + g * (b - a);
    if (pretrainLoss(data, std::exp(c), fallback) < pretrainLoss(data, std::exp(d), fallback)) {
      b = d;
    } else {
      a = c;
    }
  }
  return std::exp((a + b) / 2);
}

// Each item's weight in the training: 0.25 for the oldest review of the log
// rising to 1 for the newest, along a cube by rank.
std::vector<std::vector<double>> recencyWeights(const std::vector<History>& histories) {
  std::vector<std::vector<double>> weights(histories.size());
  std::vector<std::pair<long, std::pair<uint32_t, uint32_t>>> order;
  for (std::size_t h = 0; h < histories.size(); ++h) {
    weights[h].assign(histories[h].reviews.size(), 0.0);
    for (std::size_t i = 0; i < histories[h].reviews.size(); ++i) {
      if (isItem(histories[h], i)) {
        order.push_back({histories[h].reviews[i].day, {uint32_t(h), uint32_t(i)}});
      }
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // The floor of 1 avoids dividing by zero for a single item, which then gets weight 0.25. Three
  // items get 0.25, 0.34375 and 1.
  const double last = std::max<double>(1, double(order.size()) - 1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    double x = double(k) / last;
    weights[order[k].second.first][order[k].second.second] = 0.25 + 0.75 * x * x * x;
  }
  return weights;
}

// Holds the running averages of the gradient and its square across batches, so one instance must
// live for the whole training. Slot k belongs to weight k + 4.
struct Adam {
  std::array<double, kTrained> m{}, v{};
  int t = 0;
  void step(Weights& w, const std::array<double, kTrained>& grad, double rate) {
    constexpr double b1 = 0.9, b2 = 0.999, eps = 1e-8;
    // Counted up before use, because at t = 0 the corrections below would divide by zero. On the
    // first step they restore the plain gradient, so a weight moves by about the rate whatever the
    // gradient's size.
    ++t;
    for (std::size_t k = 0; k < m.size(); ++k) {
      m[k] = b1 * m[k] + (1 - b1) * grad[k];
      v[k] = b2 * v[k] + (1 - b2) * grad[k] * grad[k];
      double mh = m[k] / (1 - std::pow(b1, t)), vh = v[k] / (1 - std::pow(b2, t));
      const std::size_t j = k + kFirstTrained;
      w[j] = std::clamp(w[j] - rate * mh / (std::sqrt(vh) + eps), kBounds[j].lo, kBounds[j].hi);
    }
  }
};

// The training of w4..w18 from `start`; false when cancelled.
bool train(const std::vector<History>& histories, Weights& w, long items,
           const OptimizeOptions& options) {
  // Copied before w changes, since the pull is measured from here throughout the training.
  const Weights start = w;
  const std::vector<std::vector<double>> recency = recencyWeights(histories);
  std::vector<uint32_t> order(histories.size());
  std::iota(order.begin(), order.end(), 0U);
  std::mt19937 rng(options.seed);
  const long batch = std::max(1, options.batchSize);
  // Rounded up: 1000 items in batches of 512 make 2 steps. Batches may run over their size, so
  // this is an upper limit and the cosine below does not pass its end.
  const long batchesPerEpoch = (items + batch - 1) / batch;
  const long totalSteps = std::max<long>(1, batchesPerEpoch * options.epochs);
  // Each batch minimises its mean cross entropy plus the pull over the
  // number of items: over an epoch, the log's summed cross entropy plus the
  // pull once, as a prior of the defaults would weigh.
  const double pullPerBatch = options.pull / double(std::max(items, 1L));
  Adam adam;
  long steps = 0;

  std::array<D, kWeightCount> dw;
  std::array<double, kTrained> grad{};
  double weightSum = 0;
  long inBatch = 0;
  // Turns the summed gradient into a weighted mean, adds the derivative of the pull, moves w and
  // clears the sums. The dual copies in dw are stale afterwards, so loadWeights must follow before
  // the next history.
  auto takeStep = [&]() {
    for (std::size_t k = 0; k < grad.size(); ++k) {
      const std::size_t j = k + kFirstTrained;
      grad[k] = grad[k] / std::max(weightSum, 1e-12) +
                pullPerBatch * 2 * (w[j] - start[j]) / (kSpread[j] * kSpread[j]);
    }
    // The rate falls along half a cosine: full at the first step, half in the middle, near zero at
    // the end.
    const double rate = options.learningRate * 0.5 *
                        (1 + std::cos(std::numbers::pi * double(steps) / double(totalSteps)));
    adam.step(w, grad, rate);
    ++steps;
    grad.fill(0);
    weightSum = 0;
    inBatch = 0;
  };
  // The first four weights enter as constants and the rest as variables numbered from 0, so that
  // p.d[k] lines up with grad[k].
  auto loadWeights = [&]() {
    for (int i = 0; i < kWeightCount; ++i) {
      auto k = static_cast<std::size_t>(i);
      dw[k] = k < kFirstTrained ? D(w[k]) : D::variable(w[k], i - int{kFirstTrained});
    }
  };
  loadWeights();
  for (int epoch = 0; epoch < options.epochs; ++epoch) {
    // Whole histories are shuffled, not reviews, because the state must pass through a history in
    // order. The recency weights are looked up by history index and so are unaffected.
    std::shuffle(order.begin(), order.end(), rng);
    for (uint32_t h : order) {
      const History& hist = histories[h];
      if (hist.reviews.size() < 2) {
        continue;
      }
      model::State<D> s = model::initialState<D>(dw, hist.reviews[0].grade);
      for (std::size_t i = 1; i < hist.reviews.size(); ++i) {
        const Review& r = hist.reviews[i];
        if (isItem(hist, i)) {
          D p = model::forgettingCurve(D(double(r.elapsedDays)), s.stability);
          double pv = p.v;
          if (pv > kEdge && pv < 1 - kEdge) {
            // d/dp of the cross entropy, times dp/dw.
            double y = recalled(r.grade) ? 1 : 0;
            // For p = 0.8 and a recalled word this is -0.2 / 0.16 = -1.25, the slope of -log(p),
            // scaled by recency. Predictions at the edges add no gradient, which keeps the divisor
            // off zero, but still count in the batch.
            double c = recency[h][i] * (pv - y) / (pv * (1 - pv));
            for (std::size_t k = 0; k < kTrained; ++k) {
              grad[k] += c * p.d[k];
            }
          }
          weightSum += recency[h][i];
          ++inBatch;
        }
        // Advanced after the prediction, so that a review's own grade cannot influence it.
        // Negative elapsed days are treated as 0.
        s = model::step(dw, s, double(std::max(r.elapsedDays, 0L)), r.grade);
      }
      // Checked between histories, so the weights stay fixed while one history's state and
      // derivatives build up.
      if (inBatch >= batch) {
        takeStep();
        loadWeights();
        if (options.progress &&
            !options.progress(0.05 + 0.9 * double(steps) / double(totalSteps))) {
          // Leaves w partly trained; the caller discards it and restores the current weights.
          return false;
        }
      }
    }
    // The rest of an epoch is smaller than a batch but still gets its step, so no items spill into
    // the next epoch.
    if (inBatch > 0) {
      takeStep();
      loadWeights();
    }
  }
  return true;
}

}  // namespace

long trainingItems(const std::vector<History>& histories) {
  long n = 0;
  for (const History& h : histories) {
    for (std::size_t i = 1; i < h.reviews.size(); ++i) {
      n += isItem(h, i) ? 1 : 0;
    }
  }
  return n;
}

// Replays each history with fixed weights and scores the predictions in two ways: mean cross
// entropy, and the gap between predicted and actual recall within bins of similar reviews. Items
// are weighted equally here, without the recency used in training.
Figures evaluate(const std::vector<History>& histories, const Weights& w) {
  struct Bin {
    double n = 0, predicted = 0, recalled = 0;
  };
  std::unordered_map<uint64_t, Bin> bins;
  Figures f;
  double loss = 0;
  for (const History& h : histories) {
    if (h.reviews.size() < 2) {
      continue;
    }
    model::State<double> s = model::initialState<double>(w, h.reviews[0].grade);
    long lapses = h.reviews[0].grade == kWrong ? 1 : 0;
    for (std::size_t i = 1; i < h.reviews.size(); ++i) {
      const Review& r = h.reviews[i];
      if (isItem(h, i)) {
        double p = model::forgettingCurve(double(r.elapsedDays), s.stability);
        bool y = recalled(r.grade);
        loss += crossEntropy(p, y);
        ++f.items;
        // Elapsed days, position in the history and earlier lapses each occupy their own bits, so
        // reviews share a bin only when all three log bins agree. The current grade is added to
        // the lapses afterwards.
        uint64_t key = uint64_t(logBin(r.elapsedDays)) << 32 | uint64_t(logBin(long(i))) << 16 |
                       uint64_t(logBin(lapses));
        Bin& b = bins[key];
        b.n += 1;
        b.predicted += p;
        b.recalled += y ? 1 : 0;
      }
      lapses += r.grade == kWrong ? 1 : 0;
      s = model::step(w, s, double(std::max(r.elapsedDays, 0L)), r.grade);
    }
  }
  if (f.items == 0) {
    return f;
  }
  double squares = 0;
  for (const auto& [key, b] : bins) {
    // A bin of 10 reviews with predictions summing to 9 and 7 recalled has a gap of 0.2 and adds
    // 10 * 0.04 = 0.4.
    double gap = (b.predicted - b.recalled) / b.n;
    squares += b.n * gap * gap;
  }
  f.logLoss = loss / double(f.items);
  f.rmseBins = std::sqrt(squares / double(f.items));
  return f;
}

// Fits w0..w3 from second reviews, grouped by the first grade, and leaves the other weights at
// their defaults. Grades must run from 1 to 4, as they index the groups.
Weights pretrain(const std::vector<History>& histories) {
  std::array<SecondReviews, 4> byGrade;
  for (const History& h : histories) {
    if (h.reviews.size() >= 2 && isItem(h, 1)) {
      SecondReviews& d = byGrade[static_cast<std::size_t>(h.reviews[0].grade - 1)];
      auto& [n, r] = d.byElapsed[h.reviews[1].elapsedDays];
      n += 1;
      r += recalled(h.reviews[1].grade) ? 1 : 0;
      d.count += 1;
    }
  }
  Weights w = kWeights;
  std::array<bool, 4> have{};
  for (std::size_t g = 0; g < 4; ++g) {
    if (byGrade[g].count > 0) {
      w[g] = fitStability(byGrade[g], kWeights[g]);
      have[g] = true;
    }
  }
  // A grade without second reviews takes the default's ratio to the nearest
  // grade that has them.
  for (std::size_t g = 0; g < 4; ++g) {
    if (have[g]) {
      continue;
    }
    for (std::size_t dist = 1; dist < 4; ++dist) {
      // On equal distance the lower grade wins, and 4 means none was found. Only fitted grades are
      // lenders, so a borrowed value is not passed on; with no fitted grade at all, the defaults
      // remain.
      std::size_t k = g >= dist && have[g - dist]      ? g - dist
                      : g + dist < 4 && have[g + dist] ? g + dist
                                                       : 4;
      if (k < 4) {
        w[g] = w[k] * kWeights[g] / kWeights[k];
        break;
      }
    }
  }
  // A worse first answer never starts a word more stable than a better one.
  for (std::size_t g = 1; g < 4; ++g) {
    // Raises from left to right: 3, 2, 5, 4 becomes 3, 3, 5, 5.
    w[g] = std::max(w[g], w[g - 1]);
  }
  for (std::size_t g = 0; g < 4; ++g) {
    // The ratio taken from a neighbour can carry a value past its bounds.
    w[g] = std::clamp(w[g], kBounds[g].lo, kBounds[g].hi);
  }
  return w;
}

OptimizeResult optimize(const std::vector<History>& histories, const Weights& current,
                        const OptimizeOptions& options) {
  OptimizeResult result;
  result.weights = result.fitted = current;
  // Reports progress and, on refusal, resets the weights, so that a caller can return the result
  // as it stands.
  auto cancelled = [&](double share) {
    if (options.progress && !options.progress(share)) {
      result.cancelled = true;
      result.weights = result.fitted = current;
      return true;
    }
    return false;
  };
  if (cancelled(0)) {
    return result;
  }
  result.before = evaluate(histories, current);
  const long items = result.before.items;
  if (items < kMinItems) {
    result.after = result.before;
    return result;
  }
  Weights w = pretrain(histories);
  long secondReviews = 0;
  for (const History& h : histories) {
    secondReviews += h.reviews.size() >= 2 && isItem(h, 1) ? 1 : 0;
  }
  result.kind = FitKind::kPretrained;
  if (cancelled(0.05)) {
    return result;
  }
  // If second reviews are the only items, the pre-training has already used them all and the full
  // training is skipped.
  if (items >= kMinItemsForAll && items > secondReviews) {
    result.kind = FitKind::kFull;
    const Weights pretrained = w;
    if (!train(histories, w, items, options)) {
      result.cancelled = true;
      result.weights = result.fitted = current;
      return result;
    }
    // A step that went astray in the arithmetic leaves the pre-training.
    if (!std::all_of(w.begin(), w.end(), [](double x) { return std::isfinite(x); })) {
      w = pretrained;
    }
  }
  // To 8 decimals, as they are stored: a fit of the same log again then
  // finds the set in use and not a hair's breadth better one.
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Clamped after rounding, so the stored value is within its bounds too.
    w[i] = std::clamp(std::round(w[i] * 1e8) / 1e8, kBounds[i].lo, kBounds[i].hi);
  }
  result.fitted = w;
  result.after = evaluate(histories, w);
  // The bin error must fall and the log loss must not rise. Equal figures therefore keep the
  // current weights, while the fitted set stays available in the result.
  result.keptFitted = result.after.rmseBins < result.before.rmseBins &&
                      result.after.logLoss <= result.before.logLoss;
  result.weights = result.keptFitted ? w : current;
  if (options.progress) {
    // The answer is ignored, as the result is already complete.
    options.progress(1);
  }
  return result;
}

}  // namespace vok::fsrs
