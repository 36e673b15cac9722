// The entry of a cell: what is stored, where the cursor goes afterwards, the
// new record made on the blank row, the caller's edit hooks, a record that
// moves in the index order, and what option 9 commits to disk.
#include <fstream>
#include <iterator>

#include "browse_fixture.h"

using namespace vok;
using namespace vok::browse_testing;

namespace {

std::string trimmed(const Value& v) {
  std::string s = v.isText() ? v.text() : std::string();
  // For a text of blanks the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Reads the table behind the grid after a test has typed its keys. The two field readers put the
// record pointer back, so a check of one record does not disturb a later check of table->recno().
class EntryTest : public GridTest {
 protected:
  std::string wort(uint32_t recno) {
    uint32_t at = table->recno();
    table->goTo(recno);
    std::string s = trimmed(table->get("WORT"));
    table->goTo(at);
    return s;
  }
  std::string word(uint32_t recno) {
    uint32_t at = table->recno();
    table->goTo(recno);
    std::string s = trimmed(table->get("WORD"));
    table->goTo(at);
    return s;
  }
  // What the table file holds on disk right now.
  std::string onDisk() const {
    // Opens the file anew, past the table object, so a value the table still holds back in memory
    // does not show up here.
    std::ifstream in(dir.file("T.DBF"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST_F(EntryTest, TypingOverACellReplacesItsValueAndMovesToTheNextColumn) {
  makeTable(5);
  std::string shown;
  int cursorCol = 0;
  p.keys().type({'x', 'y', key::kReturn});
  // Runs between the Return and the F3. The screen has to be read here because browse restores
  // what was there before when it ends.
  p.keys().at([&] {
    shown = rowTrim(3);
    cursorCol = p.screen().cursorCol();
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(shown, "│xy         │ word01     │    1         │");
  // The frame takes screen column 0, the first field 1 to 10 and the separator 11 to 13, so column
  // 2 starts at 14.
  EXPECT_EQ(cursorCol, 14);
  EXPECT_EQ(last().column, 2);
  EXPECT_EQ(wort(1), "xy");
}

TEST_F(EntryTest, AFilledFieldEndsTheEntryWithAShortHighTone) {
  makeTable(5);
  // Ten characters fill the ten positions of WORT, so the entry ends with the last one and no
  // Return is typed.
  p.keys().typeText("abcdefghij");
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(wort(1), "abcdefghij");
  EXPECT_EQ(last().column, 2);
  ASSERT_FALSE(p.sound().tones.empty());
  EXPECT_EQ(p.sound().tones.back().hertz, 2200);
  EXPECT_EQ(p.sound().tones.back().ticks, 1);
}

TEST_F(EntryTest, RightAndLeftAtTheFieldEndsKeepTheTypedValue) {
  makeTable(5);
  p.keys().type('a');
  // The typed letter leaves the cursor on position 2. Eight Rights bring it to position 10 and the
  // ninth leaves the field.
  for (int i = 0; i < 9; ++i) {
    p.keys().type(key::kRight);  // to the last position, then beyond it
  }
  p.keys().at([&] { EXPECT_EQ(last().column, 2); });
  // After the letter the cursor is on position 2: the first Left goes back to position 1 and the
  // second leaves the field to the left.
  p.keys().type({'b', key::kLeft, key::kLeft});
  p.keys().at([&] { EXPECT_EQ(last().column, 1); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(wort(1), "a");
  EXPECT_EQ(word(1), "b");
}

TEST_F(EntryTest, PageDownInsideAnEntryMovesOneRowOrInAppendModeOnlyEndsIt) {
  makeTable(20);
  p.keys().type({'x', key::kPgDn, key::kF3});
  ASSERT_EQ(browse(), 0);
  // One row on, not a page: the same key outside an entry would have landed on record 10.
  EXPECT_EQ(last().recno, 2);
  EXPECT_EQ(wort(1), "x");

  makeTable(20);
  passes.clear();
  // Goes to record 20, opens the blank row below it and types into it. Page Down stores the value
  // as record 21 but moves neither the row nor the column.
  p.keys().type({key::kCtrlPgDn, key::kDown, 'x', key::kPgDn, key::kF3});
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(last().recno, 21);
  EXPECT_TRUE(last().append);
  EXPECT_EQ(last().column, 1);
  EXPECT_EQ(table->recordCount(), 21u);
}

TEST_F(EntryTest, AChangedSortKeyRedrawsTheGridWithTheRecordAtItsNewPlace) {
  makeTable(5);
  std::vector<std::string> rows;
  // Goes to the UNIT column of record 3 and types 0 over the 3. The index runs by UNIT, so the
  // record now sorts before record 1.
  p.keys().type({key::kDown, key::kDown, key::kCtrlEnd, '0', key::kReturn});
  p.keys().at([&] {
    // Five records and the empty row below them, to show that the old place of the record was
    // closed up.
    for (int r = 3; r <= 8; ++r) {
      rows.push_back(rowTrim(r));
    }
    EXPECT_EQ(p.screen().cursorRow(), 3);
  });
  p.keys().type({key::kDown, key::kF3});
  ASSERT_EQ(browse(), 0);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "│wort03     │ word03     │    0         │",
                      "│wort01     │ word01     │    1         │",
                      "│wort02     │ word02     │    2         │",
                      "│wort04     │ word04     │    4         │",
                      "│wort05     │ word05     │    5         │",
                      "│           │            │              │",
                  }));
  // The cursor stayed in the unit column; Down then went on in index order.
  EXPECT_EQ(last().recno, 1);
  EXPECT_EQ(last().column, 3);
}

TEST_F(EntryTest, OnTheBlankRowOnlyATypedValueMakesARecordWithTheDefaults) {
  makeTable(2);
  // The second list holds the default of each column, the sixth the pictures and the eighth the
  // hints. A new record takes "neu" and 7 from the defaults for the columns that were not typed.
  Value def = Value(List{List{"WORT", "WORD", "UNIT"}, List{"          ", "neu       ", 7}, List{},
                         List{}, List{}, List{"@K", "@K", "9999"}, List{},
                         List{"Hinweis eins", "Hinweis zwei", "Hinweis drei"}});
  std::string shown;
  // Return and an entry left empty: nothing.
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kReturn, key::kReturn});
  p.keys().at([&] { EXPECT_EQ(table->recordCount(), 2u); });
  // Ctrl+Home returns to column 1 first, so that the letter goes into WORT.
  p.keys().type({key::kCtrlHome, 'a', key::kReturn});
  // The two records stand on rows 3 and 4, so the new one is on row 5.
  p.keys().at([&] { shown = rowTrim(5); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, args()), 0);
  ASSERT_EQ(table->recordCount(), 3u);
  EXPECT_EQ(shown, "│a          │ neu        │    7         │");
  EXPECT_EQ(wort(3), "a");
  EXPECT_EQ(word(3), "neu");
}

TEST_F(EntryTest, F3InsideAnEntryStoresTheValueAndEscLeavesItUnchanged) {
  makeTable(5);
  p.keys().type({'a', key::kF3});
  EXPECT_EQ(browse(), 0);
  EXPECT_EQ(wort(1), "a");

  makeTable(5);
  // A single Esc does both: it gives up the entry and ends browse with kBrowseEscape.
  p.keys().type({'a', key::kEsc});
  EXPECT_EQ(browse(), kBrowseEscape);
  EXPECT_EQ(wort(1), "wort01");
}

TEST_F(EntryTest, TheEditHooksAreToldTheColumnAndTheModeAndSteerTheEntry) {
  makeTable(3);
  std::vector<List> calls;
  // How many values of column 2 the hook still refuses. The count is touched for column 2 only,
  // because the column test comes first in the condition.
  int rejections = 1;
  functions.add("nachher", [&](const List& a) -> Value {
    calls.push_back(a);
    if (a[1].number() == 2 && rejections-- > 0) {
      return true;  // the first value of column 2 is refused
    }
    // A number sends the cursor to that column, an empty Value lets the entry go its normal way,
    // and true above opens the entry again.
    return a[1].number() == 1 ? Value(3) : Value();
  });
  BrowseArgs a = args();
  a.afterEdit = "NACHHER";
  // Column 1: the hook sends the cursor to column 3, Return is dropped.
  p.keys().type({'a', key::kReturn});
  p.keys().at([&] { EXPECT_EQ(last().column, 3); });
  // Column 2: refused once, the entry opens again; Esc then stores the
  // value too, and goes on to end the engine.
  p.keys().type({key::kLeft, 'b', key::kReturn, 'c', key::kEsc});
  Value def = definition();
  ASSERT_EQ(browse(def, a), kBrowseEscape);
  EXPECT_EQ(word(1), "b");  // Esc keeps the old content, the refused one
  // One call for column 1 and two for column 2: the refused Return, then the Esc.
  ASSERT_EQ(calls.size(), 3u);
  // The hook is given the field name, the column counted from 1 and whether the record is new,
  // followed by a fourth flag that is false throughout this test.
  EXPECT_EQ(calls[0], (List{"WORT", 1, false, false}));
  EXPECT_EQ(calls[1], (List{"WORD", 2, false, false}));
  EXPECT_EQ(calls[2], (List{"WORD", 2, false, false}));

  // A new record: the hook is told so.
  calls.clear();
  p.keys().type({key::kCtrlPgDn, key::kDown, 'n', key::kF3});
  // browse writes into the definition it is given, the hint flags for example, so the second call
  // starts with a fresh one.
  def = definition();
  ASSERT_EQ(browse(def, a), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (List{"WORT", 1, true, false}));
  EXPECT_EQ(wort(4), "n");
}

TEST_F(EntryTest, ABeforeEditHookAnsweringTrueReopensAnEntryLeftWithEsc) {
  makeTable(3);
  int calls = 0;
  // True on the first call alone, so the Esc reopens the entry once and the second opening runs
  // normally.
  functions.add("vorher", [&](const List&) { return Value(++calls == 1); });
  functions.add("nachher", [&](const List&) { return Value(); });
  BrowseArgs a = args();
  a.beforeEdit = "vorher";
  a.afterEdit = "nachher";
  p.keys().type({'a', key::kEsc, 'b', key::kReturn, key::kF3});
  Value def = definition();
  // The result is 0, not kBrowseEscape: the Esc was spent on the reopened entry and F3 ended the
  // grid.
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(wort(1), "b");
}

TEST_F(EntryTest, WithOptionNineEveryStoredValueIsOnDiskBeforeTheNextKey) {
  struct Case {
    const char* what;
    // Ten flags; option 9 is the ninth character, index 8.
    const char* options;
    int key;
    bool committed;
  } cases[] = {
      {"down", "FFFFFFFFTF", key::kDown, true},
      {"up", "FFFFFFFFTF", key::kUp, true},
      {"page down", "FFFFFFFFTF", key::kPgDn, true},
      {"page up", "FFFFFFFFTF", key::kPgUp, true},
      {"return", "FFFFFFFFTF", key::kReturn, true},
      {"tab", "FFFFFFFFTF", key::kTab, true},
      {"without option 9", "FFFFFFFFFF", key::kDown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeTable(5);
    bool seen = false;
    p.keys().type({key::kDown, 'q', c.key});
    // WORT is padded to ten characters and WORD follows it directly in the record, hence q and
    // nine blanks before word02. The look comes before F3, so a write made only at the end of
    // browse would not count.
    p.keys().at([&] { seen = onDisk().find("q         word02") != std::string::npos; });
    p.keys().type(key::kF3);
    EXPECT_EQ(browse(c.options), 0);
    // The table has the value with or without option 9; the option decides only when it reaches
    // the file.
    EXPECT_EQ(wort(2), "q");
    EXPECT_EQ(seen, c.committed);
  }
}

TEST_F(EntryTest, ATableThatRefusesTheNewRecordIsNamedAndTheGridStaysOnTheBlankRow) {
  makeTable(2);
  // Closes the table before the same file is opened again, this time with a limit of two records,
  // which it already holds.
  table.reset();
  auto opened = store::Table::open(p.files(), dir.file("T.DBF"), {.maxRecords = 2});
  ASSERT_TRUE(opened.isOk());
  table = std::move(opened.value());
  // The newly opened table starts without an index, and the grid's order comes from it.
  ASSERT_TRUE(table->openIndexes({{dir.file("T.NTX")}}).isOk());
  std::string message;
  p.keys().type({key::kCtrlPgDn, key::kDown, 'a', key::kReturn});
  // Both message lines are read while the message is still up, since the next key closes it.
  p.keys().at([&] { message = rowTrim(10) + "|" + rowTrim(11); });
  p.keys().type(' ');  // closes the message
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  EXPECT_NE(message.find("Die Änderung ist nicht gespeichert worden:"), std::string::npos);
  EXPECT_NE(message.find("Die Datenbank ist voll"), std::string::npos);
  EXPECT_EQ(table->recordCount(), 2u);
  EXPECT_TRUE(last().append);
}

TEST_F(EntryTest, ABeforeEditHookNamingAColumnHasThatColumnEdited) {
  makeTable(3);
  // Answers 2 for column 1 alone. For column 2 the empty Value lets the entry open there and does
  // not redirect it again.
  functions.add("vorher", [](const List& a) { return a[1].number() == 1 ? Value(2) : Value(); });
  BrowseArgs a = args();
  a.beforeEdit = "vorher";
  p.keys().type({'z', key::kReturn, key::kF3});
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  // The letter that opened the entry went along to column 2, and column 1 kept its value.
  EXPECT_EQ(wort(1), "wort01");
  EXPECT_EQ(word(1), "z");
}
