#include "store/field_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/cp437.h"

namespace vok::store {
namespace {

using namespace vok::literals;

std::string describe(const FieldDesc& f) {
  std::string out = f.name;
  out += " (";
  out += f.type;
  out += ' ';
  out += std::to_string(f.length);
  if (f.type == kNumber) {
    out += ',';
    out += std::to_string(f.decimals);
  }
  out += ')';
  return out;
}

Status mismatch(const FieldDesc& f) {
  return Status::error(Code::kBadValue, "Falscher Datentyp für das Feld "_cp +
                                            TextView::ofBytes(describe(f)) + "."_cp);
}

bool allBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool validDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) {
    return false;
  }
  if (m != 2 || d != 29) {
    return true;
  }
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A whole number as "%*.*f" writes it (its digits, a point and `decimals`
// zeros, right-aligned), without the cost of printf: the numbers of an
// import are whole. false for any other number, and for one that does not
// fit, which the general way then refuses with its message.
bool encodeWholeNumber(const FieldDesc& f, double d, char* out) {
  if (!(std::fabs(d) < 1e15) || d != std::trunc(d) || f.decimals < 0) {
    return false;
  }
  const bool negative = d < 0;  // -0 is written as 0
  auto n = static_cast<uint64_t>(negative ? -d : d);
  char digits[16];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  const int used = (negative ? 1 : 0) + k + (f.decimals > 0 ? f.decimals + 1 : 0);
  if (used > f.length) {
    return false;
  }
  char* p = out + f.length;
  for (int i = 0; i < f.decimals; ++i) {
    *--p = '0';
  }
  if (f.decimals > 0) {
    *--p = '.';
  }
  for (int i = 0; i < k; ++i) {
    *--p = digits[i];
  }
  if (negative) {
    *--p = '-';
  }
  std::memset(out, ' ', static_cast<std::size_t>(p - out));
  return true;
}

}  // namespace

std::optional<Date> parseDate(std::string_view b) {
  if (b.size() < 8) {
    return std::nullopt;
  }
  int v[8];
  for (int k = 0; k < 8; ++k) {
    v[k] = static_cast<unsigned char>(b[k]) - '0';
    if (v[k] < 0 || v[k] > 9) {
      return std::nullopt;
    }
  }
  const int y = ((v[0] * 10 + v[1]) * 10 + v[2]) * 10 + v[3];
  const int m = v[4] * 10 + v[5];
  const int d = v[6] * 10 + v[7];
  if (!validDate(y, m, d)) {
    return std::nullopt;
  }
  return Date{y, m, d};
}

std::optional<double> parseNumber(std::string_view b) {
  while (!b.empty() && b.front() == ' ') {
    b.remove_prefix(1);
  }
  while (!b.empty() && b.back() == ' ') {
    b.remove_suffix(1);
  }
  if (b.empty()) {
    return 0.0;
  }
  // Digits with an optional sign and one decimal point: nothing else (no
  // exponent, no inner blanks), so that junk in a field is not misread.
  std::size_t i = 0;
  bool negative = false;
  if (b[0] == '-' || b[0] == '+') {
    negative = b[0] == '-';
    ++i;
  }
  // Up to 15 digits are gathered as one whole number and divided once by
  // the power of ten of the decimals, which is exact: a number reads as the
  // double nearest to what the field says ("0.3" is 0.3, not 0.1 added up
  // three times). Longer ones go to from_chars, which rounds as well.
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const std::size_t start = i;
  int digits = 0;
  std::size_t point = std::string_view::npos;
  uint64_t whole = 0;
  for (; i < b.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(b[i]) - unsigned{'0'};
    if (d <= 9) {
      ++digits;
      whole = whole * 10 + d;
    } else if (b[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) {
    return std::nullopt;
  }
  double value = 0;
  if (digits < static_cast<int>(std::size(kTens))) {
    const std::size_t decimals = point == std::string_view::npos ? 0 : b.size() - point - 1;
    value = static_cast<double>(whole) / kTens[decimals];
  } else if (std::from_chars(b.data() + start, b.data() + b.size(), value, std::chars_format::fixed)
                 .ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

Value decodeField(const FieldDesc& f, const char* bytes) {
  std::string_view b(bytes, static_cast<std::size_t>(f.length));
  switch (f.type) {
    case kNumber:
      return Value(parseNumber(b).value_or(0.0));
    case kDate:
      return Value(parseDate(b).value_or(Date{}));
    case kLogical:
      return Value(b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
    default:
      return Value(std::string(b));
  }
}

bool fieldIsValid(const FieldDesc& f, const char* bytes) {
  std::string_view b(bytes, static_cast<std::size_t>(f.length));
  switch (f.type) {
    case kNumber:
      return parseNumber(b).has_value();
    case kDate:
      return allBlank(b) || parseDate(b).has_value();
    case kLogical:
      return std::string_view("TtFfYyNn? ").find(b[0]) != std::string_view::npos;
    default:
      return true;
  }
}

Status encodeField(const FieldDesc& f, const Value& v, char* out) {
  const auto width = static_cast<std::size_t>(f.length);
  if (v.isEmpty()) {
    std::memset(out, ' ', width);
    return Status::ok();
  }
  switch (f.type) {
    case kText: {
      if (!v.isText()) {
        return mismatch(f);
      }
      const std::string& t = v.text();
      std::size_t n = std::min(width, t.size());
      std::copy_n(t.data(), n, out);  // a fixed-width field, no terminator
      std::fill_n(out + n, width - n, ' ');
      return Status::ok();
    }
    case kNumber: {
      if (!v.isNumber()) {
        return mismatch(f);
      }
      double d = v.number();
      if (encodeWholeNumber(f, d, out)) {
        return Status::ok();
      }
      char buf[64];
      int n = -1;
      if (std::isfinite(d) && std::fabs(d) < 1e19) {
        n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, d);
      }
      if (n > 0) {
        std::string_view text(buf, static_cast<std::size_t>(n));
        if (text.find('-') != std::string_view::npos &&
            text.find_first_of("123456789") == std::string_view::npos) {
          // A tiny negative number rounds to "-0": stored as 0.
          n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, 0.0);
        }
      }
      if (n < 0 || n > f.length) {
        return Status::error(Code::kBadValue, "Die Zahl "_cp +
                                                  TextView::ofBytes(n > 0 ? buf : "?") +
                                                  " passt nicht in das Feld "_cp +
                                                  TextView::ofBytes(describe(f)) + "."_cp);
      }
      std::memcpy(out, buf, width);
      return Status::ok();
    }
    case kDate: {
      if (!v.isDate()) {
        return mismatch(f);
      }
      Date d = v.date();
      if (d.empty()) {
        std::memset(out, ' ', width);
        return Status::ok();
      }
      if (!validDate(d.year, d.month, d.day)) {
        return Status::error(Code::kBadValue, "Ungültiges Datum für das Feld "_cp +
                                                  TextView::ofBytes(describe(f)) + "."_cp);
      }
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
      std::memcpy(out, buf, 8);
      return Status::ok();
    }
    case kLogical:
      if (!v.isLogical()) {
        return mismatch(f);
      }
      out[0] = v.logical() ? 'T' : 'F';
      return Status::ok();
    default:
      return mismatch(f);
  }
}

}  // namespace vok::store
