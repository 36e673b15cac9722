#include "sound/cone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vok {
namespace {

// Second-order sections by the bilinear transform with the corner frequency
// prewarped (the usual audio biquads).
ConeFilter::Biquad lowpass(double hz, double q, double rate) {
  double w = 2 * std::numbers::pi * std::min(hz, 0.45 * rate) / rate;
  double c = std::cos(w);
  double alpha = std::sin(w) / (2 * q);
  double a0 = 1 + alpha;
  return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

ConeFilter::Biquad highpass(double hz, double q, double rate) {
  double w = 2 * std::numbers::pi * std::min(hz, 0.45 * rate) / rate;
  double c = std::cos(w);
  double alpha = std::sin(w) / (2 * q);
  double a0 = 1 + alpha;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Sound pressure to PCM: a drive swinging fully between the two levels gives
// about three quarters of full scale, leaving room for the cone's overshoot.
constexpr double kPcmScale = 0.75 * 32767;

}  // namespace

ConeFilter::ConeFilter(const ConeModel& model, double sampleRate)
    : lp_(lowpass(model.lowpassHz, model.lowpassQ, sampleRate)),
      hp_(highpass(model.highpassHz, model.highpassQ, sampleRate)),
      rate_(sampleRate) {
  settle(-1);
}

void ConeFilter::settle(double drive) {
  // Low-pass passes a constant unchanged, high-pass lets none of it through.
  s_.lp2 = (lp_.b2 - lp_.a2) * drive;
  s_.lp1 = (lp_.b1 - lp_.a1) * drive + s_.lp2;
  s_.hp2 = hp_.b2 * drive;
  s_.hp1 = -hp_.b0 * drive;
}

ConeRenderer::ConeRenderer(const ConeModel& model, int outputRate, double volume)
    : cone_(model, static_cast<double>(outputRate) * kOversample),
      rate_(outputRate),
      gain_(volume * kPcmScale) {}

void ConeRenderer::emit(double pressure) {
  sum_ += pressure;
  if (++summed_ == kOversample) {
    double v = std::clamp(sum_ / kOversample * gain_, -32767.0, 32767.0);
    pcm_.push_back(static_cast<int16_t>(std::lround(v)));
    sum_ = 0;
    summed_ = 0;
  }
}

void ConeRenderer::hold(bool level, double seconds) {
  double left = seconds * cone_.sampleRate();  // in internal samples
  while (left > 0) {
    double room = 1 - fill_;
    if (left < room) {
      fill_ += left;
      highPart_ += level ? left : 0;
      return;
    }
    highPart_ += level ? room : 0;
    left -= room;
    emit(cone_.step(2 * highPart_ - 1));
    fill_ = 0;
    highPart_ = 0;
    double drive = level ? 1.0 : -1.0;
    for (; left >= 1; left -= 1) {
      emit(cone_.step(drive));
    }
  }
}

std::vector<int16_t> ConeRenderer::take() {
  std::vector<int16_t> out;
  out.swap(pcm_);
  return out;
}

}  // namespace vok
