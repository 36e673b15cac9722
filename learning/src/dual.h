// Forward-mode dual numbers: a value with its N partial derivatives carried
// along through + - * /, exp, log, pow and sqrt, so that the model formulas
// (fsrs_model.h) give exact gradients by the weights in one pass. Comparisons
// look at the value alone.
#pragma once

#include <array>
#include <cmath>

namespace vok::fsrs {

template <int N>
struct Dual {
  double v = 0;
  std::array<double, N> d{};

  Dual() = default;
  Dual(double value) : v(value) {}  // NOLINT(google-explicit-constructor): a constant
  static Dual variable(double value, int i) {
    Dual x(value);
    x.d[static_cast<std::size_t>(i)] = 1;
    return x;
  }
};

// A value with derivatives a·x.d + b·y.d.
template <int N>
Dual<N> combine(double v, double a, const Dual<N>& x, double b, const Dual<N>& y) {
  Dual<N> r(v);
  for (std::size_t i = 0; i < N; ++i) {
    r.d[i] = a * x.d[i] + b * y.d[i];
  }
  return r;
}

template <int N>
Dual<N> scaled(double v, double a, const Dual<N>& x) {
  Dual<N> r(v);
  for (std::size_t i = 0; i < N; ++i) {
    r.d[i] = a * x.d[i];
  }
  return r;
}

template <int N>
Dual<N> operator+(const Dual<N>& x, const Dual<N>& y) {
  return combine(x.v + y.v, 1.0, x, 1.0, y);
}
template <int N>
Dual<N> operator-(const Dual<N>& x, const Dual<N>& y) {
  return combine(x.v - y.v, 1.0, x, -1.0, y);
}
template <int N>
Dual<N> operator*(const Dual<N>& x, const Dual<N>& y) {
  return combine(x.v * y.v, y.v, x, x.v, y);
}
template <int N>
Dual<N> operator/(const Dual<N>& x, const Dual<N>& y) {
  const double q = x.v / y.v;
  return combine(q, 1 / y.v, x, -q / y.v, y);
}
template <int N>
Dual<N> operator-(const Dual<N>& x) {
  return scaled(-x.v, -1.0, x);
}

template <int N>
Dual<N> operator+(const Dual<N>& x, double c) {
  Dual<N> r = x;
  r.v += c;
  return r;
}
template <int N>
Dual<N> operator+(double c, const Dual<N>& x) {
  return x + c;
}
template <int N>
Dual<N> operator-(const Dual<N>& x, double c) {
  return x + -c;
}
template <int N>
Dual<N> operator-(double c, const Dual<N>& x) {
  return scaled(c - x.v, -1.0, x);
}
template <int N>
Dual<N> operator*(const Dual<N>& x, double c) {
  return scaled(x.v * c, c, x);
}
template <int N>
Dual<N> operator*(double c, const Dual<N>& x) {
  return x * c;
}
template <int N>
Dual<N> operator/(const Dual<N>& x, double c) {
  return x * (1 / c);
}
template <int N>
Dual<N> operator/(double c, const Dual<N>& x) {
  const double q = c / x.v;
  return scaled(q, -q / x.v, x);
}

template <int N>
bool operator<(const Dual<N>& x, const Dual<N>& y) {
  return x.v < y.v;
}
template <int N>
bool operator<(const Dual<N>& x, double c) {
  return x.v < c;
}
template <int N>
bool operator>(const Dual<N>& x, double c) {
  return x.v > c;
}

template <int N>
Dual<N> exp(const Dual<N>& x) {
  const double e = std::exp(x.v);
  return scaled(e, e, x);
}
template <int N>
Dual<N> log(const Dual<N>& x) {
  return scaled(std::log(x.v), 1 / x.v, x);
}
template <int N>
Dual<N> sqrt(const Dual<N>& x) {
  const double s = std::sqrt(x.v);
  return scaled(s, 0.5 / s, x);
}
// x^y for x > 0: d(x^y) = x^y (y' ln x + y x' / x).
template <int N>
Dual<N> pow(const Dual<N>& x, const Dual<N>& y) {
  const double p = std::pow(x.v, y.v);
  return combine(p, p * y.v / x.v, x, p * std::log(x.v), y);
}

}  // namespace vok::fsrs
