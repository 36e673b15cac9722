// Timing of the emulated loudspeaker: how long a busy-wait lasts, and the
// processor speed figure the start-up turns into the default speech delay.
//
// The phoneme samples are one-bit streams recorded at kRecordingRate steps
// per second. The speech engine plays one step per busy-wait of its delay
// count, so a busy-wait loop iteration is given the length that makes the
// delivered default delay play the samples at exactly that rate:
//   step length = delay x kDelayUnitSeconds,
//   kRecordingRate = 1 / (kDefaultDelay x kDelayUnitSeconds).
// A smaller delay speaks faster and higher, a larger one slower and lower.
#pragma once

namespace vok {

class Clock;

// One sample block: 575 bytes of eight one-bit steps each.
inline constexpr int kBlockBytes = 575;
inline constexpr int kBlockSteps = kBlockBytes * 8;

// The speech delay the samples were recorded for (the engine's own default).
inline constexpr int kDefaultDelay = 20;

// One-bit steps per second of the recorded samples, played at kDefaultDelay.
inline constexpr double kRecordingRate = 38000.0;

// Emulated length of one busy-wait loop iteration.
inline constexpr double kDelayUnitSeconds = 1.0 / (kRecordingRate * kDefaultDelay);

// The start-up divides the processor speed figure by this and rounds.
inline constexpr int kSpeedFigureDivisor = 55;

// The processor speed figure: on the PC a count of loop rounds in a timer
// interval, used to scale the speech delay to the processor. Here the
// busy-wait runs in emulated time, which does not depend on the processor,
// so the figure is the same on every machine: the one that the start-up
// turns into kDefaultDelay (kDefaultDelay x kSpeedFigureDivisor). The clock
// is not consulted; it is taken so that a measuring version can replace this
// one without touching the callers.
int processorSpeedFigure(Clock& clock);

}  // namespace vok
