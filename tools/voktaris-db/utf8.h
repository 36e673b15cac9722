// Strict UTF-8 for the text that comes from outside (CSV files, arguments).
//
// Unlike the lenient decoder of cp437.h, this one accepts only well-formed
// UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut
// sequences. It tells where the first bad byte is, so a file in another
// encoding (Latin-1, Windows-1252) can be named as such with its line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vok::dbtool {

// One character at s[i]: its code and its length in bytes; length 0 when
// the bytes there are not well-formed UTF-8 (then `code` is the first byte).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Char decodeUtf8Strict(std::string_view s, std::size_t i);

// The offset of the first byte that is not well-formed UTF-8, if any.
std::optional<std::size_t> firstInvalidUtf8(std::string_view s);

// Unicode's format characters (category Cf): invisible, yet they change
// what is shown around them (marks of direction such as U+200F and U+061C,
// the byte order mark U+FEFF, zero widths, tags).
constexpr bool isFormat(char32_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
         c == 0x0890 || c == 0x0891 || c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// Characters that must not reach a terminal as they are: C0, DEL, C1, the
// line and paragraph separators, and the format characters above.
constexpr bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isFormat(c);
}

}  // namespace vok::dbtool
