/*
 * Runs H_FARBE on a headless platform and checks its result, what it draws and what it leaves
 * behind. Input is scripted: keys and callbacks are queued before the call and taken in that
 * order, so a callback sees the screen as it stands between two keys. The box position that
 * follows from the settings call is shared as a constant. H_FARBE changes the caller's pair in
 * place, so tests that loop over cases build a new pair and platform for each.
 */
#include "toolkit/color_chooser.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

namespace {

// Four named colour settings; the two longest names are 16 characters.
Value colorPair() {
  // The two lists run in parallel, so entry 3 is "Schwarz auf Weiß" with "N/W,W+/B". The order
  // matters, as the tests compare results with these 1-based positions.
  return Value(List{
      Value(List{"Weiß auf Blau"_cp, "Gelb auf Rot", "Schwarz auf Weiß"_cp, "Grün auf Schwarz"_cp}),
      Value(List{"W+/B,N/W", "GR+/R,W+/R", "N/W,W+/B", "G+/N,N/G"})});
}

// The call of the settings screen.
ColorChooserArgs settingsArgs() {
  ColorChooserArgs a;
  // 100 lies off the 80 by 25 screen and asks for automatic placement. Bottom is fixed at 22,
  // which leaves rows 0 to 22 for the box.
  a.top = a.left = a.right = 100;
  a.bottom = 22;
  a.switches = "FT";
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.hint = std::string("Wählen Sie eine geeignete Farbe aus!"_cp);
  a.color = "W+/B,N/BG";
  return a;
}

std::string trimmed(const HeadlessPlatform& p, int r) {
  std::string s = p.row(r);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

uint8_t standardOf(std::string_view spec) { return parseColorSpec(spec).standard; }
uint8_t enhancedOf(std::string_view spec) { return parseColorSpec(spec).enhanced; }

// With the settings call and four entries the box is rows 8 to 13 (the
// slack of 17 rows leaves halves, truncated), columns 30 to 49; the names
// are in rows 9 to 12 from column 32.
constexpr Rect kBox{8, 30, 13, 49};

// The attributes of the box's cells, the highlight bar's cells left out.
std::set<uint8_t> boxAttributes(HeadlessPlatform& p, int barRow) {
  // A set folds equal attributes together, so comparing it with a one-element set proves that
  // frame, blanks and names share a single colour.
  std::set<uint8_t> seen;
  for (int r = kBox.top; r <= kBox.bottom; ++r) {
    for (int c = kBox.left; c <= kBox.right; ++c) {
      // The bar covers columns 32 to 47, the 16 cells of the longest name. The frame and the
      // blanks beside it still count, even on the bar's row.
      if (r == barRow && c >= kBox.left + 2 && c <= kBox.right - 2) {
        continue;
      }
      seen.insert(p.screen().cell(r, c).attr);
    }
  }
  return seen;
}

}  // namespace

TEST(ColorChooser, SettingsCallPlacesTheBoxAndWritesKeyHelpAndHint) {
  HeadlessPlatform p;
  Value pair = colorPair();
  bool checked = false;
  p.keys().at([&] {
    checked = true;
    const std::string pad(30, ' ');
    EXPECT_EQ(trimmed(p, 7), "");
    EXPECT_EQ(trimmed(p, 8), pad + "┌──────────────────┐");
    EXPECT_EQ(trimmed(p, 9), pad + "│ Weiß auf Blau    │");
    EXPECT_EQ(trimmed(p, 10), pad + "│ Gelb auf Rot     │");
    EXPECT_EQ(trimmed(p, 11), pad + "│ Schwarz auf Weiß │");
    EXPECT_EQ(trimmed(p, 12), pad + "│ Grün auf Schwarz │");
    EXPECT_EQ(trimmed(p, 13), pad + "└──────────────────┘");
    EXPECT_EQ(trimmed(p, 14), "");
    // The hint is centred: 36 characters leave (80 - 36) / 2 = 22 blanks before it.
    EXPECT_EQ(trimmed(p, 23), std::string(22, ' ') + "Wählen Sie eine geeignete Farbe aus!");
    // F2 has no function here, so the key help does not offer it.
    EXPECT_EQ(trimmed(p, 24),
              "  Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchen: <1. Zeichen>");
    EXPECT_EQ(p.screen().cell(24, 2).attr, standardOf("W+/B,N/BG"));
    EXPECT_EQ(p.screen().cursorShape(), CursorShape::kHidden);
  });
  p.keys().type(key::kReturn);
  EXPECT_EQ(H_FARBE(p.context(), pair, settingsArgs()), 1);
  EXPECT_TRUE(checked);
}

TEST(ColorChooser, PresetIsFoundIgnoringCaseAndOuterBlanksButNotByItsBeginning) {
  struct Case {
    const char* name;
    std::optional<std::string> preset;
    int start;
  } cases[] = {
      {"no preset", std::nullopt, 1},
      {"exact", "N/W,W+/B", 3},
      {"other case and outer blanks", "  g+/n,n/G ", 4},
      {"only its standard pair", "GR+/R", 1},
      {"a blank inside", "N/W, W+/B", 1},
      {"none of them", "R/W", 1},
  };
  for (const auto& c : cases) {
    HeadlessPlatform p;
    Value pair = colorPair();
    ColorChooserArgs a = settingsArgs();
    a.preset = c.preset;
    // Return with no move before it reports the entry the list started on. A preset must match a
    // whole colour string: "  g+/n,n/G " finds entry 4, while "GR+/R", just the first half of
    // entry 2, falls back to 1.
    p.keys().type(key::kReturn);
    EXPECT_EQ(H_FARBE(p.context(), pair, a), c.start) << c.name;
  }
}

TEST(ColorChooser, MovingTheHighlightRecoloursFrameAndNamesAtOnce) {
  HeadlessPlatform p;
  Value pair = colorPair();
  ColorChooserArgs a = settingsArgs();
  a.preset = "GR+/R,W+/R";  // entry 2 on row 10
  const uint8_t startBar = enhancedOf("GR+/R,W+/R");
  std::vector<std::set<uint8_t>> shown;
  std::vector<uint8_t> bars;
  // Runs between two keys, so it records the colours after the last move. The bar's row is passed
  // in and goes from 10 to 12 as Down is pressed twice.
  auto look = [&](int barRow) {
    shown.push_back(boxAttributes(p, barRow));
    bars.push_back(p.screen().cell(barRow, kBox.left + 2).attr);
  };
  p.keys().at([&] { look(10); });
  p.keys().type(key::kDown);
  p.keys().at([&] { look(11); });
  p.keys().type(key::kDown);
  p.keys().at([&] { look(12); });
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_FARBE(p.context(), pair, a), 0);

  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], std::set<uint8_t>{standardOf("GR+/R")});
  EXPECT_EQ(shown[1], std::set<uint8_t>{standardOf("N/W")});
  EXPECT_EQ(shown[2], std::set<uint8_t>{standardOf("G+/N")});
  // The bar keeps the highlight of the entry the list started on.
  EXPECT_EQ(bars, (std::vector<uint8_t>{startBar, startBar, startBar}));
}

TEST(ColorChooser, EntryWithoutAColourStringShowsAndGetsTheDefault) {
  HeadlessPlatform p;
  p.screen().clear({0, 0, kLastRow, kLastCol}, standardOf("R/W"));
  // Entry 1 has a number where its colour belongs and entry 2 has nothing at all; both are to get
  // the default.
  Value pair(List{Value(List{"Ohne Farbe", "Mit Farbe"}), Value(List{Value(3)})});
  uint8_t frame = 0;
  p.keys().at([&] { frame = p.screen().cell(0, 0).attr; });
  p.keys().type(key::kReturn);
  ColorChooserArgs a;  // the whole screen is the box
  EXPECT_EQ(H_FARBE(p.context(), pair, a), 1);
  EXPECT_EQ(frame, standardOf(kDefaultEntryColor));
  // The defaults are written into the caller's list, which grows from one element to two to match
  // the names.
  EXPECT_EQ(pair.list()[1].list(), (List{kDefaultEntryColor, kDefaultEntryColor}));

  // A colour list that is no list at all.
  Value noColors(List{Value(List{"Eins", "Zwei"}), Value(7)});
  p.keys().type({key::kDown, key::kReturn});
  EXPECT_EQ(H_FARBE(p.context(), noColors, a), 2);
  EXPECT_EQ(noColors.list()[1].list(), (List{kDefaultEntryColor, kDefaultEntryColor}));
}

TEST(ColorChooser, MonochromeDisplayPreviewsEveryEntryInWhiteOnBlack) {
  HeadlessPlatform p(false);
  Value pair = colorPair();
  std::set<uint8_t> shown;
  // Moves to entry 2 on row 10, whose own colour is GR+/R. The box must show W/N all the same,
  // while the result is still 2.
  p.keys().type(key::kDown);
  p.keys().at([&] { shown = boxAttributes(p, 10); });
  p.keys().type(key::kReturn);
  EXPECT_EQ(H_FARBE(p.context(), pair, settingsArgs()), 2);
  EXPECT_EQ(shown, std::set<uint8_t>{standardOf("W/N")});
}

TEST(ColorChooser, KeysMoveWrapAndSearch) {
  struct Case {
    const char* name;
    std::string switches;
    std::vector<int> keys;
    int result;
  } cases[] = {
      {"Up on the first wraps with switch 2", "FT", {key::kUp, key::kReturn}, 4},
      {"Down on the last wraps with switch 2", "FT", {key::kEnd, key::kDown, key::kReturn}, 1},
      {"Up on the first stays without", "TF", {key::kUp, key::kReturn}, 1},
      {"Down on the last stays without", "TFTTTT", {key::kEnd, key::kDown, key::kReturn}, 4},
      {"End and Home", "FT", {key::kEnd, key::kHome, key::kReturn}, 1},
      {"a letter moves to the next name with it", "FT", {'s', key::kReturn}, 3},
      {"search runs on from the current name", "FT", {'g', 'g', key::kReturn}, 4},
      {"F2 does nothing", "FT", {key::kF2, key::kReturn}, 1},
      {"a letter no name starts with", "FT", {'x', key::kReturn}, 1},
      {"Esc", "FT", {key::kDown, key::kEsc}, 0},
  };
  for (const auto& c : cases) {
    HeadlessPlatform p;
    Value pair = colorPair();
    ColorChooserArgs a = settingsArgs();
    a.switches = c.switches;
    // The list starts on entry 1. With 'g', 'g' the search goes to Gelb (2) and on to Grün (4),
    // and Return then chooses 4; a letter moves the highlight but does not choose.
    for (int k : c.keys) {
      p.keys().type(k);
    }
    EXPECT_EQ(H_FARBE(p.context(), pair, a), c.result) << c.name;
  }
}

TEST(ColorChooser, EscRestoresScreenColoursCursorAndKeyHandlers) {
  HeadlessPlatform p;
  Screen& screen = p.screen();
  screen.setColor("GR+/RB");
  // Rows 0 to 24 get the letters a to y, no two alike, so a row put back in the wrong place would
  // show.
  for (int r = 0; r < kRows; ++r) {
    screen.write(r, 0, TextView::ofBytes(std::string(kCols, static_cast<char>('a' + r % 26))));
  }
  screen.setColor("R/W,W/R");
  screen.setCursor(3, 7);
  screen.setCursorShape(CursorShape::kInsert);
  SavedRect before = screen.save({0, 0, kLastRow, kLastCol});
  int upCalls = 0, helpCalls = 0;
  std::string helpIn;
  // Counts calls that reach the caller's own Up handler. It must stay at 0 during the call, and
  // the handler must be registered again afterwards.
  p.keyboard().setHandler(key::kUp, [&](const HandlerCall&) { ++upCalls; });
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ++helpCalls;
    helpIn = call.function;
  });

  Value pair = colorPair();
  p.keys().type({key::kDown, key::kUp, key::kF1, key::kDown, key::kEsc});
  EXPECT_EQ(H_FARBE(p.context(), pair, settingsArgs()), 0);

  EXPECT_EQ(screen.save({0, 0, kLastRow, kLastCol}).cells, before.cells);
  EXPECT_EQ(screen.colorText(), "R/W,W/R");
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.cursorCol(), 7);
  EXPECT_EQ(screen.cursorShape(), CursorShape::kInsert);
  EXPECT_EQ(upCalls, 0) << "Up moves in the list";
  EXPECT_EQ(helpCalls, 1) << "the context help stays reachable";
  EXPECT_EQ(helpIn, "H_FARBE");
  EXPECT_TRUE(p.keyboard().hasHandler(key::kUp));
}

TEST(ColorChooser, BadArgumentsGiveNegativeResults) {
  HeadlessPlatform p;
  Value notAList("x");
  EXPECT_EQ(H_FARBE(p.context(), notAList, {}), -2);
  Value oneList(List{Value(List{"Eins"})});
  EXPECT_EQ(H_FARBE(p.context(), oneList, {}), -2);
  Value noNames(List{Value(List{}), Value(List{})});
  EXPECT_EQ(H_FARBE(p.context(), noNames, {}), -2);
  // Names that are not text are dropped; here that leaves none, so the result is the same -2 as
  // for an empty list.
  Value onlyNumbers(List{Value(List{Value(1), Value(2)}), Value(List{"R/W", "G/W"})});
  EXPECT_EQ(H_FARBE(p.context(), onlyNumbers, {}), -2);
  Value firstEmpty(List{Value(List{Value(), "Zwei"}), Value(List{"R/W", "G/W"})});
  EXPECT_EQ(H_FARBE(p.context(), firstEmpty, {}), -4);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST(ColorChooser, NoRoomForTheNamesGivesMinus3AndRestoresTheScreen) {
  HeadlessPlatform p;
  p.screen().write(5, 10, "abc"_cp);
  SavedRect before = p.screen().save({0, 0, kLastRow, kLastCol});
  Value pair = colorPair();
  ColorChooserArgs a;
  a.top = 5;
  a.left = 10;
  a.bottom = 10;
  // Columns 10 to 13 are four cells, which the two frame columns and the blanks beside them use
  // up, leaving 0 for the names.
  a.right = 13;
  a.switches = "FT";
  EXPECT_EQ(H_FARBE(p.context(), pair, a), -3);
  EXPECT_EQ(p.screen().save({0, 0, kLastRow, kLastCol}).cells, before.cells);
  EXPECT_EQ(p.screen().cursorShape(), CursorShape::kNormal);
}

TEST(ColorChooser, CleaningDropsNonTextNamesWithTheirColoursAndCutsAtAnEmptyName) {
  HeadlessPlatform p;
  Value pair(List{Value(List{"Rot", Value(5), "Blau", Value(), "Grün"}),
                  Value(List{"R/W", "G/W", "B/W", "W/N", "G/N"})});
  p.keys().type({key::kDown, key::kReturn});
  // Blau was third, but with the number before it gone it is entry 2: the result counts in the
  // cleaned list. The empty value cuts off Grün and its colour.
  EXPECT_EQ(H_FARBE(p.context(), pair, {}), 2);
  EXPECT_EQ(pair.list()[0].list(), (List{"Rot", "Blau"}));
  EXPECT_EQ(pair.list()[1].list(), (List{"R/W", "B/W"}));
}
