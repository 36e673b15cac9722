/*
 * Turns colour strings into attribute bytes. parseColorSpec cuts a comma-separated list into
 * pairs, parseColorPair splits a pair at the slash into foreground and background, and parseHalf
 * gathers the letters that colorIndex maps to a number. Letters that name no colour end up as
 * colour 0 rather than as an error.
 */
#include "platform/color.h"

#include <cctype>
#include <string>

namespace vok {

// The numbers add up from bits, 1 for blue, 2 for green and 4 for red, so "bg" is 1 + 2 = 3. Case
// does not matter, and no letters at all count as black.
int colorIndex(std::string_view name) {
  std::string n;
  for (char c : name) {
    n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (n == "n" || n.empty()) {
    return 0;
  }
  if (n == "b") {
    return 1;
  }
  if (n == "g") {
    return 2;
  }
  if (n == "bg" || n == "gb") {
    return 3;
  }
  if (n == "r") {
    return 4;
  }
  if (n == "rb" || n == "br") {
    return 5;
  }
  if (n == "gr" || n == "rg") {
    return 6;
  }
  if (n == "w") {
    return 7;
  }
  return -1;
}

namespace {

// One half of a pair: the colour letters, with '+' and '*' anywhere.
struct Half {
  int color = 0;
  bool bright = false;
  bool blink = false;
};

Half parseHalf(std::string_view s) {
  Half h;
  std::string letters;
  for (char c : s) {
    if (c == '+') {
      h.bright = true;
    } else if (c == '*') {
      h.blink = true;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      letters.push_back(c);
    }
  }
  int idx = colorIndex(letters);
  h.color = idx < 0 ? 0 : idx;
  return h;
}

}  // namespace

uint8_t parseColorPair(std::string_view pair) {
  auto slash = pair.find('/');
  Half fg = parseHalf(pair.substr(0, slash));
  Half bg = slash == std::string_view::npos ? Half{} : parseHalf(pair.substr(slash + 1));
  // Bits 0 to 2 hold the foreground, bit 3 its brightness, bits 4 to 6 the background and bit 7
  // blinking. "w+/b" gives 7 | 0x08 | 0x10 = 0x1F.
  int attr = fg.color | (fg.bright ? 0x08 : 0) | ((bg.color & 7) << 4);
  if (fg.blink || bg.blink) {
    attr |= 0x80;
  }
  return static_cast<uint8_t>(attr);
}

ColorSpec parseColorSpec(std::string_view spec) {
  ColorSpec out;
  int index = 0;
  std::size_t start = 0;
  while (start <= spec.size() && index < 5) {
    auto comma = spec.find(',', start);
    std::string_view pair = spec.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // A blank pair keeps the default of its ColorSpec field but still counts as a position:
    // "w/n,,,,n/w" sets only standard and unselected.
    bool blank = pair.find_first_not_of(' ') == std::string_view::npos;
    if (!blank) {
      uint8_t a = parseColorPair(pair);
      if (index == 0) {
        out.standard = a;
      }
      if (index == 1) {
        out.enhanced = a;
      }
      if (index == 4) {
        out.unselected = a;
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
    ++index;
  }
  return out;
}

}  // namespace vok
