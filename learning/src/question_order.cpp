/*
 * Hands out question positions from 1 to n, with 0 meaning that none is left. next() follows a
 * given plan, or else the order number: 1 draws at random without repeats, 2 at random with
 * repeats, and other values count upwards. Order 1 keeps its asked positions in a bitmap, while
 * the others rely on previous_.
 */
#include "learning/question_order.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vok::learning {

namespace {
constexpr int kMaxRedraws = 1000;
}  // namespace

// Each call of the generator supplies 16 bits, so a range above 65536 takes two calls. With m 1000
// and a draw of 65535 the result is 536.
long randomPosition(const std::function<int()>& random, long m) {
  if (m <= 0) {
    return 0;
  }
  long r = random() & 0xFFFF;
  if (m > 0x10000) {
    r = (r << 16) | (random() & 0xFFFF);
  }
  return r % m + 1;
}

QuestionOrder::QuestionOrder(int order, long n, std::function<int()> random)
    : order_(order), n_(n < 0 ? 0 : n), random_(std::move(random)) {
  if (order_ == 1) {
    marks_.assign(static_cast<std::size_t>((n_ + 63) / 64), 0);
  }
}

QuestionOrder QuestionOrder::planned(std::vector<long> plan) {
  QuestionOrder q(4, static_cast<long>(plan.size()), [] { return 0; });
  q.planned_ = true;
  q.plan_ = std::move(plan);
  return q;
}

// Works only on a plan, and puts a position at its end at most once, however often it is asked
// for.
void QuestionOrder::again(long k) {
  if (!planned_ || k <= 0 || std::find(again_.begin(), again_.end(), k) != again_.end()) {
    return;
  }
  again_.push_back(k);
  plan_.push_back(k);
}

long QuestionOrder::draw(long m) { return randomPosition(random_, m); }

long QuestionOrder::nextUnasked() {
  long start = draw(n_);
  if (asked_ >= n_) {
    return 0;
  }
  auto unmarkedAbove = [this](long from) -> long {  // first unmarked p >= from, 0 if none
    std::size_t w = static_cast<std::size_t>((from - 1) / 64);
    // Clears the bits below from: for 67 this is word 1 without its bits 0 and 1, positions 65 and
    // 66.
    uint64_t free = ~marks_[w] & (~uint64_t{0} << ((from - 1) % 64));
    while (true) {
      if (free != 0) {
        long p = static_cast<long>(w) * 64 + std::countr_zero(free) + 1;
        // Bits past n_ in the last word are never marked and look free, hence the check.
        return p <= n_ ? p : 0;
      }
      if (++w == marks_.size()) {
        return 0;
      }
      free = ~marks_[w];
    }
  };
  auto unmarkedBelow = [this](long from) -> long {  // last unmarked p <= from, 0 if none
    std::size_t w = static_cast<std::size_t>((from - 1) / 64);
    int bit = static_cast<int>((from - 1) % 64);
    // Bit 63 is handled apart because shifting a 64-bit value by 64 is undefined.
    uint64_t free = ~marks_[w] & (bit == 63 ? ~uint64_t{0} : ((uint64_t{1} << (bit + 1)) - 1));
    while (true) {
      if (free != 0) {
        return static_cast<long>(w) * 64 + (63 - std::countl_zero(free)) + 1;
      }
      if (w == 0) {
        return 0;
      }
      free = ~marks_[--w];
    }
  };
  long p = unmarkedAbove(start);
  if (p == 0 && start > 1) {
    p = unmarkedBelow(start - 1);
  }
  if (p == 0) {
    return 0;
  }
  marks_[static_cast<std::size_t>((p - 1) / 64)] |= uint64_t{1} << ((p - 1) % 64);
  ++asked_;
  return p;
}

long QuestionOrder::next() {
  if (planned_) {
    long k = planNext_ < plan_.size() ? plan_[planNext_++] : 0;
    if (k != 0) {
      previous_ = k;
    }
    return k;
  }
  if (n_ == 0) {
    return 0;
  }
  long k = 0;
  switch (order_) {
    case 1:
      k = nextUnasked();
      break;
    case 2:
      k = draw(n_);
      // A generator that keeps giving the same number must not hang the run:
      // after many equal draws the next position is taken.
      for (int again = 0; n_ > 3 && k == previous_; ++again) {
        k = again < kMaxRedraws ? draw(n_) : previous_ % n_ + 1;
      }
      break;
    default:
      // previous_ stays at n_ after the end, so further calls keep returning 0.
      k = previous_ < n_ ? previous_ + 1 : 0;
      break;
  }
  if (k != 0) {
    previous_ = k;
  }
  return k;
}

}  // namespace vok::learning
