// The loudspeaker cone: from a one-bit drive level to sound.
//
// The cone is a linear filter from the drive (the speaker data line, 0 or 1)
// to the sound pressure: a second-order low-pass (the cone's mass against
// its suspension cannot follow fast changes) followed by a second-order
// high-pass (a small cone radiates no low frequencies and no steady push).
// A drive that stays at one level, whichever, is silence once the cone has
// settled; a drive toggling between 0 and 1 sounds with about full scale at
// middle frequencies.
//
// ConeFilter runs the model at one fixed sample rate. ConeRenderer feeds it
// from drive levels held for given lengths of time and delivers 16-bit PCM
// at the output rate. The sample generator (tools/phonemes) uses the same
// filter, so the samples are chosen for exactly the cone they are played
// through.
#pragma once

#include <cstdint>
#include <vector>

namespace vok {

// PCM rate of everything the sound library produces.
inline constexpr int kOutputRate = 48000;

struct ConeModel {
  double lowpassHz = 5000;
  double lowpassQ = 0.7071;
  double highpassHz = 250;
  double highpassQ = 0.7071;
};

// The cone at a fixed sample rate. The drive is given as -1 (line at 0) to
// +1 (line at 1); a sample that is partly high is the average.
class ConeFilter {
 public:
  struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised, a0 = 1
  };
  struct State {
    double lp1 = 0, lp2 = 0, hp1 = 0, hp2 = 0;  // transposed direct form II
  };

  ConeFilter(const ConeModel& model, double sampleRate);

  // One sample: the drive during it in, the sound pressure out.
  double step(double drive) {
    double l = lp_.b0 * drive + s_.lp1;
    s_.lp1 = lp_.b1 * drive - lp_.a1 * l + s_.lp2;
    s_.lp2 = lp_.b2 * drive - lp_.a2 * l;
    double h = hp_.b0 * l + s_.hp1;
    s_.hp1 = hp_.b1 * l - hp_.a1 * h + s_.hp2;
    s_.hp2 = hp_.b2 * l - hp_.a2 * h;
    return h;
  }
  // The cone at rest under a constant drive (no sound).
  void settle(double drive);

  const State& state() const { return s_; }
  void setState(const State& s) { s_ = s; }
  double sampleRate() const { return rate_; }

 private:
  Biquad lp_, hp_;
  State s_;
  double rate_;
};

// Drive levels held over time in, PCM out. Time is kept exactly across calls
// (a partly filled output sample waits for the next hold), so the amount of
// sound equals the time held, to the sample.
class ConeRenderer {
 public:
  explicit ConeRenderer(const ConeModel& model = {}, int outputRate = kOutputRate,
                        double volume = 1.0);

  // The drive line stays at `level` for `seconds`.
  void hold(bool level, double seconds);
  // PCM completed so far; it is handed over and not kept.
  std::vector<int16_t> take();
  int rate() const { return rate_; }
  // Internal filter steps per output sample.
  static constexpr int kOversample = 4;

 private:
  void emit(double pressure);

  ConeFilter cone_;
  int rate_;
  double gain_;
  double fill_ = 0;      // part of the current internal sample already held
  double highPart_ = 0;  // of that, the time the line was at 1
  double sum_ = 0;       // pressures of the internal samples of this output sample
  int summed_ = 0;
  std::vector<int16_t> pcm_;
};

}  // namespace vok
