#include "optimize.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "learning/moment.h"
#include "learning/optimizer.h"
#include "learning/review_histories.h"
#include "learning/review_log.h"
#include "learning/weights_file.h"
#include "message.h"
#include "platform/cp437.h"
#include "vocabulary/opening.h"

namespace vok::dbtool {
namespace {

using namespace vok::literals;

// The learning files lie beside the vocabulary, in the current directory.
const std::string kLearningDir;

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

// Ctrl-C sets a flag for the fit to see while this lives.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previous_);
  }
  ~InterruptCatcher() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction previous_ {};
};

void say(const Message& m) { std::fprintf(stderr, "%s\n", m.utf8().c_str()); }

// A figure with a decimal comma.
std::string figure(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", x);
  std::string s = buf;
  for (char& c : s) {
    c = c == '.' ? ',' : c;
  }
  return s;
}

std::string row(const char* label, const fsrs::Figures& f) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "  %-12s %9s %15s", label, figure(f.logLoss).c_str(),
                figure(f.rmseBins).c_str());
  return buf;
}

// The bar on standard error, redrawn when its percentage changes.
class ProgressBar {
 public:
  ProgressBar() : shown_(isatty(STDERR_FILENO) == 1) {}
  void show(double share) {
    int percent = static_cast<int>(std::lround(share * 100));
    if (!shown_ || percent == percent_) {
      return;
    }
    percent_ = percent;
    constexpr int kWidth = 40;
    int filled = percent * kWidth / 100;
    std::string bar = "\rGewichte anpassen [" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                      std::to_string(percent) + " %";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
  }
  ~ProgressBar() {
    if (shown_ && percent_ >= 0) {
      std::fputs(("\r" + std::string(70, ' ') + "\r").c_str(), stderr);
      std::fflush(stderr);
    }
  }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

 private:
  bool shown_;
  int percent_ = -1;
};

bool print(const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
}

}  // namespace

int runOptimize(Files& files, Clock& clock) {
  constexpr int kOk = 0, kBad = 1;
  if (!vocabulary::vocabularyExists(files)) {
    say(Message("Die Datenbank VOKTARIS.DBF gibt es in diesem Verzeichnis nicht."_cp));
    return kBad;
  }
  InterruptCatcher catcher;  // from here on Ctrl-C leaves the weights as they are
  store::TableOptions reading;
  reading.readOnly = true;
  auto records = learning::readReviews(files, kLearningDir, reading);
  if (!records) {
    say(Message(TextView::ofBytes(learning::kReviewLog))
        << ": "_cp << records.status().message() << " Nichts angepasst."_cp);
    return kBad;
  }
  auto stored = learning::readWeights(files, kLearningDir, reading);
  if (!stored) {
    say(Message(TextView::ofBytes(learning::kWeightsTable))
        << ": "_cp << stored.status().message() << " Bisher galten die Standardgewichte."_cp);
  }
  const fsrs::Weights current = stored && *stored ? (*stored)->weights : fsrs::kWeights;
  const std::vector<fsrs::History> histories = learning::reviewHistories(*records);

  fsrs::OptimizeResult r;
  {
    ProgressBar bar;
    fsrs::OptimizeOptions options;
    options.progress = [&](double share) {
      bar.show(share);
      return interrupted == 0;
    };
    r = fsrs::optimize(histories, current, options);
  }
  if (r.cancelled) {
    say(Message("Abgebrochen: die bisherigen Gewichte bleiben."_cp));
    return kBad;
  }
  Message about;
  about << "Vorhersagbare Wiederholungen: "_cp << r.before.items << " ("_cp
        << static_cast<long>(histories.size()) << " Vokabeln je Richtung)."_cp;
  std::string out = about.utf8() + "\n";
  if (r.kind == fsrs::FitKind::kTooFew) {
    out += Message("Zu wenige zum Anpassen (mindestens 8): die bisherigen Gewichte bleiben."_cp)
               .utf8() +
           "\n";
    return print(out) ? kOk : kBad;
  }
  if (r.kind == fsrs::FitKind::kPretrained) {
    out += Message("Weniger als 64: nur die vier Anfangsstabilitäten werden angepasst."_cp).utf8() +
           "\n";
  }
  out += Message("                   Log-Loss   RMSE (Klassen)"_cp).utf8() + "\n";
  out += row("bisher", r.before) + "\n";
  out += row("angepasst", r.after) + "\n";
  if (r.keptFitted) {
    learning::StoredWeights set;
    set.when = learning::nowOf(clock);
    set.weights = r.weights;
    set.items = r.before.items;
    set.logLossBefore = r.before.logLoss;
    set.logLossAfter = r.after.logLoss;
    set.rmseBefore = r.before.rmseBins;
    set.rmseAfter = r.after.rmseBins;
    if (store::Status st = learning::storeWeights(files, kLearningDir, {}, set); !st) {
      print(out);
      say(Message(TextView::ofBytes(learning::kWeightsTable))
          << ": "_cp << st.message() << " Die bisherigen Gewichte bleiben."_cp);
      return kBad;
    }
    out += Message("Die angepassten Gewichte gelten ab jetzt."_cp).utf8() + "\n";
  } else {
    out +=
        Message(
            "Die bisherigen Gewichte bleiben: die angepassten sagen die Antworten nicht besser voraus."_cp)
            .utf8() +
        "\n";
  }
  return print(out) ? kOk : kBad;
}

}  // namespace vok::dbtool
