// The optimizer on plain text, for the comparison with the reference
// optimizer (optimizer_reference.sh).
//   fit_histories simulate WORDS SEED   prints a simulated learner's log
//   fit_histories fit                   fits the log on standard input
//   fit_histories evaluate W0 .. W18    the figures of those weights on it
// A log is one history a line: "GRADE,ELAPSED" per review, blank-separated
// (ELAPSED 0 for the first). fit prints the figures before and after and
// the fitted weights; evaluate prints its figures.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "learning/optimizer.h"
#include "learning/simulated_learner.h"

namespace {

using namespace vok::fsrs;

std::vector<History> readLog() {
  std::vector<History> log;
  std::string line;
  while (std::getline(std::cin, line)) {
    History h;
    std::istringstream in(line);
    std::string review;
    long day = 0;
    while (in >> review) {
      int grade = 0;
      long elapsed = 0;
      if (std::sscanf(review.c_str(), "%d,%ld", &grade, &elapsed) != 2) {
        continue;
      }
      day += elapsed;
      h.reviews.push_back({day, elapsed, static_cast<Grade>(grade)});
    }
    log.push_back(h);
  }
  return log;
}

void printFigures(const char* name, const Figures& f) {
  std::printf("\"%s\": {\"logLoss\": %.8f, \"rmseBins\": %.8f, \"items\": %ld}", name, f.logLoss,
              f.rmseBins, f.items);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "simulate" && argc == 4) {
    Weights truth = kWeights;
    truth[2] = 6.5;
    truth[4] = 6.2;
    truth[8] = 1.95;
    truth[10] = 1.3;
    truth[11] = 1.3;
    truth[15] = 0.4;
    for (const History& h : simulation::simulate(
             {.truth = truth, .words = std::atoi(argv[2]), .seed = unsigned(std::atoi(argv[3]))})) {
      for (const Review& r : h.reviews) {
        std::printf("%d,%ld ", int(r.grade), r.elapsedDays);
      }
      std::printf("\n");
    }
    return 0;
  }
  if (mode == "fit") {
    OptimizeResult r = optimize(readLog(), kWeights);
    std::printf("{");
    printFigures("before", r.before);
    std::printf(", ");
    printFigures("after", r.after);
    std::printf(", \"kept\": %s, \"weights\": [", r.keptFitted ? "true" : "false");
    for (std::size_t i = 0; i < r.fitted.size(); ++i) {
      std::printf("%s%.8f", i ? ", " : "", r.fitted[i]);
    }
    std::printf("]}\n");
    return 0;
  }
  if (mode == "evaluate" && argc == 2 + kWeightCount) {
    Weights w{};
    for (int i = 0; i < kWeightCount; ++i) {
      w[static_cast<std::size_t>(i)] = std::atof(argv[2 + i]);
    }
    std::printf("{");
    printFigures("figures", evaluate(readLog(), w));
    std::printf("}\n");
    return 0;
  }
  std::fprintf(stderr, "fit_histories simulate WORDS SEED | fit | evaluate W0 .. W18\n");
  return 2;
}
