/*
 * Picks which words to ask from their memory states. A review plan puts the due words first, those
 * least likely to be remembered leading, and then a limited number of words never asked; an exam
 * choice ranks the whole selection and takes the best. States come in as pointers, null for a word
 * never asked, and results go out as positions counted from 1. The reviewPlan overloads feed one
 * another: the first numbers the states, the second splits them with dueChance, the third sorts
 * and joins the two groups.
 */
#include <algorithm>
#include <bit>
#include <cstdint>

#include "learning/question_order.h"

namespace vok::learning {

std::vector<long> reviewPlan(const std::vector<const WordState*>& states, const Moment& now) {
  std::vector<long> positions(states.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = static_cast<long>(i) + 1;
  }
  return reviewPlan(states, positions, now);
}

// The two vectors run in parallel, so positions needs at least as many entries as states. A word
// that was asked but is not yet due goes into neither group and is missing from the plan.
std::vector<long> reviewPlan(const std::vector<const WordState*>& states,
                             const std::vector<long>& positions, const Moment& now) {
  std::vector<DueWord> due;
  std::vector<long> fresh;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == nullptr) {
      fresh.push_back(positions[i]);
    } else if (std::optional<double> chance = dueChance(*states[i], now)) {
      due.push_back({*chance, positions[i]});
    }
  }
  return reviewPlan(due, std::move(fresh));
}

std::optional<double> dueChance(const WordState& w, const Moment& now) {
  // A word due on day 100 counts from day 100 on; on day 99 it has no chance to report.
  if (w.due > now.day) {
    return std::nullopt;
  }
  // A last answer dated after now would give negative days; it counts as given just now.
  return fsrs::retrievability(std::max(0.0, daysBetween(w.last, now)), w.memory.stability);
}

std::vector<long> reviewPlan(const std::vector<DueWord>& due, std::vector<long> fresh) {
  // The chances by position, then taken in position order: a stable sort
  // by chance then leaves ties in selection order, and compares the chances
  // alone (cheaper than chance and position when many are alike). A chance
  // is at least 0, so its bits compare as the number does.
  constexpr uint64_t kNotDue = ~uint64_t{0};
  long last = 0;
  for (const DueWord& d : due) {
    last = std::max(last, d.position);
  }
  // The size follows the highest position, not the number of due words. All bits set is a NaN
  // pattern, so no real chance is mistaken for an empty slot.
  std::vector<uint64_t> byPosition(static_cast<std::size_t>(last) + 1, kNotDue);
  for (const DueWord& d : due) {
    byPosition[static_cast<std::size_t>(d.position)] = std::bit_cast<uint64_t>(d.chance);
  }
  struct Due {
    uint64_t chance;
    long position;
  };
  std::vector<Due> sorted;
  sorted.reserve(due.size());
  for (std::size_t p = 1; p < byPosition.size(); ++p) {
    if (byPosition[p] != kNotDue) {
      sorted.push_back({byPosition[p], static_cast<long>(p)});
    }
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Due& a, const Due& b) { return a.chance < b.chance; });
  // Only the lowest positions among the new words are taken, in rising order, whatever order fresh
  // came in.
  const std::size_t newOnes = std::min<std::size_t>(fresh.size(), kNewPerRun);
  std::partial_sort(fresh.begin(), fresh.begin() + static_cast<long>(newOnes), fresh.end());
  std::vector<long> plan;
  plan.reserve(sorted.size() + newOnes);
  for (const Due& d : sorted) {
    plan.push_back(d.position);
  }
  plan.insert(plan.end(), fresh.begin(), fresh.begin() + static_cast<long>(newOnes));
  return plan;
}

// With a count of 2, a never asked word 1, a due word 2 and a word 3 not yet due give 2, 3. A
// count above the selection's size returns every word.
std::vector<long> examChoice(const std::vector<const WordState*>& states, const Moment& now,
                             std::size_t count) {
  struct Candidate {
    int rank;  // 0 due, 1 asked before, 2 never asked
    double chance;
    long position;
  };
  std::vector<Candidate> all;
  all.reserve(states.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    const WordState* w = states[i];
    const long position = static_cast<long>(i) + 1;
    if (w == nullptr) {
      all.push_back({2, 0.0, position});
    } else {
      const double days = std::max(0.0, daysBetween(w->last, now));
      all.push_back(
          {w->due <= now.day ? 0 : 1, fsrs::retrievability(days, w->memory.stability), position});
    }
  }
  const std::size_t n = std::min(count, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<long>(n), all.end(),
                    [](const Candidate& a, const Candidate& b) {
                      if (a.rank != b.rank) {
                        return a.rank < b.rank;
                      }
                      if (a.chance != b.chance) {
                        return a.chance < b.chance;
                      }
                      // Positions differ, so this settles every tie and the unstable partial_sort
                      // still gives a repeatable order.
                      return a.position < b.position;
                    });
  std::vector<long> chosen;
  chosen.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    chosen.push_back(all[i].position);
  }
  return chosen;
}

// Empty when no word was ever asked; the day returned may already have passed.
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
