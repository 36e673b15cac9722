#include "learning/scheduler.h"

#include <algorithm>
#include <cmath>

namespace vok::fsrs {

namespace {

double w(int i) { return kWeights[static_cast<std::size_t>(i)]; }

double clampDifficulty(double d) { return std::clamp(d, 1.0, 10.0); }

double initialDifficulty(int g) { return w(4) - std::exp(w(5) * (g - 1)) + 1; }

double nextDifficulty(double d, Grade g) {
  double change = d - w(6) * (g - 3);
  return clampDifficulty(w(7) * initialDifficulty(4) + (1 - w(7)) * change);
}

double recallStability(double s, double d, double r, Grade g) {
  double hard = g == kPartly ? w(15) : 1.0;
  return s * (1 + std::exp(w(8)) * (11 - d) * std::pow(s, -w(9)) * (std::exp(w(10) * (1 - r)) - 1) *
                      hard);
}

double lapseStability(double s, double d, double r) {
  double next =
      w(11) * std::pow(d, -w(12)) * (std::pow(s + 1, w(13)) - 1) * std::exp(w(14) * (1 - r));
  return std::min(next, s / std::exp(w(17) * w(18)));
}

double shortTermStability(double s, Grade g) { return s * std::exp(w(17) * (g - 3 + w(18))); }

}  // namespace

double retrievability(double days, double stability) {
  if (stability <= 0) {
    return 0;
  }
  const double base = 1 + kFactor * std::max(days, 0.0) / stability;
  if constexpr (kDecay == -0.5) {
    return 1 / std::sqrt(base);  // the same, at a fraction of pow's cost
  }
  return std::pow(base, kDecay);
}

int intervalDays(double stability) {
  double days = stability / kFactor * (std::pow(kDesiredRetention, 1 / kDecay) - 1);
  if (!std::isfinite(days)) {
    return kMaxInterval;
  }
  return static_cast<int>(std::clamp(std::round(days), double{kMinInterval}, double{kMaxInterval}));
}

MemoryState initialState(Grade g) { return {w(g - 1), clampDifficulty(initialDifficulty(g))}; }

MemoryState review(const MemoryState& s, Grade g, double days, bool sameDay) {
  if (s.stability <= 0) {
    return initialState(g);
  }
  MemoryState next;
  next.difficulty = nextDifficulty(s.difficulty, g);
  if (sameDay) {
    next.stability = shortTermStability(s.stability, g);
  } else {
    double r = retrievability(days, s.stability);
    next.stability = g == kWrong ? lapseStability(s.stability, s.difficulty, r)
                                 : recallStability(s.stability, s.difficulty, r, g);
  }
  next.stability = std::max(next.stability, 0.01);
  return next;
}

}  // namespace vok::fsrs
