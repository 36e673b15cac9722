// Reading record sections (H_TEXTAR): the value rules, "&" expansion, the
// column count taken from the target, transposing, and the end of the data.
#include <gtest/gtest.h>

#include <cmath>

#include "help_test_util.h"
#include "helpfile/format.h"
#include "helpfile/record.h"

namespace vok::testing {
namespace {

using RecordRead = HelpFileTest;

// Writes small record sections to disk, reads them with H_TEXTAR and compares the list that comes
// back. The shape of the target going in decides the shape of the result, so each test prepares
// its target before the call. Two tests need no file and call the number and expansion functions
// directly. show() renders a value with its type letter, which makes failures readable and keeps
// look-alikes apart: an empty text becomes C'' while an empty value becomes (empty).
std::string show(const Value& v) {
  std::string out;
  if (v.isEmpty()) {
    out = "(empty)";
  } else if (v.isText()) {
    out.append("C'").append(v.text()).append("'");
  } else if (v.isNumber()) {
    out.append("N").append(helpfile::formatNumber(v.number()));
  } else if (v.isDate()) {
    out.append("D").append(helpfile::formatDate(v.date()));
  } else if (v.isLogical()) {
    out = v.logical() ? "LT" : "LF";
  } else {
    out = "(list)";
  }
  return out;
}

struct FieldCase {
  const char* line;
  Value expected;
  bool expand = false;
};

// The virtual clock's today is 22.12.2026.
const Date kToday{2026, 12, 22};

// In the expansion rows the replaced piece is rescanned. "&4&" becomes "&&&&"; the first "&" has
// no count and goes with the two characters behind it, then the last one goes too, which leaves
// "". Likewise "&1&5-" becomes "&5-" and then five dashes. In "&05x" the three characters "&05"
// give way to five times "5".
TEST_F(RecordRead, FieldsFollowTheValueRules) {
  const FieldCase cases[] = {
      {"Cabc", "abc"},
      {"C  abc  ", "  abc  "},  // blanks after the letter and trailing blanks stay
      {"   Cabc", "abc"},       // leading blanks before the letter go
      {"cklein", "klein"},
      {"C", ""},
      {"N20", 20},
      {"n7", 7},
      {"N  -12.5xyz", -12.5},
      {"N+3", 3},
      {"N.5", 0.5},
      {"Nabc", 0},
      {"N", 0},
      {"N-", 0},
      {"N1e5", 1},
      {"D01.02.1993", Date{1993, 2, 1}},
      {"D01.02.93", Date{1900 + 93, 2, 1}},
      {"D1.2.05", Date{1905, 2, 1}},
      {"D29.02.2000", Date{2000, 2, 29}},
      {"D29.02.1900", Date{}},  // no such day: an empty date
      {"D32.01.1990", Date{}},
      {"Dgestern", Date{}},
      {"D", kToday},
      {"D   ", kToday},
      {"Lja", false},
      {"LJa", true},
      {"LT", true},
      {"Lt", false},
      {"LF", false},
      {"Lyes", false},
      {"LYes", true},
      {"L", false},
      {"X123", Value()},
      {"7abc", Value()},
      {"   ", Value()},
      {";Cnur das erste Feld zählt", Value()},
      // With expansion.
      {"C&3=ab", "===ab", true},
      {"C&12*", "************", true},
      {"Cab&5-cd", "ab-----cd", true},
      {"C&xyz", "z", true},  // no count: "&" and the two characters behind it go
      {"Cab&", "ab", true},
      {"Cab&4", "ab", true},      // nothing left to repeat
      {"C&05x", "55555x", true},  // the last character replaced is repeated
      {"C&0x-", "-", true},
      {"C&4&", "", true},  // copies of "&" are expanded again
      {"C&1&5-", "-----", true},
      {"C&3=ab", "&3=ab", false},  // without expansion the text stays as written
  };
  for (const auto& c : cases) {
    // The CR LF is needed because text behind the last line end is not read.
    int h = use({{"REC", std::string(c.line) + "\r\n"}});
    Value target{List{}};
    ASSERT_EQ(H_TEXTAR(ctx(), h, "REC", target, std::nullopt, std::nullopt, c.expand), 0) << c.line;
    // Even "X123" or a line of blanks yields an element, an empty one, so the values of later
    // lines keep their places. A line of blanks is thus not the empty line that ends the data.
    ASSERT_EQ(target.list().size(), 1u) << c.line;
    EXPECT_EQ(show(target.list()[0]), show(c.expected)) << "line " << c.line;
  }
}

// Sends each text through the field reader and the directory reader. Both stop at the first
// character that does not belong to the number, but the directory value drops the fraction toward
// zero (-3.75 gives -3) and stops at 999,999,999, where the field keeps 99999999999.
TEST(HelpNumbers, DirectoryFieldsAndNumberFieldsReadByOneRule) {
  struct Case {
    const char* text;
    double number;
    long directory;
  };
  for (const Case& c : {Case{"   42", 42, 42}, Case{"-3.75x", -3.75, -3}, Case{"+.5", 0.5, 0},
                        Case{"", 0, 0}, Case{"  x1", 0, 0}, Case{"1.2.3", 1.2, 1},
                        Case{"12 34", 12, 12}, Case{"99999999999", 99999999999.0, 999'999'999}}) {
    EXPECT_EQ(helpfile::readNumber(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(helpfile::readDecimal(c.text), c.directory) << '"' << c.text << '"';
    EXPECT_EQ(helpfile::parseField(std::string("N") + c.text, false, {}), Value(c.number))
        << '"' << c.text << '"';
  }
}

TEST(RecordExpansion, AHugeCountIsCappedInsteadOfExhaustingMemory) {
  // The count has 21 digits, too many for a 64-bit integer, so it has to be limited while it is
  // being read. The result is kMaxExpandedText times "x" plus the "!", which shows that the text
  // behind a capped run survives.
  std::string out =
      helpfile::expandAmpersands(TextView::ofBytes("&999999999999999999999x!")).release();
  EXPECT_EQ(out.size(), helpfile::kMaxExpandedText + 1);
  EXPECT_EQ(out.back(), '!');
  // A long run of self-feeding counts ends too.
  std::string feeding;
  // By the rules in the table above, "&9&" turns into nine "&", and these go three at a time
  // because no count follows them. The output must therefore not outgrow the input, although each
  // step first makes it longer.
  for (int i = 0; i < 20000; ++i) {
    feeding += "&9&";
  }
  EXPECT_LE(helpfile::expandAmpersands(TextView::ofBytes(feeding)).size(), feeding.size());
}

TEST_F(RecordRead, AnEmptyLineEndsTheRecordData) {
  int h = use({{"M", "CTitel;CHinweis\r\nCEins;CErster\r\n\r\nCDrei;CDritter\r\n"}});
  Value target{List{List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target), 0);
  EXPECT_EQ(target, Value(List{List{"Titel", "Eins"}, List{"Hinweis", "Erster"}}));
}

TEST_F(RecordRead, TextBehindTheLastLineEndIsNeverRead) {
  int h = use({{"M", "N1\r\nN2"}});
  Value target{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target), 0);
  EXPECT_EQ(target, Value(List{1}));
}

struct ShapeCase {
  const char* what;
  List target;
  Value expected;
};

// The lists at the head of the target are counted: two or more give that many columns, anything
// else gives a flat list of first fields. Old contents of the columns are replaced, elements
// behind them stay. Fields beyond the last column are dropped, as "Cx" is here even with three
// columns.
TEST_F(RecordRead, TheTargetDecidesTheNumberOfColumns) {
  const std::string section = "CA;N1;LT;Cx\r\nCB\r\nCC;N3\r\n";
  const ShapeCase cases[] = {
      {"no lists: flat", List{}, Value(List{"A", "B", "C"})},
      {"a single list: flat", List{List{"alt"}}, Value(List{"A", "B", "C"})},
      {"first element no list: flat", List{"x", List{}, List{}}, Value(List{"A", "B", "C"})},
      {"two lists: two columns, missing fields empty", List{List{"alt"}, List{}},
       Value(List{List{"A", "B", "C"}, List{1, Value(), 3}})},
      {"three lists, then other elements that stay", List{List{}, List{}, List{}, "bleibt"},
       Value(
           List{List{"A", "B", "C"}, List{1, Value(), 3}, List{true, Value(), Value()}, "bleibt"})},
  };
  for (const auto& c : cases) {
    int h = use({{"M", section}});
    Value target{c.target};
    ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target), 0) << c.what;
    EXPECT_EQ(target, c.expected) << c.what;
  }
}

TEST_F(RecordRead, OneFieldLinesIntoTwoListsLeaveTheSecondEmpty) {
  int h = use({{"M", "CA\r\nCB\r\n"}});
  Value target{List{List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target), 0);
  EXPECT_EQ(target, Value(List{List{"A", "B"}, List{Value(), Value()}}));
}

// Four inner lists go in and two come out, one for each line. The second line has three fields, so
// its fourth place holds an empty value rather than making the list shorter.
TEST_F(RecordRead, TransposingTurnsColumnsIntoOneListPerLine) {
  int h = use({{"DBSTRUKTUR", "CVOKTARIS;CC;N40;N0\r\nCUNIT;CN;N4\r\n"}});
  Value target{List{List{}, List{}, List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "DBSTRUKTUR", target, std::nullopt, true), 0);
  EXPECT_EQ(target, Value(List{List{"VOKTARIS", "C", 40, 0}, List{"UNIT", "N", 4, Value()}}));

  Value flat{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "DBSTRUKTUR", flat, std::nullopt, true), 0);
  EXPECT_EQ(flat, Value(List{"VOKTARIS", "UNIT"})) << "one column is never transposed";
}

TEST_F(RecordRead, OnlyTheDelimitersFirstCharacterCounts) {
  int h = use({{"M", "CA|N1;N2\r\n"}});
  Value target{List{List{}, List{}}};
  // With "|" as the delimiter the second field is "N1;N2", and its number ends at the ";", which
  // gives 1.
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target, "|;"), 0);
  EXPECT_EQ(target, Value(List{List{"A"}, List{1}}));
  // The target still holds the two lists of the first call, so this read has two columns again.
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target, ""), 0) << "an empty delimiter means \";\"";
  EXPECT_EQ(target, Value(List{List{"A|N1"}, List{2}}));
}

TEST_F(RecordRead, AMissingSectionOrATargetThatIsNoListLeavesTheTargetAlone) {
  int h = use({{"M", "CA\r\n"}});
  Value target{List{"alt"}};
  EXPECT_EQ(H_TEXTAR(ctx(), h, "FEHLT", target), kHelpNoSection);
  EXPECT_EQ(target, Value(List{"alt"}));
  Value text{"kein Feld"};
  EXPECT_EQ(H_TEXTAR(ctx(), h, "M", text), kHelpNotAList);
  EXPECT_EQ(text, Value("kein Feld"));
}

TEST_F(RecordRead, TodayComesFromTheClock) {
  // The clock is set before the read because a bare "D" takes its date while the section is being
  // read.
  platform_.clock().setToday(1999, 12, 31);
  int h = use({{"M", "D\r\n"}});
  Value target{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "M", target), 0);
  EXPECT_EQ(target, Value(List{Date{1999, 12, 31}}));
}

}  // namespace
}  // namespace vok::testing
