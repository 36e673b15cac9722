/*
 * Gives phoneme codes readable names for display, singly or as a whole string.
 */
#include "speech/inventory.h"

namespace vok::speech::phoneme {

std::string nameOf(uint8_t code) {
  if (code == kI) {
    return "I";
  }
  if (code == kPause) {
    return "_";
  }
  // Codes 0 and 3 have already returned, so the table's empty and blank entries never come out.
  if (code <= kSampledCodes) {
    return std::string(kNames[code]);
  }
  if (code == kLetterC) {
    return "c";
  }
  if (code == kLetterX) {
    return "x";
  }
  std::string other = "#";
  other += std::to_string(code);
  return other;
}

std::string describe(std::string_view codes) {
  std::string out;
  for (char c : codes) {
    if (!out.empty()) {
      out += ' ';
    }
    out += nameOf(static_cast<uint8_t>(c));
  }
  return out;
}

}  // namespace vok::speech::phoneme
