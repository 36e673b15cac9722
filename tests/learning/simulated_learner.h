// A simulated learner for the optimizer's tests and benchmark: words are
// scheduled by the default weights, as the trainer does before any fit,
// but recalled with the chance that the learner's own true weights give.
// The learner comes back late or early by a random factor, so the log holds
// a spread of elapsed times. Seeded: the same options give the same log.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "learning/optimizer.h"
#include "learning/scheduler.h"

namespace vok::fsrs::simulation {

struct Learner {
  Weights truth = kWeights;
  int words = 2000;
  int days = 365;         // the log's span; words start over its first half
  int maxReviews = 1000;  // per word, the first included
  unsigned seed = 1;
};

inline std::vector<History> simulate(const Learner& l) {
  std::mt19937_64 rng(l.seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<History> log(static_cast<std::size_t>(l.words));
  for (int k = 0; k < l.words; ++k) {
    History& h = log[static_cast<std::size_t>(k)];
    long day = static_cast<long>(k) * (l.days / 2) / std::max(l.words, 1);
    double roll = u(rng);
    Grade g = roll < 0.3 ? kWrong : roll < 0.4 ? kPartly : kRight;
    MemoryState truth = initialState(g, l.truth);
    MemoryState planned = initialState(g);
    h.reviews.push_back({day, 0, g});
    while (static_cast<int>(h.reviews.size()) < l.maxReviews) {
      long wait = std::lround(intervalDays(planned.stability) * (0.6 + 1.4 * u(rng)));
      wait = std::max(wait, 1L);
      if (day + wait >= l.days) {
        break;
      }
      day += wait;
      bool recalled = u(rng) < retrievability(double(wait), truth.stability);
      g = !recalled ? kWrong : u(rng) < 0.85 ? kRight : kPartly;
      truth = reviewAfterDays(truth, g, wait, l.truth);
      planned = reviewAfterDays(planned, g, wait);
      h.reviews.push_back({day, wait, g});
    }
  }
  return log;
}

}  // namespace vok::fsrs::simulation
