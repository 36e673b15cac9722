/*
 * Takes the length and the smallest allowed code from the lead byte, then checks what the bytes
 * add up to; the search for a bad byte steps on by the decoded length.
 */
#include "utf8.h"

namespace vok::dbtool {

Utf8Char decodeUtf8Strict(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = at(i);
  if (b0 < 0x80) {
    return {b0, 1};
  }
  std::size_t extra = 0;
  char32_t min = 0;
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, min = 0x80, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, min = 0x800, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, min = 0x10000, c = b0 & 0x07;
  } else {
    return {b0, 0};
  }
  // A three-byte lead with just one byte after it gives 2 <= 2: cut short.
  if (s.size() - i <= extra) {
    return {b0, 0};
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) {
      return {b0, 0};
    }
    c = (c << 6) | (at(i + k) & 0x3F);
  }
  // E0 80 80 adds up to 0, below 0x800, and ED A0 80 to 0xD800, a surrogate.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return {b0, 0};
  }
  return {c, extra + 1};
}

std::optional<std::size_t> firstInvalidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    Utf8Char ch = decodeUtf8Strict(s, i);
    if (ch.length == 0) {
      return i;
    }
    i += ch.length;
  }
  return std::nullopt;
}

}  // namespace vok::dbtool
