// Sound: the loudspeaker as the program sees it.
//
// tone() sounds a frequency for a number of clock ticks of 1/18.2 second;
// play() plays a block of 16-bit mono PCM and returns when it has been
// played. Where no sound device can be opened both are silent and return at
// once. The test build captures what was asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vok {

inline constexpr double kTicksPerSecond = 18.2;

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void tone(double hertz, double ticks) = 0;
  virtual void play(std::span<const int16_t> samples, int rate) = 0;
  // True when a sound device is open and sound is really heard.
  virtual bool audible() = 0;
};

// Records every request; plays nothing.
class CapturedSound : public Sound {
 public:
  struct Tone {
    double hertz;
    double ticks;
  };
  void tone(double hertz, double ticks) override { tones.push_back({hertz, ticks}); }
  void play(std::span<const int16_t> samples, int rate) override {
    pcm.insert(pcm.end(), samples.begin(), samples.end());
    pcmRate = rate;
  }
  bool audible() override { return heard; }

  bool heard = false;  // a test of a machine with a sound device sets it
  std::vector<Tone> tones;
  std::vector<int16_t> pcm;
  int pcmRate = 0;
};

}  // namespace vok
