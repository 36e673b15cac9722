// Cell style: how one PC attribute byte and one code page 437 byte are shown
// on a curses terminal.
//
// The attribute byte (color.h) holds the foreground in bits 0-3 (bit 3
// bright), the background in bits 4-6 and blink in bit 7. On a terminal with
// 16 colours bright foregrounds are colours 8-15; with 8 colours they are
// bold. Colour pairs are numbered so that pair 0, the terminal's default,
// is white on black. A terminal without colours shows the attribute the way
// a monochrome adapter does: a light background as reverse video, bright as
// bold, black on black as nothing.
#pragma once

#include <cstdint>

namespace vok::terminal {

enum class ColorMode { kMonochrome, kColors8, kColors16 };

struct CellStyle {
  int pair = 0;  // colour pair; 0 in monochrome
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The curses colour number of PC colour 0-15 (n b g bg r rb gr w, then the
// bright ones); in 8-colour mode the bright ones fold onto 0-7.
int cursesColor(int pcColor, ColorMode mode);

CellStyle cellStyle(uint8_t attr, ColorMode mode);

// The number of colour pairs a mode uses (pairs 0 .. count-1), and the
// curses foreground and background colour of each pair.
int pairCount(ColorMode mode);
struct PairColors {
  int foreground = 0;
  int background = 0;
  friend bool operator==(const PairColors&, const PairColors&) = default;
};
PairColors pairColors(int pair, ColorMode mode);

// The character shown for a byte on a terminal that cannot show Unicode:
// frames and shades as ASCII, accented letters without their accent, '?'
// for the rest. Never a control character.
char asciiGlyph(uint8_t cp437);

}  // namespace vok::terminal
