// Key order: how index keys and sorted copies compare.
//
// Text compares as a German reader expects: Ä with A, Ö with O, Ü with U (and
// ä, ö, ü with a, o, u), ß as SS, every other byte by its code page 437 code,
// trailing blanks not significant. Texts equal in that sense are ordered by
// their bytes (so "BAR" comes before "BÄR", "MASSE" before "MAßE").
//
// To make comparing cheap, a key is turned once into a sort key whose bytes
// compare with memcmp: the primary weights (two bytes a character, so that ß
// fits as SS), then the raw bytes. A number becomes eight bytes that compare
// like the numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vok::store {

// Bytes of the sort key of a text key of `width` characters.
constexpr std::size_t textSortKeyLength(std::size_t width) { return 3 * width; }
inline constexpr std::size_t kNumberSortKeyLength = 8;

// Writes textSortKeyLength(width) bytes; `text` is cut or blank-filled to `width`.
void textSortKey(std::string_view text, std::size_t width, char* out);
// The primary weights of `text` as given (no filling): what a seek compares
// with the start of the stored keys.
std::string primaryWeights(std::string_view text);
// Writes kNumberSortKeyLength bytes.
void numberSortKey(double value, char* out);

// <0, 0, >0 in the order above (texts of any length).
int compareText(std::string_view a, std::string_view b);

}  // namespace vok::store
