/*
 * Runs H_MENUE and WINMENU on a headless platform with scripted input. Keys and callbacks are
 * queued before the call and taken in order, so a callback checks the open menu before the next
 * key moves or closes it. menuPair builds the item and hint lists, and the main menu with its
 * arguments serves the tests of placement and restoring. Rows are compared as text and as runs of
 * attributes, written as hex value times number of cells.
 */
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "support/screen_rows.h"

using namespace vok;
using namespace vok::literals;
using vok::test::attributeRuns;
using vok::test::repeated;
using vok::test::rowOf;

namespace {

Value menuPair(std::vector<Value> items) {
  List hints;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Hints are numbered from 0 in step with the items. A title uses up number 0, so the first
    // item after it shows "Hinweis 1".
    hints.emplace_back("Hinweis " + std::to_string(i));
  }
  return Value(List{Value(List(items.begin(), items.end())), Value(hints)});
}

Value mainMenu() {
  return menuPair({"VOKTARIS", "Aufnahme", "Bearbeiten", "Training", "Suchen", "Daten",
                   "Einstellungen", "Laufwerke", "Information", "Ende"});
}

// The arguments the main menu is shown with.
MenuArgs mainMenuArgs(const std::string& color) {
  MenuArgs a;
  a.top = a.left = a.right = 100;
  a.bottom = 21;
  // The fourth letter makes the first text a title, and the fifth lets a typed first letter choose
  // at once. The first letter, F here, would turn wrapping on.
  a.switches = "FTFTT";
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.color = color;
  return a;
}

}  // namespace

TEST(Menu, MainMenuPlacementPutsTitleOnRow4AndFrameOnRows6And16) {
  HeadlessPlatform p;
  Value pair = mainMenu();
  MenuArgs a = mainMenuArgs("W+/B,N/W");
  bool checked = false;
  p.keys().at([&] {
    checked = true;
    // Title, blank row and an 11-row box make 13 of the 22 rows from 0 to 21; half of the 9 left
    // over, truncated, gives row 4.
    EXPECT_EQ(p.row(4), rowOf(36, "VOKTARIS"));
    EXPECT_EQ(p.row(5), rowOf(0, ""));
    EXPECT_EQ(p.row(6), rowOf(31, "┌───────────────┐"));
    EXPECT_EQ(p.row(7), rowOf(31, "│ Aufnahme      │"));
    EXPECT_EQ(p.row(15), rowOf(31, "│ Ende          │"));
    EXPECT_EQ(p.row(16), rowOf(31, "└───────────────┘"));
    EXPECT_EQ(p.row(23), rowOf(35, "Hinweis 1"));
    EXPECT_EQ(p.row(24),
              rowOf(1,
                    "Wählen: <Return> <1.Zeichen>   Abbrechen: <Escape>   Scrollen: <Cursor> "
                    "<Bild>"));
    // The box and the rows in the menu's colours, the first item highlighted.
    EXPECT_EQ(attributeRuns(p.screen(), 4), "07*36 1F*8 07*36");
    // 1F is W+/B and 70 is N/W. The runs add up to 80 cells: 31 outside, frame and blank, 13
    // highlighted for the longest item, blank and frame, 32 outside.
    EXPECT_EQ(attributeRuns(p.screen(), 7), "07*31 1F*2 70*13 1F*2 07*32");
    EXPECT_EQ(attributeRuns(p.screen(), 8), "07*31 1F*17 07*32");
    EXPECT_EQ(attributeRuns(p.screen(), 23), "1F*80");
    EXPECT_EQ(attributeRuns(p.screen(), 24), "1F*80");
  });
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_MENUE(p.context(), pair, a), 0);
  EXPECT_TRUE(checked);
}

TEST(Menu, CleaningDropsNonTextsAndCutsAtTheFirstEmptySlot) {
  HeadlessPlatform p;
  Value pair = menuPair({"Titel", "Eins", Value(5), Value(), "Drei"});
  p.keys().type(key::kReturn);
  MenuArgs a;
  a.switches = "FTTTT";
  // The number is dropped, the empty slot cuts off Drei and the title goes too, so Eins is left.
  // The result 1 counts without the title.
  EXPECT_EQ(H_MENUE(p.context(), pair, a), 1);
  EXPECT_EQ(pair.list()[0].list().size(), 1u);  // the title was removed as well
}

TEST(Menu, BadPairsGiveNegativeResults) {
  HeadlessPlatform p;
  MenuArgs withTitle;
  withTitle.switches = "FFFT";
  Value notAList("x");
  EXPECT_EQ(H_MENUE(p.context(), notAList, {}), -2);
  Value onlyTitle = menuPair({"Titel"});
  EXPECT_EQ(H_MENUE(p.context(), onlyTitle, withTitle), -2);
  // The title does not count as an item, so the empty slot behind it is the first item and gives
  // -4.
  Value emptyFirst = menuPair({"Titel", Value(), "Zwei"});
  EXPECT_EQ(H_MENUE(p.context(), emptyFirst, withTitle), -4);
  Value narrow = menuPair({"Eins", "Zwei"});
  MenuArgs tiny;
  tiny.left = 10;
  tiny.right = 12;
  EXPECT_EQ(H_MENUE(p.context(), narrow, tiny), -3);
}

struct KeyCase {
  const char* name;
  std::string switches;
  std::vector<int> keys;
  int result;
};

TEST(Menu, KeysChooseMoveAndWrap) {
  const KeyCase cases[] = {
      {"Return chooses the preselected", "FTFFT", {key::kReturn}, 1},
      {"Up on the first stays without wrap", "FTFFT", {key::kUp, key::kReturn}, 1},
      {"Up on the first wraps to the last", "TTFFT", {key::kUp, key::kReturn}, 4},
      {"Down on the last wraps to the first", "TTFFT", {key::kEnd, key::kDown, key::kReturn}, 1},
      {"End goes to the last", "FTFFT", {key::kEnd, key::kReturn}, 4},
      {"a chooses the current item at once", "FTFFT", {'a'}, 1},
      {"b moves to Bearbeiten and chooses it", "FTFFT", {'b'}, 2},
      {"x chooses nothing", "FTFFT", {'x', key::kReturn}, 1},
      {"Ä chooses nothing without such an item", "FTFFT", {0x84, key::kReturn}, 1},
      {"b only moves without switch 5", "FTFFF", {'b', key::kDown, key::kReturn}, 3},
      {"Esc gives 0", "FTFFT", {key::kDown, key::kEsc}, 0},
  };
  for (const auto& c : cases) {
    HeadlessPlatform p;
    Value pair = menuPair({"Aufnahme", "Bearbeiten", "Abbruch", "Zuletzt"});
    // With switch 5 on, the cases 'a' and 'b' queue no Return, so the letter must end the call by
    // itself. With it off, 'b' goes to 2, Down to 3 and Return chooses 3.
    for (int k : c.keys) {
      p.keys().type(k);
    }
    MenuArgs a;
    a.switches = c.switches;
    a.top = a.left = a.bottom = a.right = 100;
    EXPECT_EQ(H_MENUE(p.context(), pair, a), c.result) << c.name;
  }
}

TEST(Menu, AutomaticRowsKeepClearOfTheKeyHelpAndHintRows) {
  // Bottom 100 with rows 24 and 23 gives 22; top 100 with a key-help row 1 gives 2.
  HeadlessPlatform p;
  // 21 items and the frame need 23 rows, just what lies from 0 to 22, so the frame must sit on the
  // limits. The second menu gets rows 2 to 24, again 23.
  Value pair = menuPair(std::vector<Value>(21, Value("Punkt")));
  MenuArgs a;
  a.top = a.bottom = 100;
  a.keyHelpRow = 24;
  a.hintRow = 23;
  p.keys().at([&] {
    EXPECT_EQ(p.row(0), rowOf(0, "┌" + repeated("─", 78) + "┐"));
    EXPECT_EQ(p.row(22), rowOf(0, "└" + repeated("─", 78) + "┘"));
  });
  p.keys().type(key::kEsc);
  H_MENUE(p.context(), pair, a);

  HeadlessPlatform q;
  Value pair2 = menuPair(std::vector<Value>(21, Value("Punkt")));
  MenuArgs b;
  b.top = b.bottom = 100;
  b.keyHelpRow = 1;
  q.keys().at([&] {
    EXPECT_EQ(q.row(2), rowOf(0, "┌" + repeated("─", 78) + "┐"));
    EXPECT_EQ(q.row(24), rowOf(0, "└" + repeated("─", 78) + "┘"));
  });
  q.keys().type(key::kEsc);
  H_MENUE(q.context(), pair2, b);
}

TEST(Menu, EscLeavesScreenCursorAndColoursAsTheyWere) {
  HeadlessPlatform p;
  p.screen().setColor("GR+/B");
  // Row 10 lies under the menu's box on rows 6 to 16, so the dumps match only if the covered cells
  // are put back.
  p.screen().write(10, 0, Text::ofBytes(std::string(80, '#')));
  p.screen().setCursor(3, 7);
  p.screen().setCursorShape(CursorShape::kInsert);
  std::string before = p.dump();
  Value pair = mainMenu();
  MenuArgs a = mainMenuArgs("W+/R,N/W");
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_MENUE(p.context(), pair, a), 0);
  EXPECT_EQ(p.dump(), before);
  EXPECT_EQ(p.screen().colorText(), "GR+/B");
  EXPECT_EQ(p.screen().cursorRow(), 3);
  EXPECT_EQ(p.screen().cursorCol(), 7);
  EXPECT_EQ(p.screen().cursorShape(), CursorShape::kInsert);
}

TEST(Menu, F1HandlerStaysActiveInsideTheMenu) {
  HeadlessPlatform p;
  std::string seen;
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& c) { seen = c.function; });
  Value pair = menuPair({"Eins", "Zwei"});
  p.keys().type({key::kF1, key::kReturn});
  EXPECT_EQ(H_MENUE(p.context(), pair, {}), 1);
  EXPECT_EQ(seen, "H_MENUE");
}

TEST(AlertBox, ButtonsAreChosenWithCursorAndReturn) {
  HeadlessPlatform p;
  p.keys().at([&] {
    EXPECT_EQ(p.row(8), rowOf(0, ""));
    // The button row sets the width: 11 + 3 + 9 characters, two blanks and two frame cells make
    // 27, and (80 - 27) / 2 truncates to 26.
    EXPECT_EQ(p.row(9), rowOf(26, "┌─────────────────────────┐"));
    EXPECT_EQ(p.row(10), rowOf(26, "│  Drucker nicht bereit   │"));
    EXPECT_EQ(p.row(11), rowOf(26, "│      bitte prüfen       │"));
    EXPECT_EQ(p.row(12), rowOf(26, "│                         │"));
    EXPECT_EQ(p.row(13), rowOf(26, "│ Wiederholen   Abbrechen │"));
    EXPECT_EQ(p.row(14), rowOf(26, "└─────────────────────────┘"));
    EXPECT_EQ(attributeRuns(p.screen(), 10), "07*26 47*27 07*27");
    // The box is 47; the 11 cells of 17 are Wiederholen, highlighted before a key is pressed, so
    // Right moves to button 2.
    EXPECT_EQ(attributeRuns(p.screen(), 13), "07*26 47*2 17*11 47*14 07*27");
  });
  p.keys().type({key::kRight, key::kReturn});
  EXPECT_EQ(WINMENU(p.context(), "Drucker nicht bereit;bitte prüfen"_cp, "Wiederholen"_cp,
                    "Abbrechen"_cp),
            2);
  p.keys().type(key::kEsc);
  EXPECT_EQ(WINMENU(p.context(), "Fehler"_cp, "OK"_cp), 0);
}
