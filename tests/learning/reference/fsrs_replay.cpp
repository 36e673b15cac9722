// Replays review sequences through the scheduler for the comparison with the
// published reference (fsrs_reference.sh). Standard input: one review a
// line, "RETENTION ELAPSED GRADE", ELAPSED -1 for the first review of a
// word; "RETENTION -2 STABILITY" asks for the interval of a stability alone.
// Standard output: "STABILITY DIFFICULTY INTERVAL" for each line. With 19
// arguments, those are the weights; else the defaults.
#include <cstdio>
#include <cstdlib>

#include "learning/scheduler.h"

int main(int argc, char** argv) {
  using namespace vok::fsrs;
  Weights w = kWeights;
  if (argc == 1 + kWeightCount) {
    for (int i = 0; i < kWeightCount; ++i) {
      w[static_cast<std::size_t>(i)] = std::atof(argv[1 + i]);
    }
  }
  MemoryState s;
  double retention = 0;
  long elapsed = 0;
  double third = 0;
  while (std::scanf("%lf %ld %lf", &retention, &elapsed, &third) == 3) {
    if (elapsed == -2) {
      std::printf("%.10f 0 %d\n", third, intervalDays(third, retention));
      continue;
    }
    auto g = static_cast<Grade>(static_cast<int>(third));
    s = elapsed < 0 ? initialState(g, w) : reviewAfterDays(s, g, elapsed, w);
    std::printf("%.10f %.10f %d\n", s.stability, s.difficulty,
                intervalDays(s.stability, retention));
  }
  return 0;
}
