// The order in which a training run asks the positions 1..n of its
// selection, by the question order setting:
//   1  random, every position exactly once, then the run ends;
//   2  random with repetitions, never ending; above 3 positions never the
//      same position twice in a row (should the random numbers give the
//      same position 1000 times in a row, the next position is taken);
//   4  due words first: the positions of a plan made beforehand (see
//      learning/review_order.h), each once, then every position given to
//      again() once more, then the run ends (made with planned());
//   any other value: 1, 2, ..., n, then the run ends.
// Random numbers come from the platform (0 to 65535); a random position from
// 1 to m is one such number modulo m, plus 1. For m above 65536 two numbers
// are joined, so that every position can be drawn.
//
// Each next() costs at most n / 64 word tests (order 1), never a walk over
// the records.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vok {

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

}  // namespace vok
