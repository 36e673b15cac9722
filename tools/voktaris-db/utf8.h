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

// Control characters that must not reach a terminal as they are: C0, DEL,
// C1, and the bidirectional overrides and isolates that reorder what is
// shown around them.
constexpr bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace vok::dbtool
