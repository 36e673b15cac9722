/*
 * Runs the weights fit for the command line and turns its outcome into printed lines and an exit
 * code. The fit calls back with its progress, and that one callback both redraws the bar and
 * reports whether Ctrl-C was pressed. The signal handler and the callback share only a flag. The
 * bar is gone before the report is printed, while the signal handler stays installed until the
 * function returns.
 */
#include "optimize.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "learning/moment.h"
#include "learning/weights_fit.h"
#include "learning_dir.h"
#include "message.h"
#include "platform/cp437.h"
#include "vocabulary/opening.h"

namespace vok::dbtool {
namespace {

using namespace vok::literals;

// A type that a signal handler may write while normal code reads it; volatile makes each check
// read it afresh.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

// Ctrl-C sets a flag for the fit to see while this lives.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    // Cleared before the handler is installed, so an earlier interrupt can't cancel this run.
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

// The bar on standard error, redrawn when its percentage changes.
class ProgressBar {
 public:
  ProgressBar() : shown_(isatty(STDERR_FILENO) == 1) {}
  void show(double share) {
    // The share must lie between 0 and 1, or a fill count below would turn negative. 0.42 gives 42
    // percent and 42 * 40 / 100 = 16 filled cells.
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
      // The bar takes at most 66 columns, at 100 %, so 70 blanks wipe it whole.
      std::fputs(("\r" + std::string(70, ' ') + "\r").c_str(), stderr);
      std::fflush(stderr);
    }
  }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

 private:
  bool shown_;
  // -1 means nothing drawn yet, so even 0 % counts as a change.
  int percent_ = -1;
};

}  // namespace

int runOptimize(Files& files, Clock& clock) {
  constexpr int kOk = 0, kBad = 1;
  if (!vocabulary::vocabularyExists(files)) {
    std::fprintf(stderr, "%s\n",
                 Message("Die Datenbank VOKTARIS.DBF gibt es in diesem Verzeichnis nicht."_cp)
                     .utf8()
                     .c_str());
    return kBad;
  }
  InterruptCatcher catcher;  // from here on Ctrl-C leaves the weights as they are
  learning::WeightsFit fit;
  {
    // The inner block ends the bar's life here, which clears its line before the report appears.
    ProgressBar bar;
    fit = learning::fitWeights(files, learningDirOfTool(files, learning::PlaceUse::kWrite), {},
                               learning::nowOf(clock), [&](double share) {
                                 bar.show(share);
                                 return interrupted == 0;
                               });
  }
  // The outcome on standard output; a failure, a damaged weights file and a
  // cancel on standard error.
  const bool failed = !fit.status || fit.result.cancelled;
  // Collected so that a single write, checked below, covers all regular output.
  std::string out;
  for (const Text& line : learning::fitReport(fit)) {
    const bool aside = failed || (!fit.warning.empty() && line == fit.warning);
    std::string text = Message(line).utf8() + "\n";
    if (aside) {
      std::fputs(text.c_str(), stderr);
    } else {
      out += text;
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
    return kBad;
  }
  return failed ? kBad : kOk;
}

}  // namespace vok::dbtool
