/*
 * Converts strings between UTF-8 and code page 437, one character at a time by way of its Unicode
 * code point. The Text members and the stream operator at the end rest on the same functions, so
 * text is printed as UTF-8.
 */
#include "platform/cp437.h"

#include <ostream>

namespace vok::cp437 {

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // The loop has no step of its own and relies on decodeUtf8 to move i forward.
    auto b = fromUnicode(decodeUtf8(utf8, i));
    out.push_back(b ? static_cast<char>(*b) : '?');
  }
  return out;
}

// The ranges choose one to four bytes. U+00FC takes two: 0xC0 | 3 = 0xC3, then 0x80 | 0x3C = 0xBC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string toUtf8(std::string_view cp437) {
  std::string out;
  // Only a first estimate: box-drawing characters need three bytes each, and the string then
  // grows.
  out.reserve(cp437.size() * 2);
  for (char ch : cp437) {
    appendUtf8(out, toUnicode(static_cast<uint8_t>(ch)));
  }
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = static_cast<char>(upper(static_cast<uint8_t>(c)));
  }
  return out;
}

}  // namespace vok::cp437

namespace vok {

Text Text::fromUtf8(std::string_view utf8) { return ofBytes(cp437::fromUtf8(utf8)); }

std::string Text::utf8() const { return cp437::toUtf8(b_); }

std::ostream& operator<<(std::ostream& out, TextView t) { return out << cp437::toUtf8(t); }

}  // namespace vok
