/*
 * Fits the scheduler's weights to the learner's own review log and words the outcome for the
 * screen. fitWeights reads the log and the weights in force, lets the optimizer work on the
 * histories and stores the new set only if the optimizer kept it. What happened is collected in a
 * WeightsFit, which fitReport turns into lines without touching any file.
 */
#include "learning/weights_fit.h"

#include <cstdio>

#include "learning/rescue.h"
#include "learning/review_histories.h"
#include "learning/review_log.h"
#include "learning/weights_file.h"
#include "platform/cp437.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

// A figure with a decimal comma.
std::string figure(double x) {
  char buf[32];
  // Rounded to four places: 0.34567 comes out as 0,3457.
  std::snprintf(buf, sizeof buf, "%.4f", x);
  std::string s = buf;
  for (char& c : s) {
    c = c == '.' ? ',' : c;
  }
  return s;
}

// The widths line up with the heading in fitReport: the first figure ends in column 24 under
// Log-Loss, the second in column 40 under RMSE.
Text row(const char* label, const fsrs::Figures& f) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "  %-12s %9s %15s", label, figure(f.logLoss).c_str(),
                figure(f.rmseBins).c_str());
  return Text::ofBytes(buf);
}

Text about(const char* file, const store::Status& st) {
  return TextView::ofBytes(file) + ": "_cp + st.message();
}

}  // namespace

// An unreadable log ends the fit with an error, while unreadable weights only leave a warning,
// since the fit can start from the built-in ones.
WeightsFit fitWeights(Files& files, const std::string& dir, const store::TableOptions& options,
                      const Moment& now, const std::function<bool(double)>& progress) {
  WeightsFit fit;
  // Only the reads use this copy; rescuing and storing below need the caller's own options.
  store::TableOptions reading = options;
  reading.readOnly = true;
  auto records = readReviews(files, dir, reading);
  if (!records) {
    fit.status = store::Status::error(records.status().code(), about(kReviewLog, records.status()));
    return fit;
  }
  auto stored = readWeights(files, dir, reading);
  if (!stored) {
    fit.warning = about(kWeightsTable, stored.status()) + " Bisher galten die Standardgewichte."_cp;
  }
  const store::Code readAs = stored ? store::Code::kOk : stored.status().code();
  // These codes mean that the file's content is unusable. After any other read error the file is
  // left in place and storing is still tried.
  const bool damaged = readAs == store::Code::kDamaged || readAs == store::Code::kNotATable ||
                       readAs == store::Code::kForeign;
  const fsrs::Weights current = stored && *stored ? (*stored)->weights : fsrs::kWeights;
  const std::vector<fsrs::History> histories = reviewHistories(*records);
  fit.histories = static_cast<long>(histories.size());
  fsrs::OptimizeOptions o;
  o.progress = progress;
  fit.result = fsrs::optimize(histories, current, o);
  // Nothing has been written up to here, so a cancelled or rejected fit leaves the weights file as
  // it was, even a damaged one.
  if (fit.result.cancelled || !fit.result.keptFitted) {
    return fit;
  }
  StoredWeights set;
  set.when = now;
  set.weights = fit.result.weights;
  set.items = fit.result.before.items;
  set.logLossBefore = fit.result.before.logLoss;
  set.logLossAfter = fit.result.after.logLoss;
  set.rmseBefore = fit.result.before.rmseBins;
  set.rmseAfter = fit.result.after.rmseBins;
  if (damaged) {
    // The new set cannot go into the damaged file: it is kept aside first,
    // as at the start of a run.
    auto rescued = rescueLearningFiles(files, dir, options, kWeightsTable);
    // Without a backup the damaged file is not touched further and the new set is given up.
    if (!rescued) {
      fit.status =
          store::Status::error(rescued.status().code(), about(kWeightsTable, rescued.status()) +
                                                            " Die bisherigen Gewichte bleiben."_cp);
      return fit;
    }
    for (const Rescue& r : *rescued) {
      // Replaces the warning from reading, as the name of the backup now matters more; if nothing
      // was rescued, the earlier warning stays.
      fit.warning = "LERNGEW.DBF war beschädigt und bleibt als "_cp + TextView::ofBytes(r.backup) +
                    " erhalten."_cp;
    }
  }
  if (store::Status st = storeWeights(files, dir, options, set); !st) {
    fit.status = store::Status::error(
        st.code(), about(kWeightsTable, st) + " Die bisherigen Gewichte bleiben."_cp);
    return fit;
  }
  // Set only after the write succeeded; fitReport relies on it to say which weights apply.
  fit.stored = true;
  return fit;
}

// The order of the checks matters: the warning is shown even when an error follows, and the
// optimizer's result is looked at only once the status is good, as it is not filled in after an
// unreadable log.
std::vector<Text> fitReport(const WeightsFit& fit) {
  std::vector<Text> lines;
  if (!fit.warning.empty()) {
    lines.push_back(fit.warning);
  }
  if (!fit.status) {
    lines.push_back(fit.status.message());
    return lines;
  }
  const fsrs::OptimizeResult& r = fit.result;
  if (r.cancelled) {
    lines.emplace_back("Abgebrochen: die bisherigen Gewichte bleiben."_cp);
    return lines;
  }
  lines.push_back("Vorhersagbare Wiederholungen: "_cp + Text::number(r.before.items) + " ("_cp +
                  Text::number(fit.histories) + " Vokabeln je Richtung)."_cp);
  if (r.kind == fsrs::FitKind::kTooFew) {
    lines.emplace_back("Zu wenige zum Anpassen (mindestens 8):"_cp);
    lines.emplace_back("die bisherigen Gewichte bleiben."_cp);
    return lines;
  }
  // Unlike the case of too few reviews, this one goes on to the comparison below.
  if (r.kind == fsrs::FitKind::kPretrained) {
    lines.emplace_back("Weniger als 64: nur die vier Anfangsstabilitäten angepasst."_cp);
  }
  lines.emplace_back(""_cp);
  lines.emplace_back("                Log-Loss  RMSE (Klassen)"_cp);
  lines.push_back(row("bisher", r.before));
  lines.push_back(row("angepasst", r.after));
  lines.emplace_back(""_cp);
  // Errors and cancelling have returned above, so a set not stored here is one the optimizer did
  // not keep.
  if (fit.stored) {
    lines.emplace_back("Die angepassten Gewichte gelten ab jetzt."_cp);
  } else {
    lines.emplace_back("Die bisherigen Gewichte bleiben: die angepassten sagen die"_cp);
    lines.emplace_back("Antworten nicht besser voraus."_cp);
  }
  return lines;
}

}  // namespace vok::learning
