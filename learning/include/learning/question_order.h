// The question order of a training run, all in one place: which position
// of the selection comes next, by the question order setting, and for the
// order 4 ("due words first") the plan made beforehand from the words'
// memory states; also the choice of the words for an exam sheet.
//
// QuestionOrder asks the positions 1..n of its selection:
//   1  random, every position exactly once, then the run ends;
//   2  random with repetitions, never ending; above 3 positions never the
//      same position twice in a row (should the random numbers give the
//      same position 1000 times in a row, the next position is taken);
//   4  due words first: the positions of a plan (reviewPlan below), each
//      once, then every position given to again() once more, then the run
//      ends (made with planned());
//   any other value: 1, 2, ..., n, then the run ends.
// Random numbers come from the platform (0 to 65535); a random position from
// 1 to m is one such number modulo m, plus 1. For m above 65536 two numbers
// are joined, so that every position can be drawn.
//
// Each next() costs at most n / 64 word tests (order 1), never a walk over
// the records.
//
// The plan of order 4: every word whose due date is today or earlier, lowest
// chance of recall first (ties in selection order), then at most kNewPerRun
// words never asked before, in selection order (by unit and number).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "learning/memory_states.h"

namespace vok::learning {

class QuestionOrder {
 public:
  QuestionOrder(int order, long n, std::function<int()> random);
  // Order 4: the positions of `plan` in turn.
  static QuestionOrder planned(std::vector<long> plan);

  // Order 4: `k` (answered wrong) is asked once more at the end of the
  // run; a position comes back only once.
  void again(long k);

  // The next position, or 0 when the run is over.
  long next();
  // The position returned last (0 before the first).
  long previous() const { return previous_; }

 private:
  long draw(long m);
  long nextUnasked();

  int order_;
  long n_;
  std::function<int()> random_;
  long previous_ = 0;
  long asked_ = 0;
  std::vector<uint64_t> marks_;  // order 1: bit p-1 set when position p was asked
  bool planned_ = false;
  std::vector<long> plan_;  // order 4: the positions still to ask come from here
  std::size_t planNext_ = 0;
  std::vector<long> again_;  // order 4: positions already given back
};

// A random position from 1 to m (m >= 1).
long randomPosition(const std::function<int()>& random, long m);

inline constexpr long kNewPerRun = 10;

// The plan of order 4. `states[i]` is the state of selection position i + 1
// (nullptr: never asked). The result holds positions from 1, each at most
// once.
std::vector<long> reviewPlan(const std::vector<const WordState*>& states, const Moment& now);
// The same for the words in any order: `states[i]` is the state of the
// word at `positions[i]` (each position once). Read in the order the
// states lie in memory, a large selection costs no jumps through it.
std::vector<long> reviewPlan(const std::vector<const WordState*>& states,
                             const std::vector<long>& positions, const Moment& now);
// The same from its parts, for a caller that sorts its words into them as
// it reads them: the due words with their chances of recall (dueChance())
// and the positions of the words never asked, each position once.
struct DueWord {
  double chance;
  long position;
};
std::optional<double> dueChance(const WordState& w, const Moment& now);  // none: not due
std::vector<long> reviewPlan(const std::vector<DueWord>& due, std::vector<long> fresh);

// The words of an exam sheet, at most `count` positions from 1: the due
// words, lowest chance of recall first; then the other words asked before,
// the weakest first; then words never asked, in selection order.
std::vector<long> examChoice(const std::vector<const WordState*>& states, const Moment& now,
                             std::size_t count);

// The earliest due day among the states, none when no word has one.
std::optional<long> nextDueDay(const std::vector<const WordState*>& states);

}  // namespace vok::learning
