/*
 * Converts each byte on its own, with no state between bytes, so empty input gives empty output.
 */
#include "printer/printer_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace vok {

std::string printerUtf8(std::string_view cp437) {
  std::string out;
  // Only a starting size: box-drawing characters take three bytes each, and the string then grows.
  out.reserve(cp437.size() * 2);
  for (char ch : cp437) {
    switch (ch) {
      case '\t':
      case '\n':
      case '\r':
      case '\f':
        out.push_back(ch);
        break;
      default:
        cp437::appendUtf8(out, cp437::toUnicode(static_cast<uint8_t>(ch)));
    }
  }
  return out;
}

}  // namespace vok
