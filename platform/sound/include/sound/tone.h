// The sound of a tone: what the PC loudspeaker makes of its tone generator.
//
// The tone generator drives the cone with a square wave; the result is that
// square wave through the cone model (cone.h), at a moderate volume so that
// beeps do not drown speech. A frequency of 0 or less is a rest of the same
// length; durations are clock ticks of 1/18.2 second (kTicksPerSecond).
#pragma once

#include <cstdint>
#include <vector>

#include "sound/cone.h"

namespace vok {

std::vector<int16_t> renderTone(double hertz, double ticks, int rate = kOutputRate);

}  // namespace vok
