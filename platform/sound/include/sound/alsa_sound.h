// Sound on the sound card, through ALSA's "default" device (which reaches
// PipeWire or PulseAudio where they run).
//
// The device is opened on first use. play() and tone() return when the sound
// has been played (to within a few milliseconds, so that consecutive calls
// join without a gap). Where no device can be opened (a server, CI) every
// call is silent and returns at once, nothing is printed (ALSA's own error
// messages are swallowed), and later calls do not try again.
#pragma once

#include <memory>
#include <span>

#include "platform/sound.h"

namespace vok {

class AlsaSound : public Sound {
 public:
  AlsaSound();
  ~AlsaSound() override;
  AlsaSound(const AlsaSound&) = delete;
  AlsaSound& operator=(const AlsaSound&) = delete;

  void tone(double hertz, double ticks) override;
  void play(std::span<const int16_t> samples, int rate) override;
  // Opens the device if that has not been tried yet.
  bool audible() override;

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace vok
