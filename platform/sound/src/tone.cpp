#include "sound/tone.h"

#include <algorithm>

#include "platform/sound.h"

namespace vok {
namespace {
constexpr double kToneVolume = 0.5;
}

std::vector<int16_t> renderTone(double hertz, double ticks, int rate) {
  double seconds = ticks / kTicksPerSecond;
  if (!(seconds > 0)) {
    return {};
  }
  ConeRenderer cone({}, rate, kToneVolume);
  if (!(hertz > 0) || hertz > rate / 2.0) {
    cone.hold(false, seconds);
    return cone.take();
  }
  // The last few milliseconds let the cone come to rest, so that the tone
  // ends without a click and lasts exactly as long as asked.
  double rest = std::min(0.004, seconds / 4);
  double sounding = seconds - rest;
  double half = 0.5 / hertz;
  double done = 0;
  bool level = true;
  while (done < sounding) {
    double d = done + half > sounding ? sounding - done : half;
    cone.hold(level, d);
    done += d;
    level = !level;
  }
  cone.hold(false, rest);
  return cone.take();
}

}  // namespace vok
