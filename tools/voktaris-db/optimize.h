// voktaris-db optimize: the scheduler's weights fitted to the learner's own
// answers in LERNLOG.DBF (learning/optimizer.h). Prints the log loss and the
// RMSE over bins of the weights used so far and of the fitted ones, and
// which set is kept; a kept set is appended to LERNGEW.DBF. A progress bar
// runs on standard error when it is a terminal; Ctrl-C stops the fit and
// leaves the weights as they were.
#pragma once

#include "platform/clock.h"
#include "platform/files.h"

namespace vok::dbtool {

// The exit code: 0 done (whichever set was kept), 1 a failure or cancelled.
int runOptimize(Files& files, Clock& clock);

}  // namespace vok::dbtool
