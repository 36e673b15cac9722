// The key help row: the pages F10 rotates through under each mode, the
// name of the external function's key, and the edit-mode line around an
// entry.
#include "browse_fixture.h"
#include "toolkit/prompts.h"

using namespace vok;
using namespace vok::browse_testing;
using namespace vok::literals;

namespace {

// The index is the page number, so entry 0 is a filler. Pages 9 and 10 are given here with the
// operations that the first case below allows.
const char* const kPages[] = {
    "",
    "Tastenbel.: <F10>  Speichern: <F3>  Speichern und Abbrechen: <Escape>",
    "Tastenbel.: <F10>  Feld editieren: <Zeichen>,<Return>,<Entf>",
    "Tastenbel.: <F10>  Feldwechsel: <Rechts>,<Links>,<Auf>,<Ab>,<Tab>,<Shift+Tab>",
    "Tastenbel.: <F10>  Blättern: <Bild>  Dateianfang/Dateiende: <Strg+Bild>",
    "Tastenbel.: <F10>  Fenster bewegen: <Strg+Rechts>,<Strg+Links>",
    "Tastenbel.: <F10>  Rechtes/linkes Feld im Fenster: <Ende>,<Pos_1>",
    "Tastenbel.: <F10>  Erstes/letztes Feld im Datensatz: <Strg+Ende>,<Strg+Pos_1>",
    "Tastenbel.: <F10>  Einfügemodus umschalten: <Einfg>",
    "Tastenbel.: <F10>  Datensatz löschen: <F4>",
    "Tastenbel.: <F10>  Datensatz einfügen: <F5>  Datensatz kopieren: <F6>",
};
// Takes the place of page 1 under option 6 or 7, where Return ends the grid instead of opening an
// entry.
const char* const kViewPageOne = "Tastenbel.: <F10>  Beenden: <Return>,<F3>,<Escape>";

// A text as H_CENTS places it on a row, trailing blanks cut.
std::string centred(const std::string& utf8) {
  // Counted in CP437, where a character is one byte and one screen column; in UTF-8 the ä of
  // "Blättern" would count twice. The max keeps a negative column from becoming a huge unsigned
  // length.
  int width = static_cast<int>(cp437::fromUtf8(utf8).size());
  return std::string(static_cast<std::size_t>(std::max(0, centredColumn(width))), ' ') + utf8;
}

}  // namespace

class KeyHelpTest : public GridTest {
 protected:
  // The key help row at the start and after each of `presses` F10s.
  std::vector<std::string> rotation(int presses, const BrowseArgs& a) {
    std::vector<std::string> rows;
    // Each round reads the row before its key is typed, so `presses` F10s give presses + 1 rows,
    // and the last round types F3 to end browse.
    for (int i = 0; i <= presses; ++i) {
      p.keys().at([this, &rows] { rows.push_back(rowTrim(24)); });
      p.keys().type(i < presses ? key::kF10 : key::kF3);
    }
    Value def = definition();
    // EXPECT rather than ASSERT, which needs a function returning void.
    EXPECT_EQ(browse(def, a), 0);
    return rows;
  }
};

TEST_F(KeyHelpTest, EachModeRotatesThroughItsOwnPages) {
  // Options 3 and 4 bring page 10. Option 6 drops the editing pages 2 and 8, and so does option 7.
  // Option 1 is set in both of those cases, yet page 9 appears only under option 7.
  struct Case {
    const char* options;
    std::vector<int> pages;
  } cases[] = {
      {"TFTTTFFFTF", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
      {"FFFFFFFFFF", {1, 2, 3, 4, 5, 6, 7, 8, 1}},
      {"TFFFFTFFFF", {1, 3, 4, 5, 6, 7, 1}},
      {"TFFFFFTFFF", {1, 3, 4, 5, 6, 7, 9, 1}},
  };
  for (const auto& c : cases) {
    makeTable(3);
    bool view = c.options[5] == 'T' || c.options[6] == 'T';
    std::vector<std::string> want;
    for (int page : c.pages) {
      want.push_back(centred(page == 1 && view ? kViewPageOne : kPages[page]));
    }
    // The first page is there without a key, so a list of n pages takes n - 1 presses; its last
    // entry shows the rotation starting over.
    EXPECT_EQ(rotation(static_cast<int>(c.pages.size()) - 1, args(c.options)), want) << c.options;
  }
}

TEST_F(KeyHelpTest, PagesNineAndTenNameOnlyTheOperationsTheOptionsAllow) {
  struct Case {
    // Eight presses lead from page 1 past page 8 to the next one. With option 3 or 4 alone that is
    // page 10, because page 9 has nothing to name and is left out. The strings may be shorter than
    // ten characters and in lower case.
    const char* options;
    int presses;
    const char* page;
  } cases[] = {
      {"fTx", 8, "Tastenbel.: <F10>  Gelöschten Datensatz aktivieren: <F4>"},
      {"FFTFF", 8, "Tastenbel.: <F10>  Datensatz einfügen: <F5>"},
      {"FFFTF", 8, "Tastenbel.: <F10>  Datensatz kopieren: <F6>"},
  };
  for (const auto& c : cases) {
    makeTable(3);
    EXPECT_EQ(rotation(c.presses, args(c.options)).back(), centred(c.page)) << c.options;
  }
}

TEST_F(KeyHelpTest, TheExternalFunctionsKeyIsNamedWhenItIsF2ToF9) {
  makeTable(3);
  BrowseArgs a = args("FFFFFFFFFF");
  a.externFunction = "sonder";
  a.externKey = key::kF2;
  // Seven presses show pages 1 to 8, so rows[1] is page 2 and rows[7] is page 8.
  std::vector<std::string> rows = rotation(7, a);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1], centred(std::string(kPages[2]) + ",<F2>"));
  EXPECT_EQ(rows[7], centred(std::string(kPages[8]) + "  Sonderfunktion: <F2>"));

  // F10 and a letter get no name, and F9 is the upper end of the named range. With F10 as the key,
  // rows[1] is still page 2, so F10 goes on turning the pages.
  for (const Value& k : {Value(key::kF10), Value(static_cast<int>('x')), Value(key::kF9)}) {
    makeTable(3);
    a.externKey = k;
    rows = rotation(7, a);
    std::string name = k.number() == key::kF9 ? ",<F9>" : "";
    EXPECT_EQ(rows[1], centred(std::string(kPages[2]) + name)) << k.number();
  }
}

TEST_F(KeyHelpTest, WithoutAKeyHelpRowF10ChangesNothing) {
  makeTable(3);
  // Written before browse starts; the row has to stay as it is because no help row is given.
  p.screen().write(24, 0, "unberührt"_cp);
  BrowseArgs a = args();
  a.keyHelpRow = Value();
  std::vector<std::string> rows = rotation(3, a);
  EXPECT_EQ(rows, (std::vector<std::string>(4, "unberührt")));
}

TEST_F(KeyHelpTest, AnEntryShowsTheEditModeLineAndGivesThePageBack) {
  makeTable(3);
  BrowseArgs a = args();
  // No key is set in this test, and the expected rows name F2 for the function.
  a.externFunction = "sonder";
  std::vector<std::string> rows;
  auto look = [&] { rows.push_back(rowTrim(24)); };
  p.keys().type(key::kF10);
  p.keys().at(look);
  p.keys().type(key::kReturn);  // opens the entry of the cell
  p.keys().at(look);
  p.keys().type(key::kReturn);  // ends it
  p.keys().at(look);
  p.keys().type(key::kF10);
  p.keys().at(look);
  p.keys().type(key::kF3);
  Value def = definition();
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                centred(std::string(kPages[2]) + ",<F2>"),
                centred("Editiermodus!  Editieren: <Zeichen>,<Cursorblock>,<Tab>,<Return>,<F2>"),
                centred(std::string(kPages[2]) + ",<F2>"), centred(kPages[3])}));
}
