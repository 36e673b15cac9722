#include "sound/wav_sound.h"

#include <cmath>

#include "sound/cone.h"
#include "sound/tone.h"
#include "sound/wav.h"

namespace vok {

void WavSound::tone(double hertz, double ticks) {
  std::vector<int16_t> t = renderTone(hertz, ticks, kOutputRate);
  pcm_.insert(pcm_.end(), t.begin(), t.end());
}

void WavSound::play(std::span<const int16_t> samples, int rate) {
  if (rate == kOutputRate || rate <= 0) {
    pcm_.insert(pcm_.end(), samples.begin(), samples.end());
    return;
  }
  // Linear interpolation is enough for the rare foreign rate.
  double step = static_cast<double>(rate) / kOutputRate;
  std::size_t n = static_cast<std::size_t>(std::floor(samples.size() / step));
  for (std::size_t i = 0; i < n; ++i) {
    double pos = i * step;
    std::size_t k = static_cast<std::size_t>(pos);
    double f = pos - k;
    double a = samples[k];
    double b = k + 1 < samples.size() ? samples[k + 1] : a;
    pcm_.push_back(static_cast<int16_t>(std::lround(a + (b - a) * f)));
  }
}

int WavSound::rate() const { return kOutputRate; }

double WavSound::seconds() const { return static_cast<double>(pcm_.size()) / kOutputRate; }

std::vector<uint8_t> WavSound::wavBytes() const { return encodeWav(pcm_, kOutputRate); }

bool WavSound::save(const std::string& path) const { return writeWavFile(path, pcm_, kOutputRate); }

}  // namespace vok
