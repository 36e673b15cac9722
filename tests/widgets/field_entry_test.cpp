/*
 * Feeds scripted keys to field entries on a headless platform and checks the returned value, the
 * last key and, in places, the screen. Keys are queued before run(), which reads them until one
 * ends the entry or the picture's positions are full. Insert mode, status line and exit settings
 * live in the context's keyboard, not in the entry, so they outlast a run; the tests that loop
 * over cases therefore build a fresh platform for each one. The last two tests check the
 * conversions between a value and its shown text without any platform.
 */
#include "widgets/field_entry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

namespace {

class FieldEntryTest : public ::testing::Test {
 protected:
  HeadlessPlatform p;
  Context& ctx = p.context();
};

// Goes through unsigned char because plain char may be signed: "ä" in code page 437 is byte 132,
// which would otherwise become -124 and not match a character key.
int ch(char c) { return static_cast<unsigned char>(c); }

// What a typed sequence leaves as the value and the last key.
struct EditCase {
  const char* what;
  Value initial;
  std::string picture;
  std::vector<int> keys;
  Value expected;
  // The key that ended the entry: an end key, or the last character typed when that filled the
  // final position.
  int lastKey;
};

// The cases turn on where the cursor stands. With "@K" a character typed first clears the old
// text, so "Hallo" becomes "We" padded to five; after Right it only overwrites position 1, giving
// "HXllo". In insert mode "abcd" takes an x at position 1, becomes "axbcd" and is cut back to four
// positions, "axbc".
TEST_F(FieldEntryTest, EditsAsThePictureAndTheKeysSay) {
  using namespace key;
  const int smallAUmlaut = ch("ä"_cp[0]);
  // clang-format off
  const EditCase cases[] = {
      {"@K replaces on the first character", "Hallo", "@K", {'W', 'e', kReturn}, "We   ", kReturn},
      {"@K is cancelled by a cursor move", "Hallo", "@K", {kRight, 'X', kReturn}, "HXllo", kReturn},
      {"@! upper-cases umlauts", "abc", "@!", {smallAUmlaut, 'b', kReturn}, "ÄBC"_cp, kReturn},
      {"@! A ends after one letter", "J", "@! A", {'n'}, "N", 'n'},
      {"@! A refuses a digit", "J", "@! A", {'5', kReturn}, "J", kReturn},
      {"@! 9999 reads a number", 1, "@! 9999", {'1', '2', kReturn}, 12, kReturn},
      {"@! 9999 ends on the fourth digit", 1, "@! 9999", {'1', '2', '3', '4'}, 1234, '4'},
      {"@! 9999 refuses a letter", 7, "@! 9999", {'x', kReturn}, 7, kReturn},
      {"Esc gives back the old value", "Hallo", "@K", {'W', kEsc}, "Hallo", kEsc},
      {"Esc gives back the old number", 3, "@! 9999", {'9', kEsc}, 3, kEsc},
      {"overwrite replaces", "abcd", "XXXX", {kRight, 'x', kReturn}, "axcd", kReturn},
      {"Ins inserts, the rest moves right", "abcd", "XXXX", {kIns, kRight, 'x', kReturn}, "axbc", kReturn},
      {"Del closes the gap", "abcd", "XXXX", {kDel, kReturn}, "bcd ", kReturn},
      {"Backspace removes the one before", "abcd", "XXXX", {kRight, kRight, kBackspace, kReturn}, "acd ", kReturn},
      {"Ctrl+Y clears to the end", "abcd", "XXXX", {kRight, kRight, kCtrlY, kReturn}, "ab  ", kReturn},
      {"End goes behind the text", "ab  ", "XXXX", {kEnd, 'c', kReturn}, "abc ", kReturn},
      {"Left stops at the first position", "ab", "XX", {kLeft, kLeft, 'z', kReturn}, "zb", kReturn},
      {"text keeps its width", "ab", "@K", {'x', kReturn}, "x ", kReturn},
      {"the part beyond the positions is kept", "abcdef", "XXX", {'z', kReturn}, "zbcdef", kReturn},
      {"a search term of X positions", "   ", "XXX", {'d', 'o', 'c'}, "doc", 'c'},
      {"an untouched value comes back as it was", "ja", "@!", {kReturn}, "ja", kReturn},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A new platform keeps the insert mode switched on by one case, or keys it left unread, from
    // changing the next.
    HeadlessPlatform fresh;
    for (int k : c.keys) {
      fresh.keys().type(k);
    }
    FieldEntry entry(fresh.context(), 10, 20, c.initial, c.picture);
    EntryResult r = entry.run();
    EXPECT_EQ(r.value, c.expected) << c.what;
    EXPECT_EQ(r.lastKey, c.lastKey) << c.what;
    // The keyboard must report the same last key as the result, since callers may ask either one.
    EXPECT_EQ(fresh.keyboard().lastKey(), c.lastKey) << c.what;
    // Keys left over mean that the entry stopped too soon. An entry that stops too late shows up
    // in the last key instead.
    EXPECT_TRUE(fresh.keys().empty()) << c.what << ": the entry ended early";
  }
}

TEST_F(FieldEntryTest, EndKeysEndTheEntryWithTheTypedValue) {
  const int endKeys[] = {key::kReturn, key::kTab,  key::kShiftTab,
                         key::kPgUp,   key::kPgDn, key::kCtrlEnd};
  // The "x" clears "ab" because of "@K" and is padded back to two characters, so each key must
  // hand over "x " and not the old value.
  for (int k : endKeys) {
    HeadlessPlatform fresh;
    fresh.keys().type({ch('x'), k});
    EntryResult r = FieldEntry(fresh.context(), 0, 0, "ab", "@K").run();
    EXPECT_EQ(r.value, "x ") << k;
    EXPECT_EQ(r.lastKey, k);
    EXPECT_TRUE(r.changed);
  }
}

TEST_F(FieldEntryTest, UpAndDownEndTheEntryOnlyWhileTheExitSettingIsOn) {
  for (int k : {key::kUp, key::kDown}) {
    HeadlessPlatform off;
    off.keys().type({k, key::kReturn});
    // With the setting off the arrow key is consumed without effect and the Return behind it ends
    // the entry.
    EXPECT_EQ(FieldEntry(off.context(), 0, 0, "ab").run().lastKey, key::kReturn);

    HeadlessPlatform on;
    on.context().keyboard.entry().exitOnUpDown = true;
    on.keys().type({k, key::kReturn});
    EXPECT_EQ(FieldEntry(on.context(), 0, 0, "ab").run().lastKey, k);
    // The arrow key itself ended the entry, so the Return is still waiting unread.
    EXPECT_EQ(on.keys().remaining(), 1u);
  }
}

TEST_F(FieldEntryTest, InsertModeIsProgramWideAndShapesTheCursor) {
  // Starts from a shape that the entry does not use itself, so the last check can tell a restored
  // cursor from one left as it was while editing.
  ctx.screen.setCursorShape(CursorShape::kHidden);
  std::vector<CursorShape> seen;
  p.keys().type(ch('a'));
  // Steps queued with at() run between the keys around them, so this one sees the cursor after the
  // "a" and before Ins.
  p.keys().at([&] { seen.push_back(ctx.screen.cursorShape()); });
  p.keys().type(key::kIns);
  p.keys().at([&] { seen.push_back(ctx.screen.cursorShape()); });
  p.keys().type(key::kReturn);
  FieldEntry(ctx, 0, 0, "abc", "XXX").run();
  EXPECT_EQ(seen, (std::vector{CursorShape::kNormal, CursorShape::kInsert}));
  // Insert mode stays on after the entry has ended, while the cursor shape goes back.
  EXPECT_TRUE(ctx.keyboard.entry().insert);
  EXPECT_EQ(ctx.screen.cursorShape(), CursorShape::kHidden);
}

TEST_F(FieldEntryTest, InsertIndicatorOnTheTopRowWhileTheStatusLineIsOn) {
  ctx.keyboard.entry().statusLine = true;
  // Lies across columns 58 to 70, so the indicator in columns 60 to 62 covers the "t d" in the
  // middle. The blanks recorded after the second Ins are still the entry's own; the old text
  // returns only when the entry ends.
  ctx.screen.write(0, 58, "alt der Zeile"_cp);
  std::vector<std::string> seen;
  p.keys().type(key::kIns);
  p.keys().at([&] { seen.push_back(ctx.screen.textAt(0, 60, 3)); });
  p.keys().type(key::kIns);
  p.keys().at([&] { seen.push_back(ctx.screen.textAt(0, 60, 3)); });
  p.keys().type(key::kReturn);
  FieldEntry(ctx, 5, 0, "abc").run();
  EXPECT_EQ(seen, (std::vector<std::string>{"Ins", "   "}));
  EXPECT_EQ(ctx.screen.textAt(0, 58, 13), "alt der Zeile");
}

TEST_F(FieldEntryTest, EnhancedColoursWhileEditingStandardAtRest) {
  uint8_t during = 0;
  p.keys().type(ch('x'));
  p.keys().at([&] { during = ctx.screen.cell(10, 20).attr; });
  p.keys().type(key::kReturn);
  FieldEntry(ctx, 10, 20, "ab", "@K", "W+/B,GR+/R").run();
  // The attribute is background times 16 plus foreground: yellow on red is 4 and 14, so 0x4E. The
  // first pair, bright white on blue, gives 0x1F once the entry is at rest.
  EXPECT_EQ(during, 0x4E);
  EXPECT_EQ(ctx.screen.cell(10, 20).attr, 0x1F);
  EXPECT_EQ(ctx.screen.textAt(10, 20, 3), "x  ");
}

TEST_F(FieldEntryTest, NumberIsShownRightAlignedAndStaysANumber) {
  FieldEntry entry(ctx, 5, 0, 42, "@! 9999");
  entry.display();
  EXPECT_EQ(ctx.screen.textAt(5, 0, 4), "  42");
  EXPECT_EQ(entry.width(), 4);
  // The first digit clears the old number, so the result is 7 and not 42 with a digit put in
  // front.
  p.keys().type({ch('7'), key::kReturn});
  EntryResult r = entry.run();
  ASSERT_TRUE(r.value.isNumber());
  EXPECT_EQ(r.value.number(), 7);
  EXPECT_EQ(ctx.screen.textAt(5, 0, 4), "   7");
}

TEST_F(FieldEntryTest, HandlerKeyRunsTheHandlerAndTheEntryGoesOn) {
  // Names the running function for as long as this object lives; the handler call below reports
  // that name.
  ActiveFunction active(ctx.keyboard.trace(), "H_CENTG");
  HandlerCall got;
  ctx.keyboard.setHandler(key::kF1, [&](const HandlerCall& call) {
    got = call;
    // The handler may wipe the whole screen because it puts back what it saved. The Esc is read
    // inside the handler, so the entry never sees it and goes on with the "b" behind "a".
    SavedRect under = ctx.screen.save({0, 0, 24, 79});
    ctx.screen.clear({0, 0, 24, 79});
    ctx.keyboard.waitKey();  // the help reads its own Esc
    ctx.screen.restore(under);
  });
  p.keys().type({ch('a'), key::kF1, key::kEsc, ch('b'), key::kReturn});
  FieldEntry entry(ctx, 3, 0, "   ", "XXX", std::nullopt, "xGetVar");
  EntryResult r = entry.run();
  EXPECT_EQ(r.value, "ab ");
  EXPECT_EQ(r.lastKey, key::kReturn);
  EXPECT_EQ(got.function, "H_CENTG");
  EXPECT_EQ(got.variable, "xGetVar");
  EXPECT_EQ(ctx.screen.textAt(3, 0, 3), "ab ");
}

// The browse engine's Right handler moves the entry's cursor and ends the
// entry with Tab when the cursor is already in the last position.
TEST_F(FieldEntryTest, HandlerCanMoveTheCursorOfTheRunningEntry) {
  FieldEntry entry(ctx, 0, 0, "abc", "@K");
  std::vector<int> positions;
  ctx.keyboard.setHandler(key::kRight, [&](const HandlerCall&) {
    int before = entry.position();
    entry.moveRight();
    positions.push_back(entry.position());
    // An unchanged position means the cursor was already on the last one. The first Right moves 0
    // to 1, the "x" moves on to 2, and the second Right finds 2 before and after, so Tab is placed
    // and ends the entry.
    if (entry.position() == before) {
      ctx.keyboard.putKey(key::kTab);
    }
  });
  p.keys().type({key::kRight, ch('x'), key::kRight});
  EntryResult r = entry.run();
  EXPECT_EQ(positions, (std::vector{1, 2}));
  EXPECT_EQ(r.lastKey, key::kTab);
  EXPECT_EQ(r.value, "axc");  // the move cancelled "@K": only position 2 changed
}

TEST(FormatWithPicture, WidthAndLookOfAValue) {
  struct Case {
    Value value;
    const char* picture;
    std::string_view shown;
  };
  // A number too wide for its picture is shown as asterisks, never cut. A number whose picture has
  // no digit positions is right-aligned in ten columns, and an empty value gives empty text.
  const Case cases[] = {
      {"J", "@! A", "J"},      {1, "@! 9999", "   1"},   {"ab", "@!", "AB"},
      {12345, "9999", "****"}, {"Hallo", "@K", "Hallo"}, {"ab", "XXXX", "ab  "},
      {5, "@K", "         5"}, {2.5, "99.9", " 2.5"},    {"äx"_cp, "@!", "ÄX"_cp},
      {Value(), "@K", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatWithPicture(c.value, c.picture), c.shown) << c.picture;
  }
}

// A number field's text was read with strtod: "1e3" read as 1000, "inf" as
// infinity and "0x1A" as 26, none of which the field showed.
TEST(ReadEntryNumber, ReadsWhatTheFieldShows) {
  struct Case {
    const char* text;
    double number;
  };
  for (const Case& c :
       {Case{"   12", 12}, Case{" -2.5", -2.5}, Case{"+7", 7}, Case{"1 234", 1234}, Case{"", 0},
        Case{"  ", 0}, Case{"abc", 0}, Case{"12abc", 12}, Case{".5", 0.5}, Case{"1.2.3", 1.2},
        Case{"-0", 0}, Case{"1e3", 1}, Case{"inf", 0}, Case{"nan", 0}, Case{"0x1A", 0}}) {
    // Blanks are skipped, even between digits, and reading stops at the first character that does
    // not fit: "1.2.3" gives 1.2 and "1e3" gives 1. Text that does not begin with a number gives
    // 0.
    EXPECT_EQ(readEntryNumber(c.text), c.number) << '"' << c.text << '"';
  }
  // Needed besides the table, because -0.0 compares equal to 0 and would pass there.
  EXPECT_FALSE(std::signbit(readEntryNumber("-0")));
}

}  // namespace
