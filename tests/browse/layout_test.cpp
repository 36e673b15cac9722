// The grid's set-up: the frame and its rows with and without headings and
// footings, the checks of the arguments, the definition completed in place,
// the colours, and the clean-up.
#include "browse_fixture.h"

using namespace vok;
using namespace vok::browse_testing;
using namespace vok::literals;

namespace {

// The columns are 11, 12 and 14 cells wide, so with four vertical lines the frame spans screen
// columns 0 to 40. The lines between the columns stand at 12 and 25, which is why the colour tests
// read cells 1, 14 and 27: each lies inside a different column.
constexpr const char* kTopBorder = "┌───────────┬────────────┬──────────────┐";
constexpr const char* kBottomBorder = "└───────────┴────────────┴──────────────┘";

}  // namespace

// The frame takes rows 2 to 12. Its borders cost one row each, which leaves rows 3 to 11 for nine
// records; 20 records are more than enough to fill them.
TEST_F(GridTest, WithoutHeadingsTheSeparatorLinesAreTheFrameBorders) {
  makeTable(20);
  std::vector<std::string> rows;
  // The callback runs when the engine asks for its first key, while the grid is still on the
  // screen. It has to be queued before F3, because F3 ends the browse.
  p.keys().at([&] {
    for (int r = 0; r <= 13; ++r) {
      rows.push_back(rowTrim(r));
    }
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(), 0);
  // Stops the test before the rows are indexed if the callback did not run and left the list
  // empty.
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], kTopBorder);
  EXPECT_EQ(rows[3], "│wort01     │ word01     │    1         │");
  EXPECT_EQ(rows[11], "│wort09     │ word09     │    9         │");
  EXPECT_EQ(rows[12], kBottomBorder);
  EXPECT_EQ(rows[13], "");
}

// Of the 11 rows from 2 to 12, two go to the borders, two to the headings with their separator and
// two to the footings with theirs, so five records remain in rows 5 to 9. The outer borders have
// no junctions here: the column lines begin at the separator below the headings and end at the one
// above the footings.
TEST_F(GridTest, HeadingsAndFootingsTakeTwoRowsEachJoinedToTheFrame) {
  makeTable(20);
  Value def = definition({}, List{"Wort", "Word", "Nr."}, List{"unten", 5, ""});
  std::vector<std::string> rows;
  p.keys().at([&] {
    for (int r = 0; r <= 13; ++r) {
      rows.push_back(rowTrim(r));
    }
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, args()), 0);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[2], "┌───────────────────────────────────────┐");
  EXPECT_EQ(rows[3], "│Wort         Word         Nr.          │");
  EXPECT_EQ(rows[4], "├───────────┬────────────┬──────────────┤");
  EXPECT_EQ(rows[5], "│wort01     │ word01     │    1         │");
  EXPECT_EQ(rows[9], "│wort05     │ word05     │    5         │");
  EXPECT_EQ(rows[10], "├───────────┴────────────┴──────────────┤");
  EXPECT_EQ(rows[11], "│unten                                  │");
  EXPECT_EQ(rows[12], "└───────────────────────────────────────┘");
  // A footing that was no text became an empty one.
  EXPECT_EQ(def.list()[3].list()[1], Value(""));
}

// Only three arguments are set, and none of them is usable: two rows lie off the screen and the
// right edge is a text. The frame then runs from row 0 to 24 and from column 0 to 79. Between the
// borders there are 23 rows, so row 23 shows record 23.
TEST_F(GridTest, AbsentFrameArgumentsCoverTheWholeScreen) {
  makeTable(30);
  Value def = definition();
  BrowseArgs a;
  a.bottom = 99;  // beyond the last row
  a.top = -3;
  a.right = "x";
  std::vector<std::string> rows;
  p.keys().at([&] {
    for (int r : {0, 1, 23, 24}) {
      rows.push_back(rowTrim(r));
    }
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(H_TBROWS(p.context(), table.get(), def, a), 0);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 3), "┌");
  // In code page 437 a cell is one byte, so the size counts screen columns. In UTF-8 a line
  // character takes three bytes, which is why the corners are compared with substr(0, 3).
  EXPECT_EQ(cp437::fromUtf8(rows[0]).size(), 80u);
  // The last column takes up the spare width: 80 columns less four lines, 11 and 12 leave 53,
  // which are the five characters written here and 48 blanks.
  EXPECT_EQ(rows[1], "│wort01     │ word01     │    1" + std::string(48, ' ') + "│");
  EXPECT_EQ(rows[2], "│wort23     │ word23     │   23" + std::string(48, ' ') + "│");
  EXPECT_EQ(rows[3].substr(0, 3), "└");
}

// These errors are found before the first drawing, so the screen must be the same after each call
// as before it.
TEST_F(GridTest, CallsThatCannotStartDrawNothing) {
  makeTable(3);
  // Gives the dump some content, so that a cleared screen would differ from it.
  p.screen().write(5, 5, "Vorher"_cp);
  const std::string before = p.dump();
  // A definition is a list of eight lists, with the field names first and the defaults second.
  // Seven lists are refused, and so are eight without a field name; two fields with a single
  // default have a result code of their own. A missing table is reported even when the definition
  // is good.
  struct Case {
    const char* what;
    Value def;
    bool table;
    int result;
  } cases[] = {
      {"no table", definition(), false, kBrowseNoTable},
      {"no list", Value("WORT"), true, kBrowseBadDefinition},
      {"seven lists", Value(List{List{"WORT"}, List{""}, List{}, List{}, List{}, List{}, List{}}),
       true, kBrowseBadDefinition},
      {"no field names",
       Value(List{List{}, List{}, List{}, List{}, List{}, List{}, List{}, List{}}), true,
       kBrowseBadDefinition},
      {"short defaults",
       Value(List{List{"WORT", "WORD"}, List{""}, List{}, List{}, List{}, List{}, List{}, List{}}),
       true, kBrowseShortDefaults},
  };
  for (auto& c : cases) {
    EXPECT_EQ(H_TBROWS(p.context(), c.table ? table.get() : nullptr, c.def, args()), c.result)
        << c.what;
    EXPECT_EQ(p.dump(), before) << c.what;
  }
}

// The field names are looked up after the frame is drawn but before the column lines are, so
// unlike the errors in the test above this one leaves an empty frame on the screen. The
// definition, the colour and the key handlers must not show a trace of the attempt.
TEST_F(GridTest, AnUnknownFieldLeavesTheFrameAndTheDefinitionAsTheyWere) {
  makeTable(3);
  Value def = definition();
  def.list()[0].list()[1] = "wort";  // field names must match exactly
  List unchanged = def.list();
  const std::string colour = p.screen().colorText();
  EXPECT_EQ(browse(def, args()), kBrowseNoSuchField);
  EXPECT_EQ(rowTrim(2), "┌───────────────────────────────────────┐");
  EXPECT_EQ(rowTrim(3), "│                                       │");
  EXPECT_EQ(rowTrim(12), "└───────────────────────────────────────┘");
  EXPECT_EQ(rowTrim(24), "");
  EXPECT_EQ(def.list(), unchanged);
  EXPECT_EQ(p.screen().colorText(), colour);
  EXPECT_FALSE(p.keyboard().hasHandler(key::kF3));
}

// The engine writes into the caller's own lists and brings them up to one entry for each of the
// three fields. Entries that are missing or of the wrong type are replaced, while usable ones stay
// as the caller wrote them.
TEST_F(GridTest, TheDefinitionIsCompletedInPlace) {
  makeTable(3);
  Value def(List{List{"WORT", "WORD", "UNIT"}, List{"   ", "  ", 0}, List{"Kopf", 7}, List{},
                 List{"GR+/B,W/R", 3}, List{"@K", 9}, List{"t", "fffT", 1}, List{"", "", ""}});
  BrowseArgs a = args();
  a.optionalColor = "W/B,B/W";
  a.mandatoryColor = "R/W,W/R";
  p.screen().setColor("W+/B,N/W");
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, a), 0);
  const List& d = def.list();
  EXPECT_EQ(d[2].list(), (List{"Kopf", "", ""}));
  EXPECT_EQ(d[3].list(), (List{"", "", ""}));
  // The number 3 and the missing entry both become the optional colour, since neither column is
  // flagged as mandatory. The first column is flagged, but its own colour goes before the
  // mandatory one.
  EXPECT_EQ(d[4].list(), (List{"GR+/B,W/R", "W/B,B/W", "W/B,B/W"}));
  EXPECT_EQ(d[7].list(), (List{"", "", ""}));
  EXPECT_EQ(d[5].list(), (List{"@K", "@K", "@K"}));
  // Flags are put in upper case and filled up with F to six places, so "fffT" becomes "FFFTFF".
  // The number 1 is no text and counts as no flags at all.
  EXPECT_EQ(d[6].list(), (List{"TFFFFF", "FFFTFF", "FFFFFF"}));
  EXPECT_EQ(d[1].list(), (List{"   ", "  ", 0}));
}

// A T in the sixth or in the seventh option place overrides the flags of the columns, whatever
// they were, and the cleared flags are written back into the definition.
TEST_F(GridTest, ViewAndPickModeClearEveryColumnFlag) {
  for (const char* options : {"FFFFFTFFFF", "ffffffTfff"}) {
    makeTable(3);
    Value def = definition(List{"TFFTFF", "tttt", "FFFT"});
    p.keys().type(key::kF3);
    ASSERT_EQ(browse(def, args(options)), 0) << options;
    EXPECT_EQ(def.list()[6].list(), (List{"FFFFFF", "FFFFFF", "FFFFFF"})) << options;
  }
}

// An empty colour entry leaves the choice to the arguments: a T in the first flag place selects
// the mandatory colour, an F the optional one. A colour given for the column itself goes before
// both.
TEST_F(GridTest, ColumnColoursFollowTheMandatoryFlagOnAColourDisplay) {
  makeTable(3);
  Value def = definition(List{"T", "F", "F"});
  def.list()[4] = List{Value(), Value(), "GR+/R,N/GR"};
  BrowseArgs a = args();
  a.optionalColor = "W/B,B/W";
  a.mandatoryColor = "R/W,W/R";
  p.screen().setColor("W+/G,N/BG");
  uint8_t first = 0, second = 0, third = 0, third_current = 0;
  // Column 1 is read on row 4, because its cell on row 3 is the current one and shows the
  // highlighted pair. The other columns are not current yet, so row 3 shows their normal pair too.
  p.keys().at([&] {
    first = p.screen().cell(4, 1).attr;
    second = p.screen().cell(3, 14).attr;
    third = p.screen().cell(4, 27).attr;
    third_current = p.screen().cell(3, 27).attr;
  });
  p.keys().type({key::kCtrlEnd, key::kF3});
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(first, parseColorPair("R/W"));
  EXPECT_EQ(second, parseColorPair("W/B"));
  EXPECT_EQ(third, parseColorPair("GR+/R"));
  EXPECT_EQ(third_current, parseColorPair("GR+/R"));  // not yet current at the first key
  EXPECT_EQ(p.screen().colorText(), "W+/G,N/BG");
}

TEST_F(GridTest, ABlackAndWhiteColourIgnoresTheColumnColourArguments) {
  // The expected pairs are those for ordinary cells and for the current cell. With "N/W" as the
  // current colour the ordinary cells still get W/N, so the setting is not simply passed on.
  struct Case {
    const char* current;
    const char* standard;
    const char* highlighted;
  } cases[] = {{"W/N,N/W", "W/N", "N/W"}, {"W+/N,N/W", "W+/N", "N/W"}, {"N/W", "W/N", "N/W"}};
  for (const auto& c : cases) {
    makeTable(3);
    Value def = definition(List{"T", "F", "F"});
    def.list()[4] = List{Value(), Value(), "GR+/R,N/GR"};
    BrowseArgs a = args();
    a.optionalColor = "W/B,B/W";
    a.mandatoryColor = "R/W,W/R";
    p.screen().setColor(c.current);
    uint8_t current = 0, mandatory = 0, optional = 0, own = 0;
    p.keys().at([&] {
      current = p.screen().cell(3, 1).attr;
      mandatory = p.screen().cell(4, 1).attr;
      // Columns 1 and 2 would show R/W and W/B if the arguments counted. Only the third column,
      // which has a colour of its own, keeps it in black and white.
      optional = p.screen().cell(4, 14).attr;
      own = p.screen().cell(4, 27).attr;
    });
    p.keys().type(key::kF3);
    ASSERT_EQ(browse(def, a), 0) << c.current;
    EXPECT_EQ(current, parseColorPair(c.highlighted)) << c.current;
    EXPECT_EQ(mandatory, parseColorPair(c.standard)) << c.current;
    EXPECT_EQ(optional, parseColorPair(c.standard)) << c.current;
    EXPECT_EQ(own, parseColorPair("GR+/R")) << c.current;
  }
}

// A second platform takes the place of the fixture's, so the callback and F3 have to be queued on
// it and its context passed to the call. The two cells lie on the rows of the key help and of the
// hint.
TEST_F(GridTest, OnAMonochromeDisplayTheLineColourIsAlwaysWhiteOnBlack) {
  HeadlessPlatform mono(/*colorDisplay=*/false);
  makeTable(3);
  Value def = definition();
  uint8_t help = 0, hint = 0;
  mono.keys().at([&] {
    help = mono.screen().cell(24, 20).attr;
    hint = mono.screen().cell(23, 36).attr;
  });
  mono.keys().type(key::kF3);
  ASSERT_EQ(H_TBROWS(mono.context(), table.get(), def, args()), 0);
  EXPECT_EQ(help, parseColorPair("W/N"));
  EXPECT_EQ(hint, parseColorPair("W/N"));
}

// Rows 2 and 12 are the borders of the frame, so a text put there would overwrite them. The rows
// that are refused therefore include both ends of the frame.
TEST_F(GridTest, KeyHelpAndHintRowsInsideTheFrameAreIgnored) {
  makeTable(3);
  Value def = definition();
  BrowseArgs a = args();
  a.keyHelpRow = 12;
  a.hintRow = 2;
  std::string r2, r12;
  p.keys().at([&] {
    r2 = rowTrim(2);
    r12 = rowTrim(12);
  });
  p.keys().type({key::kF10, key::kF3});
  ASSERT_EQ(browse(def, a), 0);
  EXPECT_EQ(r2, kTopBorder);
  EXPECT_EQ(r12, kBottomBorder);
}

TEST_F(GridTest, TheEndRestoresScreenColourCursorAndHandlers) {
  makeTable(5);
  // Gives neighbouring rows different letters, so that a row left unrestored, or put back in the
  // wrong place, shows up in the dump.
  for (int r = 0; r < kRows; ++r) {
    p.screen().write(r, 0, Text::ofBytes(std::string(80, static_cast<char>('a' + r % 26))));
  }
  p.screen().setColor("GR+/B,W/R");
  p.screen().setCursor(7, 9);
  p.screen().setCursorShape(CursorShape::kInsert);
  std::vector<int> callerKeys;
  for (int k : {key::kUp, key::kF3, key::kRight, key::kF4, key::kF1, key::kF10}) {
    p.keyboard().setHandler(k, [&callerKeys, k](const HandlerCall&) { callerKeys.push_back(k); });
  }
  const std::string before = p.dump();
  bool suspended = false;
  p.keys().at([&] {
    // The engine takes the caller's handlers away for the keys it uses itself, while the one for
    // F1 stays in force during the browse.
    suspended = !p.keyboard().hasHandler(key::kUp) && !p.keyboard().hasHandler(key::kF10) &&
                !p.keyboard().hasHandler(key::kF4) && p.keyboard().hasHandler(key::kF1);
  });
  p.keys().type({key::kDown, key::kF10, key::kEsc});
  EXPECT_EQ(browse(), kBrowseEscape);
  EXPECT_TRUE(suspended);
  EXPECT_EQ(p.dump(), before);
  EXPECT_EQ(p.screen().colorText(), "GR+/B,W/R");
  // The position the caller had, not the frame's corner where set-up drew.
  EXPECT_EQ(p.screen().cursorRow(), 7);
  EXPECT_EQ(p.screen().cursorCol(), 9);
  EXPECT_EQ(p.screen().cursorShape(), CursorShape::kInsert);
  for (int k : {key::kUp, key::kF3, key::kRight, key::kF4, key::kF1, key::kF10}) {
    EXPECT_TRUE(p.keyboard().dispatch(k, {})) << k;
  }
  // Six dispatches give six entries. F10 was also pressed during the browse; had the caller's
  // handler run then, there would be seven.
  EXPECT_EQ(callerKeys.size(), 6u);
  // Keys that had no handler before the call must not have gained one.
  EXPECT_FALSE(p.keyboard().hasHandler(key::kLeft));
  EXPECT_FALSE(p.keyboard().hasHandler(255));
  EXPECT_EQ(table->recno(), 2u);  // left on the record current at the end
}

// Each column reads its colours from its own text. If the texts were joined and read two pairs at
// a time, the single pair of column 1 would make B/W the normal colour of column 2. The surplus
// R/G must not reach column 3 either.
TEST_F(GridTest, AColumnColourOfOnePairDoesNotShiftTheColoursOfTheNextColumns) {
  makeTable(3);
  Value def = definition();
  def.list()[4] = List{"GR+/R", "W/B,B/W,R/G", "RB/N,N/RB"};
  p.screen().setColor("W+/G,N/BG");
  uint8_t first = 0, firstCurrent = 0, second = 0, third = 0;
  p.keys().at([&] {
    firstCurrent = p.screen().cell(3, 1).attr;
    first = p.screen().cell(4, 1).attr;
    second = p.screen().cell(4, 14).attr;
    third = p.screen().cell(4, 27).attr;
  });
  p.keys().type(key::kF3);
  ASSERT_EQ(browse(def, args()), 0);
  EXPECT_EQ(first, parseColorPair("GR+/R"));
  EXPECT_EQ(firstCurrent, parseColorPair("N/BG"));  // the missing pair from the base
  EXPECT_EQ(second, parseColorPair("W/B"));
  EXPECT_EQ(third, parseColorPair("RB/N"));
  EXPECT_EQ(def.list()[4].list()[0], Value("GR+/R"));  // the caller's text is kept
}
