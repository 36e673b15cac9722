// Test helpers: play one-bit streams on a speaker port the way the speech
// engine's playback routine does, and read frequencies off PCM.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/speaker.h"
#include "sound/timing.h"
#include "speech/playback.h"

namespace vok::test {

// One sample block at resolution 1, played by the speech engine's own
// playback routine; silent blocks only read the port.
inline void playBlock(SpeakerPort& port, std::span<const uint8_t> block, unsigned delay,
                      bool audible = true) {
  std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
  speech::V_0009A(port, bytes, delay, 1, audible ? 1 : 0);
}

// A square wave on the drive line: `half` steps up, `half` steps down.
inline void playSquare(SpeakerPort& port, int half, unsigned delay, int periods) {
  for (int p = 0; p < periods; ++p) {
    for (int level : {0x02, 0x00}) {
      port.write61(static_cast<uint8_t>(0x4C | level));
      for (int s = 0; s < half; ++s) {
        port.busyWait(delay);
      }
    }
  }
}

// Frequency from the upward zero crossings of pcm[from, to).
inline double frequencyOf(const std::vector<int16_t>& pcm, int rate, std::size_t from,
                          std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to && i < pcm.size(); ++i) {
    if (pcm[i - 1] < 0 && pcm[i] >= 0) {
      double t = (i - 1) + static_cast<double>(-pcm[i - 1]) / (pcm[i] - pcm[i - 1]);
      if (first < 0) {
        first = t;
      }
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) {
    return 0;
  }
  return (crossings - 1) * rate / (last - first);
}

}  // namespace vok::test
