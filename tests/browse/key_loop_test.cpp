// The key loop: every navigation key from a few starting states, append mode
// entered and left, mandatory and skipped columns, hints, and program-wide
// handlers inside the grid.
#include "browse_fixture.h"
#include "platform/trace.h"

using namespace vok;
using namespace vok::browse_testing;

namespace {

struct KeyCase {
  const char* what;
  std::vector<int> keys;
  const char* options;
  // The record and the column expected at the end, both counted from 1.
  int recno;
  int column;
};

}  // namespace

TEST_F(GridTest, EachNavigationKeyLandsOnItsRecordAndColumn) {
  // The frame shows nine records, on rows 3 to 11, and a page is as long: Page Down goes from 1 to
  // 10 and 19, and a third one stops at 20. Page Up from 11 gives 2. View mode is used where a
  // Down on the last record would otherwise open the blank row. The Down after a closing Return
  // must have no effect.
  const KeyCase cases[] = {
      {"down", {key::kDown}, "FFFFFFFFFF", 2, 1},
      {"up at the top stays", {key::kUp}, "FFFFFFFFFF", 1, 1},
      {"up", {key::kDown, key::kDown, key::kDown, key::kUp}, "FFFFFFFFFF", 3, 1},
      {"page down", {key::kPgDn}, "FFFFFFFFFF", 10, 1},
      {"two pages down", {key::kPgDn, key::kPgDn}, "FFFFFFFFFF", 19, 1},
      {"page down on the last page goes to the last record",
       {key::kPgDn, key::kPgDn, key::kPgDn},
       "FFFFFTFFFF",
       20,
       1},
      {"page up", {key::kPgDn, key::kDown, key::kPgUp}, "FFFFFFFFFF", 2, 1},
      {"last record", {key::kCtrlPgDn}, "FFFFFFFFFF", 20, 1},
      {"first record", {key::kCtrlPgDn, key::kCtrlPgUp}, "FFFFFFFFFF", 1, 1},
      {"down on the last record in view mode", {key::kCtrlPgDn, key::kDown}, "FFFFFTFFFF", 20, 1},
      {"right", {key::kRight}, "FFFFFFFFFF", 1, 2},
      {"tab", {key::kTab, key::kTab}, "FFFFFFFFFF", 1, 3},
      {"right in the last column without wrap",
       {key::kRight, key::kRight, key::kRight},
       "FFFFFFFFFF",
       1,
       3},
      {"left in the first column without wrap", {key::kLeft}, "FFFFFFFFFF", 1, 1},
      {"shift+tab", {key::kCtrlEnd, key::kShiftTab}, "FFFFFFFFFF", 1, 2},
      {"end", {key::kEnd}, "FFFFFFFFFF", 1, 3},
      {"home", {key::kEnd, key::kHome}, "FFFFFFFFFF", 1, 1},
      {"ctrl+end", {key::kCtrlEnd}, "FFFFFFFFFF", 1, 3},
      {"ctrl+home", {key::kCtrlEnd, key::kCtrlHome}, "FFFFFFFFFF", 1, 1},
      {"right wraps to the next row", {key::kCtrlEnd, key::kRight}, "FFFFTFFFFF", 2, 1},
      {"left wraps to the previous row", {key::kDown, key::kDown, key::kLeft}, "FFFFTFFFFF", 2, 3},
      {"return in view mode ends", {key::kDown, key::kReturn, key::kDown}, "FFFFFTFFFF", 2, 1},
      {"return in pick mode ends", {key::kDown, key::kReturn, key::kDown}, "FFFFFFTFFF", 2, 1},
  };
  for (const auto& c : cases) {
    makeTable(20);
    // last() looks at the recorded passes, so those of the case before must not remain.
    passes.clear();
    for (int k : c.keys) {
      p.keys().type(k);
    }
    p.keys().type(key::kF3);
    EXPECT_EQ(browse(c.options), 0) << c.what;
    ASSERT_FALSE(passes.empty()) << c.what;
    EXPECT_EQ(last().recno, c.recno) << c.what;
    EXPECT_EQ(last().column, c.column) << c.what;
    // The table's own position has to agree with what the hook was told.
    EXPECT_EQ(static_cast<int>(table->recno()), c.recno) << c.what;
    EXPECT_FALSE(last().append) << c.what;
  }
}

TEST_F(GridTest, TheCursorStandsOnTheCurrentCellAndOnlyItIsHighlighted) {
  makeTable(20);
  int row = -1, col = -1;
  uint8_t current = 0, above = 0, left = 0;
  p.keys().type({key::kDown, key::kRight});
  // Reads the current cell, the cell above it and the cell to its left. Down and Right lead to row
  // 4 and to column 2, which starts at screen column 14.
  p.keys().at([&] {
    row = p.screen().cursorRow();
    col = p.screen().cursorCol();
    current = p.screen().cell(4, 14).attr;
    above = p.screen().cell(3, 14).attr;
    left = p.screen().cell(4, 1).attr;
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(col, 14);
  // Black on light grey, the reverse of the 0x07 of the neighbouring cells.
  EXPECT_EQ(current, 0x70);
  EXPECT_EQ(above, 0x07);
  EXPECT_EQ(left, 0x07);
}

TEST_F(GridTest, PagingDownScrollsTheRowsByAPage) {
  makeTable(30);
  std::string first, lastRow;
  p.keys().type(key::kPgDn);
  // Page Down brings record 10 to the top row 3, so record 18 stands on the last row, 11.
  p.keys().at([&] {
    first = rowTrim(3);
    lastRow = rowTrim(11);
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(first, "│wort10     │ word10     │   10         │");
  EXPECT_EQ(lastRow, "│wort18     │ word18     │   18         │");
}

TEST_F(GridTest, PanningShowsTheNextColumnsInANarrowFrame) {
  makeTable(5);
  Value def = definition();
  BrowseArgs a = args();
  // Leaves screen columns 1 to 19 inside the frame. WORT and WORD together would need 10 + 3 + 10
  // = 23, so WORT stands alone, while WORD and UNIT fit with 10 + 3 + 4 = 17.
  a.right = 20;
  std::vector<std::string> rows;
  std::vector<int> columns;
  auto look = [&] {
    rows.push_back(rowTrim(3));
    columns.push_back(p.screen().cursorCol());
  };
  p.keys().at(look);
  p.keys().type(key::kCtrlRight);
  p.keys().at(look);
  p.keys().type(key::kCtrlRight);
  p.keys().at(look);
  p.keys().type(key::kCtrlRight);  // nothing further to the right
  p.keys().at(look);
  p.keys().type(key::kCtrlLeft);
  p.keys().at(look);
  // A plain Right also moves the window when the column it enters is out of sight.
  p.keys().type({key::kCtrlHome, key::kRight});
  p.keys().at(look);
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, a), 0);
  ASSERT_EQ(rows.size(), 6u);
  const std::string one = "│wort01             │";
  const std::string two = "│word01     │    1  │";
  // The first pan already reaches the last column, so the second and third leave the row as it is,
  // and one pan to the left brings WORT back.
  EXPECT_EQ(rows, (std::vector<std::string>{one, two, two, two, one, two}));
  // The cursor goes with the window: in all six looks it stands on the leftmost column shown.
  EXPECT_EQ(columns, (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST_F(GridTest, DownOnTheLastRecordOpensAHighlightedBlankRow) {
  makeTable(20);
  std::string blank;
  uint8_t first = 0, second = 0;
  int cursorRow = 0, cursorCol = 0;
  CursorShape shape = CursorShape::kHidden;
  // Right comes before Down so that the test can tell whether the blank row is opened in column 1
  // or in the column that was current.
  p.keys().type({key::kCtrlPgDn, key::kRight, key::kDown});
  p.keys().at([&] {
    blank = rowTrim(11);
    first = p.screen().cell(11, 1).attr;
    second = p.screen().cell(11, 14).attr;
    cursorRow = p.screen().cursorRow();
    cursorCol = p.screen().cursorCol();
    shape = p.screen().cursorShape();
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(rowTrim(10), "");  // restored
  // The end position reads its number field as 0.
  EXPECT_EQ(blank, "│           │            │    0         │");
  EXPECT_EQ(first, 0x70);
  // Both cells checked are highlighted, not just the current one as on an ordinary row.
  EXPECT_EQ(second, 0x70);
  EXPECT_EQ(cursorRow, 11);
  // The cursor is back in column 1 although Down was pressed in column 2.
  EXPECT_EQ(cursorCol, 1);
  EXPECT_EQ(shape, CursorShape::kNormal);
  EXPECT_TRUE(last().append);
  // One past the 20 records: the blank row is the end position of the table and no record yet, as
  // the unchanged count below shows.
  EXPECT_EQ(last().recno, 21);
  EXPECT_EQ(last().column, 2);  // the hook is told the column the pass began in
  EXPECT_EQ(table->recordCount(), 20u);
}

TEST_F(GridTest, UpFromTheUntouchedBlankRowLeavesAppendModeAndIsUsedUp) {
  makeTable(20);
  std::string above;
  CursorShape shape = CursorShape::kNormal;
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kUp});
  p.keys().at([&] {
    // Record 20 has kept its row 10 while the blank row was open on row 11.
    above = rowTrim(10);
    shape = p.screen().cursorShape();
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_FALSE(last().append);
  EXPECT_EQ(last().recno, 20);  // not 19: the key only left append mode
  EXPECT_EQ(table->recordCount(), 20u);
  EXPECT_EQ(shape, CursorShape::kHidden);
  EXPECT_EQ(above, "│wort20     │ word20     │   20         │");
}

TEST_F(GridTest, PageDownAndDownInAppendModeStayOnTheBlankRow) {
  makeTable(3);
  // Page Down and Down have no effect on the blank row, but Right still changes the column.
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kPgDn, key::kDown, key::kRight});
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_TRUE(last().append);
  // Three records, so 4 is the end position.
  EXPECT_EQ(last().recno, 4);
  EXPECT_EQ(last().column, 2);
  EXPECT_EQ(table->recordCount(), 3u);
}

TEST_F(GridTest, LeavingAppendModeWithEachVerticalKey) {
  // Each of these keys is used up by leaving append mode. Ctrl+PgUp would otherwise go on to
  // record 1, but the grid stays on record 12.
  for (int k : {key::kUp, key::kPgUp, key::kCtrlPgUp, key::kCtrlPgDn}) {
    makeTable(12);
    passes.clear();
    p.keys().type({key::kCtrlPgDn, key::kDown, k, key::kF3});
    ASSERT_EQ(browse(), 0) << k;
    EXPECT_FALSE(last().append) << k;
    EXPECT_EQ(last().recno, 12) << k;
  }
}

TEST_F(GridTest, AnEmptyTableStartsInAppendModeOnOneBlankRow) {
  // Two ways of being empty: a table without records, and five records of which none passes the
  // filter.
  for (const char* filter : {"", "UNIT > 100"}) {
    makeTable(filter[0] != 0 ? 5 : 0, filter);
    passes.clear();
    // The only column is mandatory: the first move into the empty table is
    // allowed all the same, and the blank row does not force an entry.
    Value def = definition(List{"T"});
    std::vector<std::string> rows;
    std::string help;
    uint8_t attr = 0;
    // Runs before the first key, so it sees the grid as it opens, with the blank row already
    // there.
    p.keys().at([&] {
      rows = {rowTrim(3), rowTrim(4)};
      help = rowTrim(24);
      attr = p.screen().cell(3, 14).attr;
    });
    // Typed on the blank row, this opens the entry, and the next look finds the edit-mode line in
    // place of the key help.
    p.keys().type('x');
    std::string during, editLine;
    p.keys().at([&] {
      during = p.screen().textAt(3, 1, 10);
      editLine = rowTrim(24);
    });
    p.keys().type({key::kReturn, key::kF3});
    ASSERT_EQ(browse(def, args()), 0) << filter;
    ASSERT_EQ(rows.size(), 2u) << filter;
    EXPECT_EQ(rows[0], "│           │            │    0         │") << filter;
    EXPECT_EQ(rows[1], "│           │            │              │") << filter;
    EXPECT_EQ(attr, 0x70) << filter;
    EXPECT_NE(help.find("Speichern: <F3>"), std::string::npos) << filter;
    EXPECT_EQ(during, "x         ") << filter;
    EXPECT_NE(editLine.find("Editiermodus!"), std::string::npos) << filter;
    // Stops here if passes are missing, since passes[2] is read below.
    ASSERT_GE(passes.size(), 3u) << filter;
    EXPECT_FALSE(passes[0].append) << filter;  // the prepared Down
    EXPECT_TRUE(passes[2].append) << filter;   // the blank row opened
  }
}

TEST_F(GridTest, ARightWrapInAppendModeStaysOnTheBlankRow) {
  makeTable(4);
  // Ctrl+End and Right wrap from column 3 to column 1. On an ordinary row this would also go to
  // the next record, but below the blank row there is none.
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kCtrlEnd, key::kRight, key::kF3});
  ASSERT_EQ(browse("FFFFTFFFFF"), 0);
  EXPECT_TRUE(last().append);
  EXPECT_EQ(last().column, 1);
  EXPECT_EQ(last().recno, 5);
}

TEST_F(GridTest, AnEmptyMandatoryFieldForcesItsEntryAndHoldsTheRow) {
  makeTable(20);
  table->goTo(20);  // the physically last record
  ASSERT_TRUE(table->put("WORD", "").isOk());
  table->goTo(2);
  ASSERT_TRUE(table->put("WORD", "").isOk());
  // Back to the first record, because filling in the test data has moved the table.
  table->goTop();
  // The first character of a column's flags makes it mandatory, here for WORD.
  Value def = definition(List{"F", "T", "F"});
  std::string help;
  // Right enters the empty WORD of record 2, and the entry opens without a further key; the next
  // look proves it by the edit-mode line.
  p.keys().type({key::kDown, key::kRight});
  p.keys().at([&] { help = rowTrim(24); });
  // The two Downs try to leave the row while the field is still empty, and the last checks find
  // record 2 and column 2 still current.
  p.keys().type({key::kDown, key::kDown, key::kEsc});
  EXPECT_EQ(browse(def, args()), kBrowseEscape);
  EXPECT_NE(help.find("Editiermodus!"), std::string::npos);
  EXPECT_EQ(last().recno, 2);
  EXPECT_EQ(last().column, 2);
}

TEST_F(GridTest, TheMandatoryCheckOnTheLastRecordOpensTheEmptyField) {
  makeTable(5);
  table->goTo(5);
  ASSERT_TRUE(table->put("WORD", "").isOk());
  // browse has to start at the top, so that Ctrl+PgDn is what reaches record 5.
  table->goTop();
  Value def = definition(List{"F", "T", "F"});
  std::string help;
  int col = 0;
  // Down onto record 5 (column 1 is not mandatory), then Up: the check
  // before the newest record is left makes column 2 current and opens it.
  p.keys().type({key::kCtrlPgDn, key::kUp});
  p.keys().at([&] {
    help = rowTrim(24);
    col = p.screen().cursorCol();
  });
  p.keys().type(key::kEsc);
  EXPECT_EQ(browse(def, args()), kBrowseEscape);
  EXPECT_NE(help.find("Editiermodus!"), std::string::npos);
  // Screen column 14 is the start of WORD: the check moved the cursor there from column 1.
  EXPECT_EQ(col, 14);
  EXPECT_EQ(last().recno, 5);
}

TEST_F(GridTest, SkippedColumnsAreStepppedOver) {
  struct Case {
    const char* what;
    // The fourth character marks a column to be skipped.
    List flags;
    std::vector<int> keys;
    int column;
    // Whether a refusal tone is expected. Return and a typed character on a skipped column sound
    // it and move on to column 2, while plain movement passes over such columns in silence.
    bool tone;
  } cases[] = {
      {"right over a skipped column", {"F", "FFFT", "F"}, {key::kRight}, 3, false},
      {"left over a skipped column", {"F", "FFFT", "F"}, {key::kCtrlEnd, key::kLeft}, 1, false},
      {"all to the right skipped turns back", {"F", "FFFT", "FFFT"}, {key::kRight}, 1, false},
      {"all skipped: column 1", {"FFFT", "FFFT", "FFFT"}, {key::kRight}, 1, false},
      {"return on a skipped column is refused", {"FFFT", "F", "F"}, {key::kReturn}, 2, true},
      {"a typed character on a skipped column", {"FFFT", "F", "F"}, {'a'}, 2, true},
      {"home onto a skipped column", {"FFFT", "F", "F"}, {key::kEnd, key::kHome}, 2, false},
  };
  for (auto& c : cases) {
    makeTable(5);
    passes.clear();
    // The number of tones is checked exactly, so the tones of the case before have to go.
    p.sound().tones.clear();
    Value def = definition(c.flags);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    p.keys().type(key::kF3);
    ASSERT_EQ(browse(def, args()), 0) << c.what;
    EXPECT_EQ(last().column, c.column) << c.what;
    ASSERT_EQ(p.sound().tones.size(), c.tone ? 1u : 0u) << c.what;
    // The first tone is read only where one is expected; the size check above has made sure that
    // it exists.
    if (c.tone) {
      EXPECT_EQ(p.sound().tones[0].hertz, 220) << c.what;
      EXPECT_EQ(p.sound().tones[0].ticks, 3) << c.what;
    }
  }
}

TEST_F(GridTest, HintsFollowTheColumnAndTheirFlagsWorkOnce) {
  makeTable(5);
  // The second character suppresses the hint the first time and the third writes it without
  // clearing the row.
  Value def = definition(List{"F", "FT", "FFT"});
  // The eighth list of the definition holds the hint texts, one for each column.
  def.list()[7] = List{"Hinweis eins", "Hinweis zwei", "Drei"};
  std::vector<std::string> hints;
  auto look = [&] { hints.push_back(rowTrim(23)); };
  p.keys().at(look);
  p.keys().type(key::kRight);  // column 2: suppressed once
  p.keys().at(look);
  p.keys().type(key::kLeft);
  p.keys().at(look);
  p.keys().type(key::kRight);  // column 2 again: now shown
  p.keys().at(look);
  p.keys().type(key::kRight);  // column 3: the row is not cleared first
  p.keys().at(look);
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, args()), 0);
  // A hint of 12 characters is centred on 80 columns: (80 - 12) / 2 = 34. "Drei" starts at 38,
  // four characters further on, and covers "eis " of the hint still standing there, which gives
  // "HinwDreizwei".
  const std::string pad(34, ' ');
  EXPECT_EQ(hints, (std::vector<std::string>{pad + "Hinweis eins", "", pad + "Hinweis eins",
                                             pad + "Hinweis zwei", pad + "HinwDreizwei"}));
  // The used flags are written back to the caller's definition as F, and the strings are filled up
  // to six characters.
  EXPECT_EQ(def.list()[6].list(), (List{"FFFFFF", "FFFFFF", "FFFFFF"}));
}

TEST_F(GridTest, WithoutAHintRowTheHintFlagsAreStillReset) {
  makeTable(5);
  Value def = definition(List{"F", "TTT", "F"});
  BrowseArgs a = args();
  a.hintRow = Value();
  p.keys().type({key::kRight, key::kF3});
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(rowTrim(23), "");
  // The second and third flags are used up even without a hint row; the first, the mandatory flag,
  // stays.
  EXPECT_EQ(def.list()[6].list()[1], Value("TFFFFF"));
}

TEST_F(GridTest, ProgramWideHandlersRunInsideTheGridWithTheCallersName) {
  makeTable(5);
  std::vector<HandlerCall> calls;
  // Both handlers are set before browse starts and belong to the caller; the grid has to let them
  // run while it waits for keys.
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& c) { calls.push_back(c); });
  p.keyboard().setHandler(key::kF7, [&](const HandlerCall& c) { calls.push_back(c); });
  // Names the running function in the trace for as long as this object lives, so it must outlast
  // the call of browse.
  ActiveFunction screen(p.keyboard().trace(), "AUFNAHME");
  std::string before, after;
  p.keys().type(key::kDown);
  p.keys().at([&] { before = p.dump(); });
  p.keys().type({key::kF1, key::kF7});
  p.keys().at([&] { after = p.dump(); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  ASSERT_EQ(calls.size(), 2u);
  // The handler is told the caller's function, not one of the grid's.
  EXPECT_EQ(calls[0].function, "AUFNAHME");
  EXPECT_EQ(calls[0].line, 0);
  EXPECT_EQ(calls[0].variable, "");
  // Running the two handlers has left the screen as it was, and record 2 is still current.
  EXPECT_EQ(after, before);
  EXPECT_EQ(last().recno, 2);
}

TEST_F(GridTest, AHeldKeyMovesOncePerCompletedPass) {
  makeTable(20);
  // Four Downs wait at the same time, as from a held key. One is carried out and the rest are
  // dropped with the completed pass, so the grid ends on record 2, not 5.
  p.keys().at([&] { p.keys().typeAhead({key::kDown, key::kDown, key::kDown, key::kDown}); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(last().recno, 2);
}

TEST_F(GridTest, AFrameTooSmallForADataRowStillRuns) {
  // With a heading as well, a bottom row of 3 or 2 leaves no room for data; the keys must still be
  // handled and F3 must end the grid with 0.
  for (int bottom : {3, 2}) {
    makeTable(5);
    Value def = definition({}, List{"Wort"});
    BrowseArgs a = args();
    a.bottom = bottom;
    p.keys().type({key::kDown, key::kPgDn, key::kRight, key::kCtrlPgDn, key::kDown, key::kF3});
    EXPECT_EQ(browse(def, a), 0) << bottom;
  }
}

TEST_F(GridTest, AWaitingKeyInterruptsTheRedrawUnlessOptionEightIsSet) {
  // Option 8 is the eighth character, index 7; the strings differ in nothing else.
  for (const char* options : {"FFFFFFFFFF", "FFFFFFFTFF"}) {
    makeTable(20);
    std::vector<int> cursorRows;
    BrowseArgs a = args(options);
    // The hook serves as a probe: it notes where the cursor stands when it is called, and on its
    // first call it also supplies the waiting keys.
    a.recordHook = "schauen";
    functions.add("schauen", [&](const List&) {
      cursorRows.push_back(p.screen().cursorRow());
      if (cursorRows.size() == 1) {
        // Ctrl+End repaints the row without a discard; Down then waits
        // while the next pass redraws.
        p.keys().typeAhead({key::kCtrlEnd, key::kDown});
      }
      return Value();
    });
    p.keys().type(key::kF3);
    Value def = definition();
    ASSERT_EQ(browse(def, a), 0) << options;
    // The second entry is read below, so the hook must have run at least twice.
    ASSERT_GE(cursorRows.size(), 2u) << options;
    // Complete, the cursor is on the grid's current cell; interrupted, it is
    // still where the hint of the new column left it.
    EXPECT_EQ(cursorRows[1], options[7] == 'T' ? 3 : 23) << options;
    // The Down that waited is carried out in both cases; the option changes when the redraw
    // finishes, not whether the key counts.
    EXPECT_EQ(table->recno(), 2u) << options;
  }
}
