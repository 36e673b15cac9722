// Speed of fitting the weights: 100,000 logged reviews of 5,000 pairs (a
// simulated learner, 20 first-of-day reviews a pair), on one core. Prints
// Google Benchmark figures and the fit's figures; no assertions.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "learning/optimizer.h"
#include "learning/simulated_learner.h"

namespace {

using namespace vok::fsrs;

const std::vector<History>& log100k() {
  static const std::vector<History> log = [] {
    // The learner follows weights that differ from kWeights in two places, so a fit starting from
    // kWeights has a difference to find.
    Weights truth = kWeights;
    truth[8] = 1.9;
    truth[11] = 1.4;
    // The cap of 20 reviews for each of 5,000 words gives the 100,000. The fixed seed keeps the
    // log the same from run to run, so that timings can be compared.
    return simulation::simulate(
        {.truth = truth, .words = 5000, .days = 10000000, .maxReviews = 20, .seed = 42});
  }();
  return log;
}

void BM_OptimizeHundredThousandReviews(benchmark::State& state) {
  const std::vector<History>& log = log100k();
  long reviews = 0;
  for (const History& h : log) {
    reviews += static_cast<long>(h.reviews.size());
  }
  OptimizeResult r;
  for (auto _ : state) {
    // Every pass starts again from kWeights and not from the previous result, so all passes do the
    // same work. The counters below describe the last one.
    r = optimize(log, kWeights);
    benchmark::DoNotOptimize(r);
  }
  state.counters["reviews"] = static_cast<double>(reviews);
  state.counters["items"] = static_cast<double>(r.before.items);
  state.counters["logloss_before"] = r.before.logLoss;
  state.counters["logloss_after"] = r.after.logLoss;
  state.counters["rmse_before"] = r.before.rmseBins;
  state.counters["rmse_after"] = r.after.rmseBins;
}
BENCHMARK(BM_OptimizeHundredThousandReviews)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times a single evaluation of the same log at the starting weights, with no fitting, as a measure
// to set beside the fit.
void BM_EvaluateHundredThousandReviews(benchmark::State& state) {
  const std::vector<History>& log = log100k();
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate(log, kWeights));
  }
}
BENCHMARK(BM_EvaluateHundredThousandReviews)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
