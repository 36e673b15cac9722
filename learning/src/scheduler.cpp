#include "learning/scheduler.h"

#include <algorithm>
#include <cmath>

#include "fsrs_model.h"

namespace vok::fsrs {

double retrievability(double days, double stability) {
  if (stability <= 0) {
    return 0;
  }
  return model::forgettingCurve(std::max(days, 0.0), stability);
}

namespace {

// The days per day of stability, to 8 decimals as the reference takes it:
// at 0.9 it is exactly 1, so a stability of 2.5 is 3 days, not 2.
double daysPerStability(double retention) {
  return std::round((std::pow(retention, 1 / kDecay) - 1) / kFactor * 1e8) / 1e8;
}

const double kDaysPerStabilityAtDefault = daysPerStability(kDesiredRetention);

}  // namespace

int intervalDays(double stability, double desiredRetention) {
  const double r = std::clamp(desiredRetention, kMinRetention, kMaxRetention);
  const double perDay = r == kDesiredRetention ? kDaysPerStabilityAtDefault : daysPerStability(r);
  const double days = stability * perDay;
  if (!std::isfinite(days)) {
    return kMaxInterval;
  }
  return static_cast<int>(std::clamp(std::round(days), double{kMinInterval}, double{kMaxInterval}));
}

MemoryState initialState(Grade g, const Weights& w) {
  model::State<double> s = model::initialState<double>(w, g);
  return {s.stability, s.difficulty};
}

MemoryState review(const MemoryState& s, Grade g, double days, bool sameDay, const Weights& w) {
  if (s.stability <= 0) {
    return initialState(g, w);
  }
  // A later day's review a fraction of a day on still counts as elapsed time.
  const double elapsed = sameDay ? 0.0 : std::max(days, 1e-9);
  model::State<double> next =
      model::step(w, model::State<double>{s.stability, s.difficulty}, elapsed, g);
  return {next.stability, next.difficulty};
}

MemoryState reviewAfterDays(const MemoryState& s, Grade g, long elapsedDays, const Weights& w) {
  return review(s, g, static_cast<double>(std::max(elapsedDays, 0L)), elapsedDays <= 0, w);
}

}  // namespace vok::fsrs
