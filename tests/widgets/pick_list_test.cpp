/*
 * Runs pickList over a small rectangle with scripted keys and checks the chosen item, the
 * callback's calls and the drawn cells. The list calls back with mode 0 when idle, 1 or 2 when a
 * move would pass the first or last item, 3 for a key it does not handle itself and 4 when nothing
 * can be chosen; the answers used here are 0 to end, 1 to choose, 2 to go on and 3 to search by
 * letter. Items count from 1, rows from 0. When the script runs out the platform supplies Esc,
 * which ends runs that have no end key of their own. Recorded calls pile up over several runs in
 * one test until they are cleared.
 */
#include "widgets/pick_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

namespace {

using Call = std::tuple<int, int, int>;  // mode, item, row

// An empty `selectable` leaves all items open to choice; otherwise entry 0 of the list stands for
// item 1.
PickOptions startAt(int item, int row = 0, std::vector<bool> selectable = {}) {
  PickOptions o;
  o.initialItem = item;
  o.initialRow = row;
  o.selectable = std::move(selectable);
  return o;
}

// Ten items in a four-row rectangle; the callback records every call and
// answers as a plain list does: Return chooses, Esc ends, letters search.
class PickListTest : public ::testing::Test {
 protected:
  // Both corners belong to the area: rows 5 to 8 make four rows, columns 10 to 19 make ten
  // columns, just enough for "Eintrag 10".
  static constexpr Rect kArea{5, 10, 8, 19};

  PickListTest() {
    for (int i = 1; i <= 10; ++i) {
      items.push_back(Text::ofBytes("Eintrag " + std::to_string(i)));
    }
  }

  // The callback is not given the key, so it asks the keyboard. The keys count only in mode 3: in
  // the other modes the last key is an older one, and a Return left from an earlier run would
  // choose an item in the first idle call of the next.
  int answer(int mode) {
    int k = p.keyboard().lastKey();
    if (mode == 3 && k == key::kReturn) {
      return 1;
    }
    if (mode == 3 && k == key::kEsc) {
      return 0;
    }
    if (mode == 3 && key::isCharacter(k)) {
      return 3;
    }
    if (mode == 4) {
      return 0;
    }
    return 2;
  }

  int run(std::initializer_list<int> keys, const PickOptions& options = {}) {
    p.keys().type(keys);
    return pickList(
        p.context(), kArea, items,
        [this](int mode, int item, int row) {
          // The call is recorded before onCall runs, so the list of calls is complete even when
          // the hook changes the screen or places keys.
          calls.emplace_back(mode, item, row);
          if (onCall) {
            onCall(mode);
          }
          return answer(mode);
        },
        options);
  }

  std::vector<Call> callsOf(int mode) const {
    std::vector<Call> out;
    for (const auto& c : calls) {
      if (std::get<0>(c) == mode) {
        out.push_back(c);
      }
    }
    return out;
  }

  std::string shown(int r) { return p.screen().textAt(kArea.top + r, kArea.left, 10); }
  uint8_t attr(int r) { return p.screen().cell(kArea.top + r, kArea.left).attr; }

  HeadlessPlatform p;
  std::vector<Text> items;
  std::vector<Call> calls;
  std::function<void(int)> onCall;
};

struct MoveCase {
  const char* what;
  int initial;
  std::vector<int> keys;
  int chosen;
};

// A page is the four rows of the rectangle: PgDn goes from 1 to 5, and from 9 it stops at 10
// rather than 13. After Ctrl+PgDn the rows show items 7 to 10, so Ctrl+Home lands on 7.
TEST_F(PickListTest, MovementKeysMoveTheHighlight) {
  using namespace key;
  const MoveCase cases[] = {
      {"Down moves one item", 1, {kDown, kDown}, 3},
      {"Up moves one item", 5, {kUp}, 4},
      {"PgDn moves one page", 1, {kPgDn}, 5},
      {"PgDn stops at the last item", 9, {kPgDn}, 10},
      {"PgUp moves one page", 10, {kPgUp}, 6},
      {"PgUp stops at the first item", 3, {kPgUp}, 1},
      {"Ctrl+PgDn goes to the last item", 2, {kCtrlPgDn}, 10},
      {"Ctrl+PgUp goes to the first item", 9, {kCtrlPgUp}, 1},
      {"Ctrl+End goes to the last item shown", 1, {kCtrlEnd}, 4},
      {"Ctrl+Home goes to the first item shown", 1, {kCtrlPgDn, kCtrlHome}, 7},
      {"Up on the first item stays", 1, {kUp}, 1},
      {"Down on the last item stays", 10, {kDown}, 10},
      {"Ctrl+PgUp on the first item stays", 1, {kCtrlPgUp}, 1},
  };
  for (const auto& c : cases) {
    HeadlessPlatform fresh;
    for (int k : c.keys) {
      fresh.keys().type(k);
    }
    fresh.keys().type(kReturn);
    // The fixture's run() is bound to the shared platform, so each case needs a callback that
    // reads the keyboard of its own fresh one.
    auto returnChooses = [&](int mode, int, int) {
      return mode == 3 && fresh.keyboard().lastKey() == kReturn ? 1 : 2;
    };
    EXPECT_EQ(pickList(fresh.context(), kArea, items, returnChooses, startAt(c.initial)), c.chosen)
        << c.what;
  }
}

TEST_F(PickListTest, MovingPastTheEndsCallsModesOneAndTwo) {
  // The list reports both keys with the item and row unchanged and then goes on, so Return still
  // chooses item 1.
  EXPECT_EQ(run({key::kUp, key::kPgUp, key::kReturn}), 1);
  EXPECT_EQ(callsOf(1), (std::vector<Call>{{1, 1, 0}, {1, 1, 0}}));
  calls.clear();
  // Starting on item 10 shows items 7 to 10, which puts the highlight on row 3.
  EXPECT_EQ(run({key::kDown, key::kPgDn, key::kReturn}, startAt(10)), 10);
  EXPECT_EQ(callsOf(2), (std::vector<Call>{{2, 10, 3}, {2, 10, 3}}));
}

TEST_F(PickListTest, KeysPlacedByTheCallbackAreReadAsIfTyped) {
  // A wrapping list: above the first item goes to the last, Home to the first.
  onCall = [this](int mode) {
    if (mode == 1) {
      // The placed key is read before the Return that was typed: Up on item 1 brings mode 1,
      // Ctrl+PgDn moves to 10, and only then does Return choose.
      p.keyboard().putKey(key::kCtrlPgDn);
    }
    // The list does not handle Home itself, so it arrives in mode 3. It is no character, so
    // answer() returns 2 and the list goes on to read the placed key.
    if (mode == 3 && p.keyboard().lastKey() == key::kHome) {
      p.keyboard().putKey(key::kCtrlPgUp);
    }
  };
  EXPECT_EQ(run({key::kUp, key::kReturn}), 10);
  EXPECT_EQ(run({key::kDown, key::kDown, key::kHome, key::kReturn}, startAt(1)), 1);
}

TEST_F(PickListTest, IdleCallComesOnlyWhenNoKeyIsWaiting) {
  run({key::kDown, key::kDown});  // typed one by one, then the script's Esc
  EXPECT_EQ(calls, (std::vector<Call>{{0, 1, 0}, {0, 2, 1}, {0, 3, 2}, {3, 3, 2}}));
  calls.clear();
  // Both keys are waiting from the start, so the list works through them first and the first idle
  // call already reports item 3.
  p.keys().typeAhead({key::kDown, key::kDown});
  run({});
  EXPECT_EQ(calls, (std::vector<Call>{{0, 3, 2}, {3, 3, 2}}));
}

TEST_F(PickListTest, FirstLetterSearchStepByStep) {
  items = {"Apfel"_cp, "Birne"_cp, "Banane"_cp, "Kirsche"_cp, "Brot"_cp, "Äpfel"_cp};
  struct Case {
    int from;
    int key;
    int to;
  };
  const int smallAUmlaut = static_cast<unsigned char>("ä"_cp[0]);
  // The search starts behind the current item and wraps. From 5, "b" passes items 6 and 1 and
  // stops at 2; from 4, "k" looks at 5, 6, 1, 2 and 3 before it comes back to 4.
  const Case cases[] = {
      {3, 'b', 5},           // after the current item
      {5, 'b', 2},           // wraps to the top
      {2, 'B', 3},           // upper and lower case alike
      {4, 'x', 4},           // no match: the highlight stays
      {1, smallAUmlaut, 6},  // ä finds Ä
      {4, 'k', 4},           // the current item is the last one looked at
  };
  for (const auto& c : cases) {
    calls.clear();
    EXPECT_EQ(run({c.key, key::kReturn}, startAt(c.from)), c.to) << c.from << " " << c.key;
  }
}

TEST_F(PickListTest, UnselectableItemsAreSkippedAndShownInTheUnselectedPair) {
  // The fifth pair is for items that cannot be chosen. As attributes, W/N is 0x07, N/W is 0x70 and
  // R/N is 0x04, the three values checked below.
  p.screen().setColor("W/N,N/W,N,N,R/N");
  PickOptions options = startAt(2, 0, {true, false, false, true});
  // Item 2 cannot be chosen: the list starts on 4.
  EXPECT_EQ(run({key::kReturn}, options), 4);
  EXPECT_EQ(run({key::kUp, key::kReturn}, options), 1);
  // Moves step over items 2 and 3 in both directions: Up goes from 4 to 1, Down from 1 back to 4.
  // Rows 0 to 3 then show items 1 to 4 with the highlight on row 3.
  EXPECT_EQ(run({key::kUp, key::kDown, key::kReturn}, options), 4);
  EXPECT_EQ(attr(0), 0x07);
  EXPECT_EQ(attr(1), 0x04);
  EXPECT_EQ(attr(2), 0x04);
  EXPECT_EQ(attr(3), 0x70);
  // Ctrl+PgUp goes to the first item that can be chosen.
  EXPECT_EQ(run({key::kCtrlPgUp, key::kReturn}, startAt(4, 0, {false, true})), 2);
}

TEST_F(PickListTest, NoSelectableItemCallsModeFour) {
  // Ten false entries, one for each item. Mode 4 must come as the first call, before any idle
  // call, and its answer 0 ends the list without a choice.
  EXPECT_EQ(run({key::kReturn}, startAt(1, 0, std::vector<bool>(10, false))), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(std::get<0>(calls.front()), 4);
  items.clear();
  calls.clear();
  // An empty list is treated like one in which nothing can be chosen.
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(std::get<0>(calls.front()), 4);
}

TEST_F(PickListTest, EscEndsAListWithoutChoiceEvenWhenTheCallbackGoesOn) {
  std::vector<Text> none = {"nur Text"_cp};
  p.keys().type({'a', key::kEsc});
  // This callback answers 2 to everything, so the list itself has to end on Esc; otherwise it
  // could not be left.
  int r = pickList(
      p.context(), kArea, none, [](int, int, int) { return 2; }, startAt(1, 0, {false}));
  EXPECT_EQ(r, 0);
  // The "a" was read and passed over, and the Esc behind it was read as well.
  EXPECT_TRUE(p.keys().empty());
}

TEST_F(PickListTest, ScrollsWhenTheHighlightLeavesTheWindow) {
  run({key::kDown, key::kDown, key::kDown, key::kDown});
  // Four Downs lead from item 1 to 5. The window moves by a single row, just far enough to show
  // item 5 at the bottom.
  EXPECT_EQ(shown(0), "Eintrag 2 ");
  EXPECT_EQ(shown(3), "Eintrag 5 ");
  EXPECT_EQ(attr(3), 0x70);
  EXPECT_EQ(attr(0), 0x07);
  EXPECT_EQ(calls.back(), (Call{3, 5, 3}));  // the closing Esc, on the last row
}

TEST_F(PickListTest, InitialRowPlacesTheInitialItem) {
  struct Case {
    int item;
    int row;
    int rowShown;  // where the item ends up
  };
  // The wish for a row gives way when the rectangle could not be filled. Item 6 on row 2 shows
  // items 4 to 7; item 2 on row 3 would need an item before the first, so it lands on row 1; item
  // 10 on row 0 would leave blank rows, so it lands on row 3.
  const Case cases[] = {{6, 2, 2}, {6, 0, 0}, {2, 3, 1}, {10, 0, 3}, {1, 9, 0}};
  for (const auto& c : cases) {
    calls.clear();
    run({}, startAt(c.item, c.row));
    EXPECT_EQ(calls.front(), (Call{0, c.item, c.rowShown})) << c.item << "/" << c.row;
    std::string name = "Eintrag " + std::to_string(c.item);
    EXPECT_EQ(shown(c.rowShown).substr(0, name.size()), name);
  }
}

// The colour chooser recolours the whole rectangle in its idle call; the
// highlight must still show afterwards.
TEST_F(PickListTest, HighlightIsDrawnAgainAfterTheIdleCall) {
  onCall = [this](int mode) {
    if (mode == 0) {
      for (int r = kArea.top; r <= kArea.bottom; ++r) {
        for (int c = kArea.left; c <= kArea.right; ++c) {
          // Keeps the character and changes only the colour, on the highlighted row too.
          p.screen().put(r, c, p.screen().cell(r, c).ch, 0x1F);
        }
      }
    }
  };
  run({key::kDown});
  EXPECT_EQ(attr(1), 0x70);
  // Only the current row is drawn again; the other rows keep the colour that the callback gave
  // them.
  EXPECT_EQ(attr(0), 0x1F);
}

TEST_F(PickListTest, ItemsArePaddedOrCutToTheWidth) {
  items = {"ab"_cp, "Ein sehr langer Eintrag"_cp, "Größe"_cp};
  run({});
  EXPECT_EQ(shown(0), "ab        ");
  EXPECT_EQ(shown(1), "Ein sehr l");
  EXPECT_EQ(shown(2), std::string("Größe     "_cp));
  // A row without an item is blanked.
  EXPECT_EQ(shown(3), "          ");
  // The column right of the rectangle must stay untouched by the long item.
  EXPECT_EQ(p.screen().textAt(kArea.top, kArea.right + 1, 1), " ");
}

// A deep directory tree once showed only branch lines on the highlighted
// row: its name lay beyond the rectangle.
TEST_F(PickListTest, TheCurrentItemWiderThanTheRectangleShowsItsEnd) {
  items = {"ab"_cp, "│  │  │  │  Kapitel     "_cp, "Ein sehr langer Eintrag"_cp};
  std::vector<std::string> seen;
  onCall = [&](int mode) {
    if (mode == 0) {
      seen.push_back(shown(0) + "|" + shown(1) + "|" + shown(2));
    }
  };
  run({key::kDown, key::kDown, key::kEsc});
  // Only the current item shows its end: "«" takes the first column and the last nine characters
  // follow, trailing blanks not counted, so "  Kapitel" fits. Once the highlight leaves, the row
  // shows its beginning again.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"ab        |" + std::string("│  │  │  │"_cp) + "|Ein sehr l",
                                      "ab        |" + std::string("«  Kapitel"_cp) + "|Ein sehr l",
                                      "ab        |" + std::string("│  │  │  │"_cp) + "|" +
                                          std::string("«r Eintrag"_cp)}));
}

TEST_F(PickListTest, HandlerKeyRunsItsHandlerAndTheListGoesOn) {
  int ran = 0;
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall&) { ++ran; });
  EXPECT_EQ(run({key::kDown, key::kF1, key::kDown, key::kReturn}), 3);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(callsOf(3).size(), 1u) << "F1 must not reach the callback";
}

}  // namespace
