// Record lines of the help file: typed fields read into values and values
// written back as lines.
//
// A record section is lines ended by CR LF; its record data ends at the
// first empty line or at the last CR LF. A line holds fields separated by a
// delimiter (";" unless the caller names another). A field is optional
// leading blanks, one type letter (upper or lower case) and the value text:
//
//   C  text, exactly as written; with expansion "&" n c becomes n copies of c
//   N  the decimal number at the start of the value text; none reads as 0
//   D  "dd.mm.yyyy" (two-digit years from 1900); empty means today
//   L  true when the value text holds an upper-case T, Y or J
//   any other letter, or an empty field: an empty value
//
// A rewritable section ends in a filler line, "C" and dots, that makes its
// content as long as the directory says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/value.h"

namespace vok::helpfile {

// "&" expansion adds at most this many characters to a text, so a count
// like "&99999999x" in a damaged file costs no more than a long line.
inline constexpr std::size_t kMaxExpandedText = 65'535;

inline constexpr char kDefaultDelimiter = ';';

// The lines of a section's record data, without their CR LF: up to the first
// empty line or the last CR LF, whichever comes first.
std::vector<std::string_view> recordLines(std::string_view section);

// The fields of a line, split at the delimiter; a line without delimiter is
// one field. The reader uses as many as it has columns.
std::vector<std::string_view> splitFields(std::string_view line, char delimiter);

// "&" expansion, left to right until no "&" is left: "&", a count n in
// decimal digits and one character c become n copies of c. The characters
// replaced are "&" and the next 1 + (digits of n without leading zeros),
// the last of them the one repeated, so "&" without a count removes itself
// and the two characters behind it.
Text expandAmpersands(TextView text);

// One field converted by the value rules above.
Value parseField(std::string_view field, bool expand, const Date& today);

// The fields of `line` for `columns` columns; missing fields are empty values.
std::vector<Value> parseLine(std::string_view line, std::size_t columns, char delimiter,
                             bool expand, const Date& today);

// "dd.mm.yyyy" or "dd.mm.yy" (from 1900); an impossible date is an empty one.
Date parseDate(std::string_view text);
// "dd.mm.yyyy"; an empty date is "  .  .    ".
std::string formatDate(const Date& d);
// The shortest decimal form that reads back as the same number, no exponent.
std::string formatNumber(double d);

// The record line of a value, without CR LF: "C" text, "N" number, "D" date,
// "LT" or "LF"; nullopt for a value that has no line (empty, list).
std::optional<Text> formatLine(const Value& v);

}  // namespace vok::helpfile
