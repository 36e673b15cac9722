// What the grid does around the entry of a cell: the keys that open it, the
// engine's Right, Left and F3 handlers inside it, the external function,
// and Ins in append mode.
#include "browse_fixture.h"

using namespace vok;
using namespace vok::browse_testing;

TEST_F(GridTest, RightAndLeftAtTheEndsOfAnEntryMoveToTheNeighbouringColumn) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int column;
  } cases[] = {
      {"right through the whole field", std::vector<int>(10, key::kRight), 2},
      {"right inside the field stays", std::vector<int>(5, key::kRight), 1},
  };
  // Return opens the entry on position 1 of 10. Nine Rights reach position 10 and the tenth leaves
  // for column 2, while five stop at position 6 and column 1 stays current.
  for (const auto& c : cases) {
    makeTable(5);
    passes.clear();
    p.keys().type(key::kReturn);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    p.keys().type({key::kEsc});  // leaves an entry still open, then the grid
    EXPECT_EQ(browse(), kBrowseEscape) << c.what;
    EXPECT_EQ(last().column, c.column) << c.what;
  }
  makeTable(5);
  passes.clear();
  // Opens the entry in column 3 with the cursor on its first position, so one Left is enough to
  // leave it for column 2.
  p.keys().type({key::kCtrlEnd, key::kReturn, key::kLeft, key::kF3});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(last().column, 2);
}

TEST_F(GridTest, F3InsideAnEntryEndsTheEngine) {
  makeTable(5);
  p.keys().type({key::kDown, 'a', key::kF3});
  EXPECT_EQ(browse(), 0);
  // The table is left on the record that was being edited, not on the one browse started from.
  EXPECT_EQ(table->recno(), 2u);
}

TEST_F(GridTest, TheExternalFunctionRunsInsideAnEntryOfTheCurrentCell) {
  makeTable(5);
  List seen;
  functions.add("SonderFunktion", [&](const List& a) {
    seen = a;
    return Value();
  });
  BrowseArgs a = args();
  a.externFunction = "sonderfunktion";  // names are found in any case
  // F2 on column 2 opens the entry and calls the function from inside it; Return then ends the
  // entry and F3 the grid.
  p.keys().type({key::kRight, key::kF2, key::kReturn, key::kF3});
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  // The same four arguments that the edit hooks receive.
  EXPECT_EQ(seen, (List{"WORD", 2, false, false}));
  // The handler for the key lasts no longer than the call of browse, so F2 is free again for the
  // caller.
  EXPECT_FALSE(p.keyboard().hasHandler(key::kF2));
}

TEST_F(GridTest, InsInAppendModeTogglesTheInsertModeAndTheCursor) {
  makeTable(3);
  std::vector<CursorShape> shapes;
  auto look = [&] { shapes.push_back(p.screen().cursorShape()); };
  p.keys().type(key::kIns);  // outside append mode: nothing
  p.keys().at(look);
  p.keys().type({key::kCtrlPgDn, key::kDown});
  p.keys().at(look);
  p.keys().type(key::kIns);
  p.keys().at(look);
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  // Hidden in the grid even after Ins, normal on the blank row, and the insert shape once Ins has
  // switched the mode.
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::kHidden, CursorShape::kNormal,
                                              CursorShape::kInsert}));
  // The insert mode outlives the call.
  EXPECT_TRUE(p.keyboard().entry().insert);
}

TEST_F(GridTest, OddFramesNeverBreakTheGrid) {
  struct Case {
    // Frames with one row or none between the borders, bottom above top, right before left, too
    // few columns for a field, and frames squeezed against the screen edge.
    int top, left, bottom, right;
  } cases[] = {{2, 0, 3, 40}, {2, 0, 2, 40},   {8, 0, 4, 40},  {2, 30, 12, 10},
               {2, 0, 12, 3}, {0, 79, 24, 79}, {24, 0, 24, 79}};
  for (const auto& c : cases) {
    // Headings and footings take further rows from frames that are already too small.
    for (bool headings : {false, true}) {
      makeTable(5);
      Value def = headings ? definition({}, List{"Wort"}, List{"unten"}) : definition();
      BrowseArgs a = args();
      a.top = c.top;
      a.left = c.left;
      a.bottom = c.bottom;
      a.right = c.right;
      a.keyHelpRow = Value();
      a.hintRow = Value();
      // Movement, paging, panning, append mode and the key help in one run. The check is that F3
      // still ends it with 0, not what was painted.
      p.keys().type({key::kDown, key::kPgDn, key::kRight, key::kCtrlRight, key::kEnd,
                     key::kCtrlPgDn, key::kDown, key::kUp, key::kF10, key::kF3});
      EXPECT_EQ(browse(def, a), 0) << c.top << " " << c.left << " " << c.bottom << " " << c.right;
    }
  }
}
