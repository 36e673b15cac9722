// The learner's own scheduler weights: LERNGEW.DBF among the learning files,
// one record for every fitted set that was kept, the newest last. The
// scheduler uses the newest; without the file it uses the defaults.
//
// Fields: DATUM, ZEIT (when the set was fitted), W0 .. W18 (N 12,8),
// ANZAHL (training items), LOSSALT, LOSSNEU, RMSEALT, RMSENEU (N 9,6: the
// log loss and RMSE over bins of the previous and of this set on the log).
// Every append is one commit of the table store, under its exclusive lock.
#pragma once

#include <optional>
#include <string>

#include "learning/moment.h"
#include "learning/scheduler.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kWeightsTable = "LERNGEW.DBF";

struct StoredWeights {
  Moment when;
  fsrs::Weights weights = fsrs::kWeights;
  long items = 0;
  double logLossBefore = 0, logLossAfter = 0;
  double rmseBefore = 0, rmseAfter = 0;
};

store::Structure weightsStructure();

// Appends a set in `dir` ("" or ".": the current directory), creating the file.
store::Status storeWeights(Files& files, const std::string& dir, const store::TableOptions& options,
                           const StoredWeights& set);

// The newest set; nullopt when none is stored. A record whose weights lie
// outside the optimizer's bounds is damage (kDamaged). Reads only.
store::Result<std::optional<StoredWeights>> readWeights(Files& files, const std::string& dir,
                                                        const store::TableOptions& options);

// The weights for the scheduler: the newest stored set, else (none stored,
// or the file unreadable) the defaults. A damaged file is found, kept as a
// backup and said so by the rescue of the learning files (rescue.h) that
// starts every training run.
fsrs::Weights weightsInUse(Files& files, const std::string& dir,
                           const store::TableOptions& options);

}  // namespace vok::learning
