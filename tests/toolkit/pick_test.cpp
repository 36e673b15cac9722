/*
 * Runs H_WAHL, a list with text search, collective terms and a scroll bar, on a headless platform.
 * Keys and callbacks are queued before the call and taken in order, so search puts a whole F2
 * dialogue in the queue and draws nothing itself. The tests tell where the highlight went from the
 * 1-based entry that Return chooses, and recognise refused or cancelled input by the recorded
 * tones. thirtyEntries and treeArgs supply the list and arguments of the search tests.
 */
#include "toolkit/pick.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

namespace {

// A directory-tree-like list of 30 entries in which 7 and 20 hold "DOC".
Value thirtyEntries() {
  List l;
  for (int i = 1; i <= 30; ++i) {
    // Entry 7 holds the term in capitals after a path, entry 20 in small letters at its end, so
    // finding both with "doc" needs a search that ignores case and looks inside the text.
    l.emplace_back(i == 7 ? "C:\\DOCS" : i == 20 ? "old_doc" : "dir" + std::to_string(i));
  }
  return Value(l);
}

// The fourth switch letter turns on the F2 search, and a fifth the F3 jump to collective terms;
// the default stops at the fourth.
PickArgs treeArgs(const char* switches = "TTTT") {
  PickArgs a;
  a.top = a.left = a.right = 100;
  a.bottom = 22;
  a.switches = switches;
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.hint = "Aktuelles Verzeichnis: C:\\"_cp.bytes();
  a.color = "W/B,N/W";
  return a;
}

// Types F2, a term and Return.
void search(HeadlessPlatform& p, std::string_view term) {
  p.keys().type(key::kF2);
  p.keys().typeText(term);
  p.keys().type(key::kReturn);
}

struct Travel {
  std::vector<int> keys;  // after the search for "doc"
  int chosen;
};

class PickSearch : public ::testing::TestWithParam<Travel> {};

}  // namespace

TEST_P(PickSearch, TheHighlightTravelsToTheEntriesHoldingTheTerm) {
  HeadlessPlatform p;
  Value list = thirtyEntries();
  // The term fills the 3 places of "doc"; the rest of the field stays blank.
  search(p, "doc");
  // The search has put the highlight on 7. Down goes to 20, and a further Down wraps to 7; Up from
  // 7 wraps back to 20. End and Home stop at the last and first match, not at 30 and 1.
  for (int k : GetParam().keys) {
    p.keys().type(k);
  }
  p.keys().type(key::kReturn);
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(ThirtyEntries, PickSearch,
                         ::testing::Values(Travel{{}, 7}, Travel{{key::kDown}, 20},
                                           Travel{{key::kDown, key::kDown}, 7},
                                           Travel{{key::kUp}, 20},
                                           Travel{{key::kDown, key::kUp}, 7},
                                           Travel{{key::kEnd}, 20}, Travel{{key::kHome}, 7}));

TEST(Pick, ASecondTermWithoutMatchEndsTheSearchWithTheLowTone) {
  HeadlessPlatform p;
  Value list = thirtyEntries();
  search(p, "doc");
  // Overwrite the kept term: the field starts with "doc" and the cursor at its start.
  search(p, "zzz");
  // Down steps from 7 to 8, not to the match at 20, which shows that search mode has ended while
  // the highlight stayed.
  p.keys().type({key::kDown, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), 8);
  ASSERT_FALSE(p.sound().tones.empty());
  EXPECT_EQ(p.sound().tones.back().hertz, 220);
  EXPECT_EQ(p.sound().tones.back().ticks, 3);
}

TEST(Pick, F2ThenEscSoundsTheHighToneAndOffersTheTermAgain) {
  HeadlessPlatform p;
  Value list = thirtyEntries();
  search(p, "doc");
  p.keys().type({key::kF2, key::kEsc, key::kF2});
  bool seen = false;
  p.keys().at([&] {
    seen = true;
    EXPECT_NE(p.row(11).find("doc"), std::string::npos) << p.dump();
    EXPECT_NE(p.row(24).find("Suchbegriff eingeben oder überschreiben"), std::string::npos);
  });
  p.keys().type(key::kEsc);
  // Search mode is off: Down moves one entry from 7.
  p.keys().type({key::kDown, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), 8);
  EXPECT_TRUE(seen);
  // One tone for each of the two Esc presses that left the input field; the search that found
  // entry 7 is silent.
  ASSERT_EQ(p.sound().tones.size(), 2u);
  for (const auto& t : p.sound().tones) {
    EXPECT_EQ(t.hertz, 2220);
    EXPECT_EQ(t.ticks, 1);
  }
}

TEST(Pick, ReturnOnACollectiveTermSoundsTheLowToneAndGoesOn) {
  HeadlessPlatform p;
  // \xAE is the marker of a collective term when the switches name no other. The space after it
  // also ends the hex escape, which would otherwise take in the F of Farben.
  Value list(List{Value("\xAE Tiere"), Value("Hund"), Value("\xAE Farben"), Value("rot")});
  // Return on entry 1 is refused with the tone and the list stays open, so Down and Return choose
  // 2.
  p.keys().type({key::kReturn, key::kDown, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs("TTTTT")), 2);
  ASSERT_EQ(p.sound().tones.size(), 1u);
  EXPECT_EQ(p.sound().tones[0].hertz, 220);
}

TEST(Pick, F3FromTheLastEntryGoesToTheFirstCollectiveTermFromTheTop) {
  HeadlessPlatform p;
  Value list(List{Value("Hund"), Value("\xAE Tiere"), Value("\xAE Farben"), Value("rot")});
  // End, F3 (to entry 2), Down to 3 ... F3 from 3 finds nothing after it and
  // wraps to 2; Up from 2 is entry 1.
  p.keys().type({key::kEnd, key::kF3});
  p.keys().at([&] { EXPECT_NE(p.row(24).find("Sammelbegr.: <F3>"), std::string::npos); });
  p.keys().type({key::kUp, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs("TTTTT")), 1);
  EXPECT_TRUE(p.sound().tones.empty());
}

TEST(Pick, F3IsIgnoredWhenNoEntryHoldsTheMarker) {
  HeadlessPlatform p;
  // F3 is switched on in this call, but no entry holds the marker: the help leaves it out, and
  // pressing it neither moves the highlight nor sounds.
  Value list(List{Value("eins"), Value("zwei"), Value("drei")});
  p.keys().at([&] {
    EXPECT_NE(p.row(24).find("Suchbegriff: <F2>"), std::string::npos) << p.row(24);
    EXPECT_EQ(p.row(24).find("F3"), std::string::npos);
  });
  p.keys().type({key::kF3, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs("TTTTT")), 1);
  EXPECT_TRUE(p.sound().tones.empty());
}

TEST(Pick, AOneEntryListShowsNoScrollBar) {
  HeadlessPlatform p;
  Value list(List{Value("C:\\")});
  p.keys().at([&] {
    EXPECT_EQ(p.dump().find("▓"), std::string::npos) << p.dump();
    EXPECT_EQ(p.dump().find("┬"), std::string::npos);
  });
  p.keys().type(key::kReturn);
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), 1);
}

TEST(Pick, BadListsGiveTheirCodesAndTheListIsCleaned) {
  HeadlessPlatform p;
  Value notAList("C:");
  EXPECT_EQ(H_WAHL(p.context(), notAList, treeArgs()), -2);
  Value empty(List{});
  EXPECT_EQ(H_WAHL(p.context(), empty, treeArgs()), -2);
  Value firstEmpty(List{Value(), Value("a")});
  EXPECT_EQ(H_WAHL(p.context(), firstEmpty, treeArgs()), -4);
  PickArgs narrow;
  narrow.left = 10;
  narrow.right = 13;
  Value one(List{Value("abc")});
  EXPECT_EQ(H_WAHL(p.context(), one, narrow), -3);

  // The 3 is dropped and the empty value cuts off "c", leaving "a" and "b". Esc does not undo the
  // cleaning.
  Value mixed(List{Value("a"), Value(3), Value("b"), Value(), Value("c")});
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_WAHL(p.context(), mixed, treeArgs()), 0);
  EXPECT_EQ(mixed.list().size(), 2u);
}

TEST(Pick, TheScreenKeyHandlersAndColoursComeBack) {
  HeadlessPlatform p;
  std::string before = p.dump();
  int ran = 0;
  // The list handles F2 itself, so this handler must not run during the call and must be
  // registered again afterwards.
  p.keyboard().setHandler(key::kF2, [&](const HandlerCall&) { ++ran; });
  Value list = thirtyEntries();
  search(p, "doc");
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), 0);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(p.keyboard().hasHandler(key::kF2));
  EXPECT_EQ(p.dump(), before);
}

TEST(Pick, TheKeyHelpLineFollowsTheSearchSwitches) {
  struct Case {
    const char* switches;
    const char* help;
  };
  const Case cases[] = {
      {"TTFFF", "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchen: <1. Zeichen>"},
      {"TTFTF", "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchbegriff: <F2>"},
      {"TTFFT", "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Sammelbegriff: <F3>"},
      {"TTFTT", "Wählen: <Ret>  Abbr.: <Esc>  Scroll.: <Curs>  Suchbegr.: <F2>  Sammelbegr.: <F3>"},
  };
  for (const auto& c : cases) {
    HeadlessPlatform p;
    // An entry with the marker is needed, or the help would not name F3. With both searches on,
    // the short wording is used: it is exactly 80 characters, where the long words would need 93.
    Value list(List{Value("\xAE Tiere"), Value("Hund")});
    std::string row;
    p.keys().at([&] { row = p.row(24); });
    p.keys().type(key::kEsc);
    EXPECT_EQ(H_WAHL(p.context(), list, treeArgs(c.switches)), 0);
    EXPECT_NE(row.find(c.help), std::string::npos) << c.switches << ": " << row;
  }
}

TEST(Pick, TheSixthSwitchCharacterIsTheMarker) {
  HeadlessPlatform p;
  Value list(List{Value("# Tiere"), Value("Hund"), Value("# Farben"), Value("rot")});
  // F3 from entry 1 goes to entry 3; Return there is refused, Down chooses 4.
  p.keys().type({key::kF3, key::kReturn, key::kDown, key::kReturn});
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs("TTTTT#")), 4);
  ASSERT_EQ(p.sound().tones.size(), 1u);
}

TEST(Pick, TheScrollBarThumbFollowsTheHighlight) {
  HeadlessPlatform p;
  Value list = thirtyEntries();
  // The box spans rows 0 to 22; the thumb starts on row 2 and rests on row
  // 1 + 30/30 * 19 = 20 at the last entry.
  int startRow = -1, endRow = -1;
  // Gives the first row with the thumb character, or -1, which matches neither expected row.
  auto thumb = [&] {
    for (int r = 0; r < kRows; ++r) {
      if (p.row(r).find("▓") != std::string::npos) {
        return r;
      }
    }
    return -1;
  };
  p.keys().at([&] { startRow = thumb(); });
  p.keys().type(key::kEnd);
  p.keys().at([&] { endRow = thumb(); });
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_WAHL(p.context(), list, treeArgs()), 0);
  EXPECT_EQ(startRow, 2);
  EXPECT_EQ(endRow, 20);
}
