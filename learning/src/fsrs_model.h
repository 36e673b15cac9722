// The formulas of FSRS-5, written once for any number type: the scheduler
// computes them in double, the optimizer in dual numbers that carry the
// derivatives by the weights along (dual.h). A number type T needs + - * /
// with double on either side, comparisons with double, and exp, pow and
// sqrt found by argument-dependent lookup or in std. Weights are anything
// indexable by 0..18 that yields T or double.
//
// Order of a review, as the published model has it: the chance of recall
// and both stabilities are taken from the state before the review, the
// difficulty is updated after. A review on the same calendar day as the
// previous one (elapsed 0) takes the short-term stability instead.
#pragma once

#include <cmath>

#include "learning/scheduler.h"

namespace vok::fsrs::model {

template <class T>
struct State {
  T stability;
  T difficulty;
};

template <class T>
T clamped(const T& x, double lo, double hi) {
  if (x < lo) {
    return T(lo);
  }
  if (x > hi) {
    return T(hi);
  }
  return x;
}

template <class T>
T smaller(const T& a, const T& b) {
  return b < a ? b : a;
}

// The chance of recall after `elapsed` days at stability `s`.
template <class T>
T forgettingCurve(const T& elapsed, const T& s) {
  using std::sqrt;
  static_assert(kDecay == -0.5, "the curve below is the square-root form of the decay");
  return 1.0 / sqrt(1.0 + kFactor * elapsed / s);
}

template <class T, class W>
T initialStability(const W& w, int grade) {
  return clamped(T(w[grade - 1]), kMinStability, kMaxStability);
}

// Unclamped: the mean reversion aims at the value for grade 4 as it is.
template <class T, class W>
T initialDifficulty(const W& w, int grade) {
  using std::exp;
  return T(w[4]) - exp(T(w[5]) * double(grade - 1)) + 1.0;
}

// The linear damping shrinks the change as the difficulty nears 10, then the
// mean reversion pulls a little toward the start difficulty of grade 4.
template <class T, class W>
T nextDifficulty(const W& w, const T& d, int grade) {
  T change = T(w[6]) * -double(grade - 3);
  T damped = d + change * (10.0 - d) / 9.0;
  T reverted = T(w[7]) * initialDifficulty<T>(w, 4) + (1.0 - T(w[7])) * damped;
  return clamped(reverted, 1.0, 10.0);
}

template <class T, class W>
T recallStability(const W& w, const T& s, const T& d, const T& r, int grade) {
  using std::exp;
  using std::pow;
  T gain = exp(T(w[8])) * (11.0 - d) * pow(s, -T(w[9])) * (exp(T(w[10]) * (1.0 - r)) - 1.0);
  if (grade == 2) {
    gain = gain * T(w[15]);
  } else if (grade == 4) {
    gain = gain * T(w[16]);
  }
  return s * (1.0 + gain);
}

// After a lapse; never above what a same-day lapse would leave.
template <class T, class W>
T forgetStability(const W& w, const T& s, const T& d, const T& r) {
  using std::exp;
  using std::pow;
  T next =
      T(w[11]) * pow(d, -T(w[12])) * (pow(s + 1.0, T(w[13])) - 1.0) * exp(T(w[14]) * (1.0 - r));
  return smaller(next, s / exp(T(w[17]) * T(w[18])));
}

template <class T, class W>
T shortTermStability(const W& w, const T& s, int grade) {
  using std::exp;
  return s * exp(T(w[17]) * (double(grade - 3) + T(w[18])));
}

template <class T, class W>
State<T> initialState(const W& w, int grade) {
  return {initialStability<T>(w, grade), clamped(initialDifficulty<T>(w, grade), 1.0, 10.0)};
}

// The state after a review `elapsed` days after the previous one (0: the
// same calendar day).
template <class T, class W>
State<T> step(const W& w, const State<T>& before, double elapsed, int grade) {
  T s;
  if (elapsed <= 0) {
    s = shortTermStability(w, before.stability, grade);
  } else {
    T r = forgettingCurve(T(elapsed), before.stability);
    s = grade == 1 ? forgetStability(w, before.stability, before.difficulty, r)
                   : recallStability(w, before.stability, before.difficulty, r, grade);
  }
  return {clamped(s, kMinStability, kMaxStability), nextDifficulty(w, before.difficulty, grade)};
}

}  // namespace vok::fsrs::model
