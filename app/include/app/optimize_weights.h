// The fit of the scheduler's weights from the progress screen (key O): a
// box with a progress bar while LERNLOG.DBF is fitted (learning/weights_fit.h),
// Esc stops it and leaves the weights as they were; then a box with the log
// loss and RMSE over bins of the weights before and after, and which set is
// kept, until a key is pressed. The screen comes back as it was.
#pragma once

#include "app/session.h"
#include "platform/context.h"

namespace vok {

void optimizeWeights(Context& ctx, Session& s);

}  // namespace vok
