// Speed of the scheduler's arithmetic: the chance of recall (order 4 takes
// it for every word), a review, and an interval. Prints Google Benchmark
// figures; no assertions.
#include <benchmark/benchmark.h>

#include <vector>

#include "learning/scheduler.h"

namespace {

using namespace vok::fsrs;

void BM_Retrievability(benchmark::State& state) {
  std::vector<double> stabilities(4096);
  for (std::size_t i = 0; i < stabilities.size(); ++i) {
    stabilities[i] = 0.4 + double(i % 500);
  }
  for (auto _ : state) {
    double sum = 0;
    for (double s : stabilities) {
      sum += retrievability(17.5, s);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(stabilities.size()));
}
BENCHMARK(BM_Retrievability);

void BM_ReviewAndInterval(benchmark::State& state) {
  MemoryState s = initialState(kRight);
  int day = 0;
  for (auto _ : state) {
    Grade g = day % 7 == 0 ? kWrong : day % 5 == 0 ? kPartly : kRight;
    s = review(s, g, 1 + day % 30, false);
    day += intervalDays(s.stability);
    if (s.stability > 1000) {
      s = initialState(kRight);
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReviewAndInterval);

}  // namespace

BENCHMARK_MAIN();
