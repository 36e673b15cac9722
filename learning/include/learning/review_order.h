// The choice of words for the question order 4, "due words first": every
// word whose due date is today or earlier, lowest chance of recall first
// (ties in selection order), then at most kNewPerRun words never asked
// before, in selection order (by unit and number).
#pragma once

#include <optional>
#include <vector>

#include "learning/memory_states.h"

namespace vok::learning {

inline constexpr long kNewPerRun = 10;

// `states[i]` is the state of selection position i + 1 (nullptr: never
// asked). The result holds positions from 1, each at most once.
std::vector<long> reviewPlan(const std::vector<const WordState*>& states, const Moment& now);
// The same for the words in any order: `states[i]` is the state of the
// word at `positions[i]` (each position once). Read in the order the
// states lie in memory, a large selection costs no jumps through it.
std::vector<long> reviewPlan(const std::vector<const WordState*>& states,
                             const std::vector<long>& positions, const Moment& now);

// The words of an exam sheet, at most `count` positions from 1: the due
// words, lowest chance of recall first; then the other words asked before,
// the weakest first; then words never asked, in selection order.
std::vector<long> examChoice(const std::vector<const WordState*>& states, const Moment& now,
                             std::size_t count);

// The earliest due day among the states, none when no word has one.
std::optional<long> nextDueDay(const std::vector<const WordState*>& states);

}  // namespace vok::learning
