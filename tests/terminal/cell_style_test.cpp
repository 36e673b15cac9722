/*
 * Checks how a PC screen attribute, one byte of colours and blinking, becomes what a curses
 * terminal can show. `cellStyle` turns the attribute into a colour pair and flags for each colour
 * mode, and `pairColors` leads back from the pair to its colours, so the tests can compare both
 * directions. The last tests go through all 256 character bytes and make sure that none reaches
 * the terminal as a control character.
 */
#include "terminal/cell_style.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace vok::terminal {
namespace {

// The PC counts blue as 1 and red as 4, curses the other way round. Bright colours add 8 where
// there are 16, so "b+" becomes 12; with 8 colours they fall back to the plain colour.
TEST(CellStyle, MapsThePcColourOrderOntoCursesColours) {
  struct Case {
    const char* name;
    int pc;
    int curses8;
    int curses16;
  } cases[] = {
      {"n", 0, COLOR_BLACK, COLOR_BLACK},
      {"b", 1, COLOR_BLUE, COLOR_BLUE},
      {"g", 2, COLOR_GREEN, COLOR_GREEN},
      {"bg", 3, COLOR_CYAN, COLOR_CYAN},
      {"r", 4, COLOR_RED, COLOR_RED},
      {"rb", 5, COLOR_MAGENTA, COLOR_MAGENTA},
      {"gr", 6, COLOR_YELLOW, COLOR_YELLOW},
      {"w", 7, COLOR_WHITE, COLOR_WHITE},
      {"n+", 8, COLOR_BLACK, COLOR_BLACK + 8},
      {"b+", 9, COLOR_BLUE, COLOR_BLUE + 8},
      {"gr+", 14, COLOR_YELLOW, COLOR_YELLOW + 8},
      {"w+", 15, COLOR_WHITE, COLOR_WHITE + 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursesColor(c.pc, ColorMode::kColors8), c.curses8) << c.name;
    EXPECT_EQ(cursesColor(c.pc, ColorMode::kColors16), c.curses16) << c.name;
  }
}

// Pair 0 is the one curses reserves for the terminal's default colours.
TEST(CellStyle, WhiteOnBlackIsTheTerminalsDefaultPair) {
  EXPECT_EQ(cellStyle(0x07, ColorMode::kColors16).pair, 0);
  EXPECT_EQ(cellStyle(0x07, ColorMode::kColors8).pair, 0);
  EXPECT_EQ(pairColors(0, ColorMode::kColors16), (PairColors{COLOR_WHITE, COLOR_BLACK}));
}

TEST(CellStyle, EveryAttributeHasAPairShowingItsColours) {
  for (ColorMode mode : {ColorMode::kColors8, ColorMode::kColors16}) {
    for (int attr = 0; attr < 256; ++attr) {
      CellStyle s = cellStyle(static_cast<uint8_t>(attr), mode);
      ASSERT_GE(s.pair, 0);
      ASSERT_LT(s.pair, pairCount(mode));
      PairColors c = pairColors(s.pair, mode);
      // Bits 0 to 3 are the foreground, 4 to 6 the background and 7 blinks: 0x9E is bright yellow
      // on blue, blinking. With 8 colours bold has to stand in for the bright bit.
      EXPECT_EQ(c.foreground, cursesColor(attr & 0x0F, mode)) << attr;
      EXPECT_EQ(c.background, cursesColor((attr >> 4) & 7, mode)) << attr;
      EXPECT_EQ(s.blink, (attr & 0x80) != 0) << attr;
      EXPECT_EQ(s.bold, mode == ColorMode::kColors8 && (attr & 0x08) != 0) << attr;
    }
  }
}

// The flags of an expected style are, in order, bold, blink, reverse and invisible.
TEST(CellStyle, ShowsAttributesOnAMonochromeTerminalAsTheMonochromeAdapterDid) {
  struct Case {
    const char* name;
    uint8_t attr;
    CellStyle expected;
  } cases[] = {
      {"w/n normal", 0x07, {0, false, false, false, false}},
      {"w+/n bold", 0x0F, {0, true, false, false, false}},
      {"n/w reverse", 0x70, {0, false, false, true, false}},
      {"w+/b bold reverse", 0x1F, {0, true, false, true, false}},
      {"n/n invisible", 0x00, {0, false, false, false, true}},
      {"n+/n dark grey stays visible", 0x08, {0, true, false, false, false}},
      {"w*/n blinks", 0x87, {0, false, true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellStyle(c.attr, ColorMode::kMonochrome), c.expected) << c.name;
  }
}

TEST(CellStyle, NeverSendsAControlCharacterWithoutUnicode) {
  for (int b = 0; b < 256; ++b) {
    char c = asciiGlyph(static_cast<uint8_t>(b));
    EXPECT_GE(c, 0x20) << b;
    EXPECT_LT(c, 0x7F) << b;
  }
  EXPECT_EQ(asciiGlyph(0xDA), '+');  // ┌
  EXPECT_EQ(asciiGlyph(0xC4), '-');  // ─
  EXPECT_EQ(asciiGlyph(0xB3), '|');  // │
  EXPECT_EQ(asciiGlyph(0x84), 'a');  // ä
  EXPECT_EQ(asciiGlyph(0xB1), '#');  // ▒
}

TEST(CellStyle, DrawsNoByteAsAControlCharacterWithUnicode) {
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437::toUnicode(static_cast<uint8_t>(b));
    // Besides the ASCII controls and DEL this rules out 0x80 to 0x9F, the second block of control
    // characters in Unicode.
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << b;
  }
}

}  // namespace
}  // namespace vok::terminal
