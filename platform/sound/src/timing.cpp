#include "sound/timing.h"

namespace vok {

int processorSpeedFigure(Clock& /*clock*/) { return kDefaultDelay * kSpeedFigureDivisor; }

}  // namespace vok
