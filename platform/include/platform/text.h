// Text: code page 437 text as a type of its own.
//
// Inside the program every text is one byte a character in code page 437.
// A Text (owning) or TextView (borrowed) can only come from
//   - a UTF-8 literal converted at compile time:  "Größe"_cp
//   - outside UTF-8 input, converted and checked:  Text::fromUtf8(path)
//   - bytes that are code page 437 already (a DBF field, the help file, the
//     cell buffer), said so explicitly:            TextView::ofBytes(field)
// so a UTF-8 string can never be shown or stored as if it were code page
// 437. Both read back as plain bytes (std::string_view) for the code that
// works on bytes.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace vok {

class TextView {
 public:
  constexpr TextView() = default;
  // REQUIRES: `cp437` holds code page 437 bytes.
  static constexpr TextView ofBytes(std::string_view cp437) { return TextView(cp437); }

  constexpr std::string_view bytes() const { return b_; }
  constexpr operator std::string_view() const { return b_; }  // NOLINT: reading bytes is safe
  constexpr std::size_t size() const { return b_.size(); }
  constexpr bool empty() const { return b_.empty(); }
  constexpr char operator[](std::size_t i) const { return b_[i]; }
  constexpr TextView substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return TextView(b_.substr(pos, n));
  }

 private:
  constexpr explicit TextView(std::string_view b) : b_(b) {}
  std::string_view b_;
};

class Text {
 public:
  Text() = default;
  Text(TextView v) : b_(v.bytes()) {}  // NOLINT: a view becomes a copy freely
  // REQUIRES: `cp437` holds code page 437 bytes.
  static Text ofBytes(std::string cp437) {
    Text t;
    t.b_ = std::move(cp437);
    return t;
  }
  // Outside input in UTF-8 (a path, a command-line argument, a system
  // message); characters code page 437 lacks become '?', bad bytes too.
  static Text fromUtf8(std::string_view utf8);
  // A whole number in decimal digits.
  static Text number(long long n) { return ofBytes(std::to_string(n)); }

  const std::string& bytes() const { return b_; }
  std::string&& release() && { return std::move(b_); }
  TextView view() const { return TextView::ofBytes(b_); }
  operator TextView() const { return view(); }  // NOLINT: a view of it is free
  std::string utf8() const;                     // for the terminal, files, stdout
  std::size_t size() const { return b_.size(); }
  bool empty() const { return b_.empty(); }

  Text& operator+=(TextView v) {
    b_ += v.bytes();
    return *this;
  }
  Text& operator+=(char c) {
    b_ += c;
    return *this;
  }

 private:
  std::string b_;
};

inline Text operator+(Text a, TextView b) { return std::move(a += b); }
inline Text operator+(TextView a, TextView b) {
  std::string s;
  s.reserve(a.size() + b.size());
  s.append(a.bytes()).append(b.bytes());
  return Text::ofBytes(std::move(s));
}
constexpr bool operator==(TextView a, TextView b) { return a.bytes() == b.bytes(); }
constexpr bool operator==(TextView a, std::string_view b) { return a.bytes() == b; }

// Written as UTF-8 (test messages, logs).
std::ostream& operator<<(std::ostream& out, TextView t);
inline std::ostream& operator<<(std::ostream& out, const Text& t) { return out << t.view(); }

}  // namespace vok
