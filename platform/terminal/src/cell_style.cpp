/*
 * Maps PC attribute bytes and code page 437 characters to what curses can show in sixteen colours,
 * eight colours or monochrome. cellStyle packs an attribute's colours into a pair number, and
 * pairColors unpacks that number into the curses colours, so both must keep the same formula and
 * be given the same mode. asciiGlyph is the fallback for terminals without UTF-8. Nothing here
 * keeps state.
 */
#include "terminal/cell_style.h"

#include <curses.h>

#include "platform/cp437.h"

namespace vok::terminal {
namespace {

// PC order n b g bg r rb gr w in curses colours.
constexpr int kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int foregrounds(ColorMode mode) { return mode == ColorMode::kColors16 ? 16 : 8; }

}  // namespace

int cursesColor(int pcColor, ColorMode mode) {
  int base = kPcToCurses[pcColor & 7];
  // Light red (12) gives COLOR_RED + 8 in sixteen colours, plain COLOR_RED otherwise.
  return (mode == ColorMode::kColors16 && (pcColor & 8) != 0) ? base + 8 : base;
}

// Pair number: background * foregrounds + (foreground ^ 7), so white on
// black (foreground 7, background 0) is pair 0.
CellStyle cellStyle(uint8_t attr, ColorMode mode) {
  int fg = attr & 0x0F;
  // Only three bits: the attribute's top bit is blink, not a bright background.
  int bg = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  if (mode == ColorMode::kMonochrome) {
    s.bold = (fg & 8) != 0;
    // Without colours, any background but black becomes reverse video.
    s.reverse = bg != 0;
    s.invisible = fg == 0 && bg == 0;
    return s;
  }
  if (mode == ColorMode::kColors8) {
    s.bold = (fg & 8) != 0;
    // Bold now carries the brightness; a foreground above 7 would run into the next background's
    // pairs.
    fg &= 7;
  }
  // In sixteen colours 0x1E (14 on 1) gives 1 * 16 + (14 ^ 7) = 25.
  s.pair = bg * foregrounds(mode) + (fg ^ 7);
  return s;
}

int pairCount(ColorMode mode) { return mode == ColorMode::kMonochrome ? 1 : 8 * foregrounds(mode); }

PairColors pairColors(int pair, ColorMode mode) {
  if (mode == ColorMode::kMonochrome) {
    return {COLOR_WHITE, COLOR_BLACK};
  }
  int n = foregrounds(mode);
  // XOR with 7 undoes itself: pair 25 of sixteen colours gives 9 ^ 7 = 14, on background 1.
  int fg = (pair % n) ^ 7;
  int bg = pair / n;
  return {cursesColor(fg, mode), cursesColor(bg, mode)};
}

char asciiGlyph(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) {
    return static_cast<char>(b);
  }
  // Control codes have glyphs too, so they are looked up like the upper half.
  char32_t u = cp437::toUnicode(b);
  if (u >= 0x2500 && u <= 0x257F) {
    // Box drawing: corners and crossings '+', lines '-' and '|'.
    switch (u) {
      case 0x2500:
      case 0x2550:
        return '-';
      case 0x2502:
      case 0x2551:
        return '|';
      default:
        return '+';
    }
  }
  if (u >= 0x2580 && u <= 0x2593) {
    return '#';  // blocks and shades
  }
  switch (u) {
    case 0x00E4:
    case 0x00E0:
    case 0x00E1:
    case 0x00E2:
    case 0x00E5:
    case 0x00E6:
    case 0x00AA:
      return 'a';
    case 0x00C4:
    case 0x00C5:
    case 0x00C6:
      return 'A';
    case 0x00F6:
    case 0x00F2:
    case 0x00F3:
    case 0x00F4:
    case 0x00BA:
      return 'o';
    case 0x00D6:
      return 'O';
    case 0x00FC:
    case 0x00F9:
    case 0x00FA:
    case 0x00FB:
    case 0x00B5:
      return 'u';
    case 0x00DC:
      return 'U';
    case 0x00E9:
    case 0x00E8:
    case 0x00EA:
    case 0x00EB:
      return 'e';
    case 0x00C9:
      return 'E';
    case 0x00EF:
    case 0x00EE:
    case 0x00EC:
    case 0x00ED:
      return 'i';
    case 0x00E7:
      return 'c';
    case 0x00C7:
      return 'C';
    case 0x00F1:
      return 'n';
    case 0x00D1:
      return 'N';
    case 0x00FF:
      return 'y';
    case 0x00DF:
      // One cell takes one character, so no "ss".
      return 's';
    case 0x0020:
    case 0x00A0:
      return ' ';
    case 0x2191:
    case 0x25B2:
      return '^';
    case 0x2193:
    case 0x25BC:
      return 'v';
    case 0x2190:
    case 0x25C4:
      return '<';
    case 0x2192:
    case 0x25BA:
      return '>';
    case 0x2022:
    case 0x2219:
    case 0x00B7:
      return '.';
    default:
      return '?';
  }
}

}  // namespace vok::terminal
