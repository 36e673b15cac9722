// A Sound that records into a buffer instead of a device, to be saved as a
// WAV file (voktaris-speak --wav).
//
// Everything played or toned is appended in order at kOutputRate (PCM of
// another rate is converted); nothing is heard, and every call returns at
// once. audible() is false, since no one hears it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace vok {

class WavSound : public Sound {
 public:
  void tone(double hertz, double ticks) override;
  void play(std::span<const int16_t> samples, int rate) override;
  bool audible() override { return false; }

  const std::vector<int16_t>& samples() const { return pcm_; }
  int rate() const;
  double seconds() const;
  std::vector<uint8_t> wavBytes() const;
  // False when the file cannot be written.
  bool save(const std::string& path) const;

 private:
  std::vector<int16_t> pcm_;
};

}  // namespace vok
