// The review scheduler: FSRS-5 as pure arithmetic over a word's memory
// state, with the published default weights or a learner's own (fitted by
// optimizer.h), and a desired retention of 0.70 to 0.97 (0.90 unless set).
//
// A memory state is a stability S (days until the chance of recall falls to
// 90 %) and a difficulty D (1 to 10). A review is graded 3 (right),
// 2 (partly right) or 1 (wrong); the grade 4 of the published model is
// never given. Times are in days; the interval is whole days from 1 to
// 36,500. The published model counts elapsed time in whole calendar days;
// a review on the same day as the previous one takes the short-term form of
// the stability. Nothing here touches the clock, a file or the screen.
#pragma once

#include <array>

namespace vok::fsrs {

inline constexpr int kWeightCount = 19;
using Weights = std::array<double, kWeightCount>;

inline constexpr Weights kWeights = {0.40255, 1.18385, 3.173,  15.69105, 7.1949, 0.5345, 1.4604,
                                     0.0046,  1.54575, 0.1192, 1.01925,  1.9395, 0.11,   0.29605,
                                     2.2698,  0.2315,  2.9898, 0.51655,  0.6621};
inline constexpr double kDesiredRetention = 0.9;
inline constexpr double kMinRetention = 0.70;
inline constexpr double kMaxRetention = 0.97;
inline constexpr double kDecay = -0.5;
inline constexpr double kFactor = 19.0 / 81.0;
inline constexpr double kMinStability = 0.01;
inline constexpr double kMaxStability = 36500;
inline constexpr int kMinInterval = 1;
inline constexpr int kMaxInterval = 36500;

enum Grade : int { kWrong = 1, kPartly = 2, kRight = 3 };

struct MemoryState {
  double stability = 0;
  double difficulty = 0;
};

// The chance of recall after `days` at stability `stability` (> 0).
double retrievability(double days, double stability);

// Whole days until the chance of recall falls to the desired retention
// (held to kMinRetention..kMaxRetention).
int intervalDays(double stability, double desiredRetention = kDesiredRetention);

// The state of a word reviewed for the first time.
MemoryState initialState(Grade g, const Weights& w = kWeights);

// The state after a review `days` after the previous one (0 <= days); a
// review on the same day as the previous one (sameDay) takes the short-term
// form of the stability. A state without stability (never reviewed) gives
// the initial state.
MemoryState review(const MemoryState& s, Grade g, double days, bool sameDay,
                   const Weights& w = kWeights);

// The same with whole calendar days as the published model counts them:
// 0 is the same day.
MemoryState reviewAfterDays(const MemoryState& s, Grade g, long elapsedDays,
                            const Weights& w = kWeights);

}  // namespace vok::fsrs
