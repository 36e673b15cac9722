// One fit of the learner's weights from the learning files, as both the
// progress screen and voktaris-db optimize run it: LERNLOG.DBF cut into
// histories (review_histories.h), the weights in use from LERNGEW.DBF (the
// defaults without it), the optimizer, and a kept set appended to
// LERNGEW.DBF. fitReport() says the outcome in lines of code page 437.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "learning/moment.h"
#include "learning/optimizer.h"
#include "platform/files.h"
#include "platform/text.h"
#include "store/table.h"

namespace vok::learning {

struct WeightsFit {
  // Not ok: the log could not be read or a kept set not be written; the
  // weights in use stay, and the message says why.
  store::Status status = store::Status::ok();
  // A LERNGEW.DBF that could not be read (the defaults were taken); empty if none.
  Text warning;
  fsrs::OptimizeResult result;
  long histories = 0;
  bool stored = false;  // the fitted set was appended to LERNGEW.DBF
};

// `progress` as OptimizeOptions::progress: told the share done, false cancels.
WeightsFit fitWeights(Files& files, const std::string& dir, const store::TableOptions& options,
                      const Moment& now, const std::function<bool(double)>& progress);

// The figures before and after and what was kept, one line a row (no line
// longer than 66 characters); the failure alone when there was one.
std::vector<Text> fitReport(const WeightsFit& fit);

}  // namespace vok::learning
