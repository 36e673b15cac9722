// F4, F5, F6 and Esc: the questions on the hint row, delete and reactivate,
// insert and copy through temp.dbf, the hooks that may cancel them, and
// when Esc ends the engine.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "browse_fixture.h"
#include "toolkit/prompts.h"

using namespace vok;
using namespace vok::browse_testing;

namespace {

// The ░ at the end marks the place of the answer, where the cursor stands. The three texts are 53,
// 51 and 57 columns wide, the numbers the tests pass to centred().
constexpr const char* kDeleteQuestion = "Soll der Datensatz wirklich gelöscht werden? (J/N): ░";
constexpr const char* kLastQuestion = "Soll der letzte Datensatz gelöscht werden? (J/N): ░";
constexpr const char* kNoEscape = "Das Beenden mit ESCAPE ist im Einfügemodus nicht möglich!";

// A text of `width` screen columns centred on a row, as H_CENTS puts it.
std::string centred(const std::string& utf8, int width) {
  // The width is passed in because size() would count bytes, and ö, ü and ░ take more than one in
  // UTF-8. Blanks after the text are left out, as rowTrim() cuts them off too.
  return std::string(static_cast<std::size_t>(centredColumn(width)), ' ') + utf8;
}

// A question sounds one tone of 220 hertz for 3 ticks. The comparison adds 0 or 1, so the result
// is how often a question was put, repeats included.
int count220(const CapturedSound& s) {
  int n = 0;
  for (const auto& t : s.tones) {
    n += t.hertz == 220 && t.ticks == 3;
  }
  return n;
}

// The helpers look at a record while a browse may be under way. Both move the table to do so and
// must return to the record they found, or the engine would go on from the wrong one.
class RecordOpsTest : public GridTest {
 protected:
  std::string rec(uint32_t recno) {
    uint32_t at = table->recno();
    table->goTo(recno);
    std::string s;
    for (const char* f : {"WORT", "WORD"}) {
      std::string v = table->get(f).text();
      // For a field of blanks find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole
      // text is erased. A blank WORD thus comes out as nothing between two bars, as in "neu||2".
      v.erase(v.find_last_not_of(' ') + 1);
      s += v + "|";
    }
    s += std::to_string(static_cast<int>(table->get("UNIT").number()));
    table->goTo(at);
    return s;
  }
  // Also answers for records that the filter "! deleted()" hides from the grid, since goTo() is
  // given the record number.
  bool deleted(uint32_t recno) {
    uint32_t at = table->recno();
    table->goTo(recno);
    bool d = table->deleted();
    table->goTo(at);
    return d;
  }
};

}  // namespace

// The T in the first option place lets F4 delete. The filter then hides record 2, so record 3
// moves up to row 4, where record 2 had been, and becomes the current one.
TEST_F(RecordOpsTest, F4AsksOnTheHintRowAndOnlyJDeletes) {
  makeTable(5, "! deleted()");
  std::string question;
  int cursorCol = 0;
  CursorShape shape = CursorShape::kHidden;
  p.keys().type({key::kDown, key::kF4});
  p.keys().at([&] {
    question = rowTrim(23);
    cursorCol = p.screen().cursorCol();
    shape = p.screen().cursorShape();
  });
  p.keys().type({'x', 'n'});  // another key asks again; n keeps the record
  p.keys().at([&] {
    EXPECT_EQ(rowTrim(23), centred("Hinweis eins", 12));
    EXPECT_FALSE(deleted(2));
  });
  p.keys().type({key::kF4, 'J'});
  p.keys().at([&] {
    EXPECT_EQ(rowTrim(4), "│wort03     │ word03     │    3         │");
    EXPECT_EQ(table->recno(), 3u);
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  EXPECT_EQ(question, centred(kDeleteQuestion, 53));
  // Offset 52 is the last of the 53 columns, the cell of the ░.
  EXPECT_EQ(cursorCol, centredColumn(53) + 52);
  EXPECT_EQ(shape, CursorShape::kNormal);
  EXPECT_EQ(count220(p.sound()), 3);  // two for the first question, one for the second
  EXPECT_TRUE(deleted(2));
  EXPECT_EQ(last().recno, 3);
}

// Without a hint row there is nowhere to put the question, so none is asked and no tone sounds.
TEST_F(RecordOpsTest, F4WithoutAHintRowDeletesAtOnce) {
  makeTable(5, "! deleted()");
  BrowseArgs a = args("TFTTTFFFTF");
  a.hintRow = Value();
  p.keys().type({key::kF4, key::kF3});
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_TRUE(deleted(1));
  EXPECT_EQ(count220(p.sound()), 0);
  EXPECT_EQ(last().recno, 2);
}

// With no visible record left, the grid opens the row for a new record. Its number is 2, one past
// the only record in the table, and the empty number field shows 0.
TEST_F(RecordOpsTest, F4OnTheOnlyVisibleRecordOpensAHighlightedBlankRow) {
  makeTable(1, "! deleted()");
  std::string blank;
  uint8_t attr = 0;
  p.keys().type({key::kF4, 'j'});
  p.keys().at([&] {
    blank = rowTrim(3);
    attr = p.screen().cell(3, 1).attr;
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  EXPECT_TRUE(deleted(1));
  EXPECT_EQ(blank, "│           │            │    0         │");
  // In a text mode attribute byte 0x70 is black on light grey, the reverse of the usual 0x07.
  EXPECT_EQ(attr, 0x70);
  EXPECT_TRUE(last().append);
  EXPECT_EQ(last().recno, 2);
}

// Ctrl-PgDn goes to the last record and Down from there to the blank row. No stored record belongs
// to that row, so F4 does not even ask.
TEST_F(RecordOpsTest, F4OnTheBlankRowDoesNothing) {
  makeTable(3, "! deleted()");
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kF4, key::kF3});
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  EXPECT_EQ(count220(p.sound()), 0);
  for (uint32_t r = 1; r <= 3; ++r) {
    EXPECT_FALSE(deleted(r));
  }
}

// The T in the second option place lets F4 take back a deletion mark. The table is made without a
// filter, so that the marked record is still shown and can be reached.
TEST_F(RecordOpsTest, F4ReactivatesAMarkedRecordWithOptionTwo) {
  makeTable(3);
  table->goTo(2);
  ASSERT_TRUE(table->setDeleted(true).isOk());
  table->goTop();
  p.keys().type({key::kDown, key::kRight, key::kF4});
  p.keys().at([&] { EXPECT_EQ(last().column, 1); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse("TTFFFFFFFF"), 0);
  EXPECT_FALSE(deleted(2));
  EXPECT_EQ(count220(p.sound()), 0);  // no question
}

// A true answer from the hook keeps the record although j was typed for the question. The list the
// hook gets begins with the number of the current record, here 2.
TEST_F(RecordOpsTest, TheDeleteHookCanCancel) {
  makeTable(3);
  List seen;
  functions.add("loeschen", [&](const List& a) {
    seen = a;
    return Value(true);
  });
  BrowseArgs a = args("TFFFFFFFFF");
  a.deleteHook = "loeschen";
  p.keys().type({key::kDown, key::kF4, 'j', key::kF3});
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(seen, (List{2, 1, 1}));
  EXPECT_FALSE(deleted(2));
}

// The new record is appended as number 6 but shown between records 2 and 3, and its UNIT is the 2
// of the record F5 was pressed on. The grid scrolls by one row: record 2 moves up to row 3 and the
// new one takes row 4.
TEST_F(RecordOpsTest, F5InsertsABlankRecordNextToTheCurrentOneAndOpensItsFirstColumn) {
  makeTable(5);
  std::vector<List> calls;
  functions.add("einfuegen", [&](const List& a) {
    calls.push_back(a);
    return Value();
  });
  BrowseArgs a = args("TFTTTFFFTF");
  a.insertHook = "einfuegen";
  p.keys().type({key::kDown, key::kRight, key::kF5});
  p.keys().at([&] {
    // The entry is open in column 1 of the new record, which keeps the
    // screen row of the record it was inserted at.
    EXPECT_EQ(p.screen().cursorRow(), 4);
    EXPECT_EQ(p.screen().cursorCol(), 1);
  });
  p.keys().typeText("neu");
  p.keys().type(key::kReturn);
  std::vector<std::string> rows;
  p.keys().at([&] {
    for (int r = 3; r <= 6; ++r) {
      rows.push_back(rowTrim(r));
    }
  });
  p.keys().type(key::kF3);
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  ASSERT_EQ(table->recordCount(), 6u);
  EXPECT_EQ(rec(6), "neu||2");
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "│wort02     │ word02     │    2         │",
                      "│neu        │            │    2         │",
                      "│wort03     │ word03     │    3         │",
                      "│wort04     │ word04     │    4         │",
                  }));
  // One F5 calls the hook twice: before the insertion with record 2 and column 2, where the cursor
  // was, and after it with the new record 6 and column 1. The last value, 1 or 2, tells the two
  // calls apart.
  EXPECT_EQ(calls, (std::vector<List>{List{2, 2, 1, 1}, List{6, 1, 1, 2}}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("temp.dbf")));
}

// The copy once went through "temp.dbf" and erased any file of that name
// the user kept beside the table.
TEST_F(RecordOpsTest, F6CopiesTheRecordAndLeavesTheUsersTempFilesAlone) {
  makeTable(5);
  const std::vector<std::string> mine = {"temp.dbf", "TEMP.DBF", ".voktaris-kopie-1.dbf"};
  for (const std::string& name : mine) {
    std::ofstream junk(dir.file(name));
    junk << "kept by the user: " << name;
  }
  p.keys().type({key::kDown, key::kF6, key::kReturn, key::kF3});
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  ASSERT_EQ(table->recordCount(), 6u);
  EXPECT_EQ(rec(6), "wort02|word02|2");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("."))) {
    left.push_back(e.path().filename().string());
  }
  for (const std::string& name : mine) {
    // The content is compared, because a file that had been overwritten or created anew would
    // still exist.
    std::ifstream in(dir.file(name));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "kept by the user: " + name);
  }
  // The one name found is the user's own file from the list above; a second would be a working
  // copy left behind.
  EXPECT_EQ(
      std::count_if(left.begin(), left.end(),
                    [](const std::string& n) { return n.find("kopie") != std::string::npos; }),
      1);
}

// The hook's true answer stops F5 and F6 alike. The second half sets no hook, so there it is the
// blank row that refuses both keys.
TEST_F(RecordOpsTest, AnInsertHookAnsweringTrueCancelsAndAppendModeAllowsNoInsert) {
  makeTable(3);
  functions.add("nein", [](const List&) { return Value(true); });
  BrowseArgs a = args("TFTTTFFFTF");
  a.insertHook = "nein";
  p.keys().type({key::kF5, key::kF6, key::kF3});
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(table->recordCount(), 3u);

  makeTable(3);
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kF5, key::kF6, key::kF3});
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  EXPECT_EQ(table->recordCount(), 3u);
}

// The refusal stands in place of the hint, which comes back after the wait. Esc does not take the
// insertion back either: the table ends with four records.
TEST_F(RecordOpsTest, EscRightAfterF5IsRefusedForUpToFourSeconds) {
  makeTable(3);
  std::string shown;
  p.keys().type({key::kF5, key::kEsc});
  p.keys().at([&] { shown = rowTrim(23); });
  p.keys().type('x');  // ends the wait and is used up
  p.keys().at([&] { EXPECT_EQ(rowTrim(23), centred("Hinweis eins", 12)); });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse("TFTTTFFFTF"), 0);
  EXPECT_EQ(shown, centred(kNoEscape, 57));
  EXPECT_EQ(table->recordCount(), 4u);
}

// Typing on the blank row and pressing Return stores record 3. Deleting only marks it, so the
// table holds three records after either answer.
TEST_F(RecordOpsTest, EscOnAStoredNewRecordAsksWhetherToDeleteIt) {
  for (int answer : {int{'j'}, int{'n'}}) {
    makeTable(2);
    std::string question;
    p.keys().type({key::kCtrlPgDn, key::kDown, 'a', key::kReturn, key::kEsc});
    p.keys().at([&] { question = rowTrim(23); });
    p.keys().type(answer);
    // After n the browse goes on and needs F3 to end. After j it has already ended, and an F3
    // would be left unread in the queue.
    if (answer == 'n') {
      p.keys().type(key::kF3);
    }
    EXPECT_EQ(browse("TFTTTFFFTF"), answer == 'j' ? kBrowseEscape : 0);
    EXPECT_EQ(question, centred(kLastQuestion, 51));
    ASSERT_EQ(table->recordCount(), 3u);
    EXPECT_EQ(deleted(3), answer == 'j');
  }
}

// Nothing was typed, so nothing was stored and there is no record to ask about.
TEST_F(RecordOpsTest, EscOnTheUntouchedBlankRowEndsAtOnce) {
  makeTable(2);
  p.keys().type({key::kCtrlPgDn, key::kDown, key::kEsc});
  EXPECT_EQ(browse("TFTTTFFFTF"), kBrowseEscape);
  EXPECT_EQ(count220(p.sound()), 0);
  EXPECT_EQ(table->recordCount(), 2u);
}

// PgDn moves on by the nine rows of the grid, from record 1 to record 10, which then stands on the
// top row. Once it is deleted and hidden, record 11 takes its row; the grid does not fall back to
// record 9.
TEST_F(RecordOpsTest, ADeletedRecordOnTheTopRowGivesWayToTheOneBelowIt) {
  makeTable(30, "! deleted()");
  BrowseArgs a = args("TFTTTFFFTF");
  a.hintRow = Value();
  std::string top;
  p.keys().type({key::kPgDn, key::kF4});
  p.keys().at([&] { top = rowTrim(3); });
  p.keys().type(key::kF3);
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_TRUE(deleted(10));
  EXPECT_EQ(top, "│wort11     │ word11     │   11         │");
  EXPECT_EQ(last().recno, 11);
}
