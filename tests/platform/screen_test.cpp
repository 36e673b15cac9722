/*
 * Checks the text-mode layer bottom up: code page 437 conversion, dBASE-style colour strings, the
 * screen's cells and the keyboard buffer. The conversion and colour tests call plain functions and
 * compare bytes or attributes. The screen and keyboard tests each build a headless platform of
 * their own, so no cells, keys or clock time carry over from one to the next.
 */
#include <gtest/gtest.h>

#include "platform/color.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

TEST(Cp437, LiteralsAreConvertedAtCompileTime) {
  constexpr std::string_view s = "Hauptmenü: ÄÖÜß┌─┐"_cp;
  EXPECT_EQ(s, std::string_view("Hauptmen\x81: \x8E\x99\x9A\xE1\xDA\xC4\xBF"));
  EXPECT_EQ(cp437::toUtf8(s), "Hauptmenü: ÄÖÜß┌─┐");
}

TEST(Cp437, ControlBytesAreShownAsGlyphs) {
  EXPECT_EQ(cp437::toUtf8("\x18\x19\x07"), "↑↓•");
  // A character without a byte in the code page becomes a question mark; the euro sign is one.
  EXPECT_EQ(cp437::fromUtf8("↑€"), "\x18?");
}

// The lookup table answers for every code point as a search of the glyphs
// would: the lowest byte showing the character, ASCII and control
// characters as themselves, nothing for the rest.
TEST(Cp437, EveryCodePointFindsTheByteASearchOfTheGlyphsFinds) {
  // The slow reference answer. Going up from byte 1 makes the lowest matching byte win, and 0x7F
  // itself falls through to the search, where no glyph equals it.
  auto searched = [](char32_t c) -> std::optional<uint8_t> {
    if (c < 0x7F) {
      return static_cast<uint8_t>(c);
    }
    for (int b = 1; b < 256; ++b) {
      if (b != 0x20 && cp437::kGlyphs[static_cast<std::size_t>(b)] == c) {
        return static_cast<uint8_t>(b);
      }
    }
    return std::nullopt;
  };
  int found = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(cp437::fromUnicode(c), searched(c)) << "U+" << std::hex << static_cast<int>(c);
    found += cp437::fromUnicode(c).has_value() ? 1 : 0;
  }
  // The 127 code points below DEL, and the 160 glyphs of the bytes 1-31,
  // 0x7F and 0x80-0xFF.
  EXPECT_EQ(found, 127 + 160);
  EXPECT_EQ(cp437::fromUnicode(U'ß'), 0xE1);
  EXPECT_EQ(cp437::fromUnicode(U'☺'), 0x01);
  EXPECT_EQ(cp437::fromUnicode(0x7F), std::nullopt) << "DEL is no glyph; ⌂ is";
  EXPECT_EQ(cp437::fromUnicode(U'⌂'), 0x7F);
}

TEST(Cp437, UpperCaseKnowsOnlyLettersAndUmlauts) {
  EXPECT_EQ(cp437::upper("abzäöüßé"_cp), "ABZÄÖÜßé"_cp);
}

struct PairCase {
  const char* spec;
  int attr;
};

TEST(Color, PairsTable) {
  const PairCase cases[] = {
      {"W+/B", 0x1F}, {"w/n", 0x07},  {"n/w", 0x70},   {"GR+/RB", 0x5E},
      {"bg/r", 0x43}, {"W*/B", 0x97}, {"w+*/n", 0x8F}, {"n+/n", 0x08},
      {"W+", 0x0F},   {"", 0x00},     {"/b", 0x10},    {"rb+/bg", 0x3D},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseColorPair(c.spec), c.attr) << c.spec;
  }
}

TEST(Color, SpecificationHasStandardAndEnhancedPair) {
  ColorSpec s = parseColorSpec("W+/B, N/W");
  EXPECT_EQ(s.standard, 0x1F);
  EXPECT_EQ(s.enhanced, 0x70);
  EXPECT_EQ(parseColorSpec("gr+/b").enhanced, 0x70);  // absent pair keeps its default
}

TEST(Screen, SaveAndRestoreBringBackCellsAndColours) {
  HeadlessPlatform p;
  Screen& s = p.screen();
  s.setColor("W+/B,N/W");
  s.write(3, 10, "Hallo"_cp);
  // The rectangle is top, left, bottom, right. It encloses the word at row 3, column 10, so
  // restoring it must undo both the clear and the frame.
  SavedRect saved = s.save({2, 5, 4, 20});
  s.clear({0, 0, 24, 79});
  s.frame({2, 5, 4, 20});
  EXPECT_EQ(s.textAt(2, 5, 3), "┌──"_cp);
  s.restore(saved);
  EXPECT_EQ(p.row(3).substr(10, 5), "Hallo");
  EXPECT_EQ(s.cell(3, 10).attr, 0x1F);
}

TEST(Keyboard, TimedWaitCostsOnlyVirtualTime) {
  HeadlessPlatform p;
  double t0 = p.clock().now();
  // With no key waiting the call returns 0 after moving the virtual clock on by the full 30
  // seconds.
  EXPECT_EQ(p.keyboard().inkey(30), 0);
  EXPECT_DOUBLE_EQ(p.clock().now() - t0, 30);
  p.keys().type({'a', key::kReturn});
  EXPECT_EQ(p.keyboard().inkey(4), 'a');
  EXPECT_EQ(p.keyboard().lastKey(), 'a');
}

TEST(Keyboard, PutKeysEmptiesTheBufferFirst) {
  HeadlessPlatform p;
  p.keyboard().putKeys({1, 2});
  p.keyboard().putKeys({3});
  // Had the second call appended, 1 would come first.
  EXPECT_EQ(p.keyboard().inkey(), 3);
  EXPECT_EQ(p.keyboard().inkey(), 0);
  EXPECT_TRUE(p.keyboard().pushIfEmpty(5));
  // Refused because the 5 is still waiting unread.
  EXPECT_FALSE(p.keyboard().pushIfEmpty(6));
}
