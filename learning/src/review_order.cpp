#include "learning/review_order.h"

#include <algorithm>

namespace vok::learning {

std::vector<long> reviewPlan(const std::vector<const WordState*>& states, const Moment& now) {
  struct Due {
    double r;
    long position;
  };
  std::vector<Due> due;
  std::vector<long> plan;
  for (std::size_t i = 0; i < states.size(); ++i) {
    const WordState* w = states[i];
    if (w != nullptr && w->due <= now.day) {
      double days = std::max(0.0, daysBetween(w->last, now));
      due.push_back({fsrs::retrievability(days, w->memory.stability), static_cast<long>(i) + 1});
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.r < b.r; });
  plan.reserve(due.size() + kNewPerRun);
  for (const Due& d : due) {
    plan.push_back(d.position);
  }
  long added = 0;
  for (std::size_t i = 0; i < states.size() && added < kNewPerRun; ++i) {
    if (states[i] == nullptr) {
      plan.push_back(static_cast<long>(i) + 1);
      ++added;
    }
  }
  return plan;
}

std::optional<long> nextDueDay(const std::vector<const WordState*>& states) {
  std::optional<long> next;
  for (const WordState* w : states) {
    if (w != nullptr && (!next || w->due < *next)) {
      next = w->due;
    }
  }
  return next;
}

}  // namespace vok::learning
