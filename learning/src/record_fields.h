// Reading the learning tables' fields from the bytes of their records: the
// one place in the learning library that knows a record's layout, so that
// a pass over a table decodes nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "learning/memory_states.h"
#include "learning/moment.h"
#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/structure.h"

namespace vok::learning {

// The number in an N field's bytes; 0 when blank or unreadable. The plain
// form the learning tables write ("  12.3456789012") is read as one integer
// of its digits divided once by the power of ten of its decimals: a single
// correctly rounded step, so that the value written and the value read back
// are the same double (memory_states.cpp rounds through this function), and
// five times faster than the general parser on a side table of 200,000
// records. Anything else goes to the store's parser.
inline double numberOfBytes(std::string_view b) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  std::size_t i = 0;
  while (i < b.size() && b[i] == ' ') {
    ++i;
  }
  const bool negative = i < b.size() && b[i] == '-';
  i += negative ? 1 : 0;
  int64_t digits = 0;
  int count = 0;
  int decimals = -1;
  for (; i < b.size(); ++i) {
    const char c = b[i];
    if (c >= '0' && c <= '9' && count < 18) {
      digits = digits * 10 + (c - '0');
      ++count;
      decimals += decimals >= 0 ? 1 : 0;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return store::parseNumber(b).value_or(0);
    }
  }
  const double v = static_cast<double>(digits) / kTens[decimals < 0 ? 0 : decimals];
  return negative ? -v : v;
}

// The value of `n` digits; -1 when one of the bytes is no digit. One pass
// without a branch per byte.
inline int64_t digitsOf(const char* p, std::size_t n) {
  int64_t v = 0;
  bool digits = true;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(p[i])) - '0';
    digits &= d <= 9;
    v = v * 10 + static_cast<int64_t>(d);
  }
  return digits ? v : -1;
}

// A field of a table, found once by name.
class FieldAt {
 public:
  FieldAt() = default;
  FieldAt(const store::Structure& s, std::string_view name) : pos_(s.find(name)) {
    if (pos_ > 0) {
      desc_ = &s.field(pos_);
      offset_ = static_cast<std::size_t>(s.offset(pos_));
    }
  }
  bool present() const { return desc_ != nullptr; }
  int pos() const { return pos_; }
  char type() const { return desc_ != nullptr ? desc_->type : '\0'; }

  // The text without its trailing blanks; "" for a missing field.
  std::string_view text(const char* rec) const { return keyText(raw(rec)); }
  // A number; 0 when blank, unreadable or missing. `blank` tells which.
  double number(const char* rec, bool* blank = nullptr) const {
    std::string_view b = raw(rec);
    if (blank != nullptr) {
      *blank = false;
    }
    // The form the learning tables write, right-aligned with exactly the
    // field's decimals, read without searching for its point: the same
    // double as numberOfBytes() gives, in a third of the time.
    const auto decimals = static_cast<std::size_t>(desc_ != nullptr ? desc_->decimals : 0);
    const std::size_t n = b.size();
    if (n > decimals && b.back() != ' ' && (decimals == 0 || b[n - decimals - 1] == '.')) {
      const std::size_t whole = decimals == 0 ? n : n - decimals - 1;
      std::size_t i = 0;
      while (i < whole && b[i] == ' ') {
        ++i;
      }
      const bool negative = i < whole && b[i] == '-';
      i += negative ? 1 : 0;
      const int64_t front = digitsOf(b.data() + i, whole - i);
      const int64_t back = decimals == 0 ? 0 : digitsOf(b.data() + whole + 1, decimals);
      if (front >= 0 && back >= 0 && whole - i + decimals <= 18 && i + decimals < n) {
        static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                           1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
        int64_t scaled = front;
        for (std::size_t k = 0; k < decimals; ++k) {
          scaled *= 10;
        }
        const double v = static_cast<double>(scaled + back) / kTens[decimals];
        return negative ? -v : v;
      }
    }
    const bool none = b.find_first_not_of(' ') == std::string_view::npos;
    if (blank != nullptr) {
      *blank = none;
    }
    return none ? 0 : numberOfBytes(b);
  }
  // A date's day number; 0 for a blank or unreadable date.
  long day(const char* rec) const {
    std::string_view b = raw(rec);
    if (b.size() != 8) {
      return 0;
    }
    int v[8];
    for (std::size_t i = 0; i < 8; ++i) {
      if (b[i] < '0' || b[i] > '9') {
        return 0;
      }
      v[i] = b[i] - '0';
    }
    const Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 ? dayNumber(d) : 0;
  }
  bool logical(const char* rec) const {
    std::string_view b = raw(rec);
    return !b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
  }

 private:
  std::string_view raw(const char* rec) const {
    return desc_ == nullptr
               ? std::string_view()
               : std::string_view(rec + offset_, static_cast<std::size_t>(desc_->length));
  }
  int pos_ = 0;
  const store::FieldDesc* desc_ = nullptr;
  std::size_t offset_ = 0;
};

inline bool isDeletedRecord(const char* rec) { return rec[0] == store::dbf::kDeleted; }

}  // namespace vok::learning
