// Key expressions and filters: what they evaluate to, and what is refused.
#include "store/expression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "platform/cp437.h"
#include "store/field_value.h"
#include "store/key_order.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

// One vocabulary record in its bytes.
std::string record(std::string_view en, std::string_view de, int unit, int nummer,
                   bool deleted = false) {
  Structure s = vocabularyStructure();
  // Starts all blank, so bytes no field covers stay spaces; byte 0 is the deletion mark, '*' for
  // deleted and blank for live.
  std::string r(static_cast<std::size_t>(s.recordLength()), ' ');
  r[0] = deleted ? '*' : ' ';
  EXPECT_TRUE(encodeField(s.field(1), Value(en), &r[s.offset(1)]));
  EXPECT_TRUE(encodeField(s.field(2), Value(de), &r[s.offset(2)]));
  EXPECT_TRUE(encodeField(s.field(3), Value(unit), &r[s.offset(3)]));
  EXPECT_TRUE(encodeField(s.field(4), Value(nummer), &r[s.offset(4)]));
  return r;
}

// Compiles against the vocabulary structure. A refusal is recorded as a non-fatal failure and the
// number expression UNIT stands in, so value() is not called on a failed result and the calling
// test runs on.
Expression compiled(std::string_view text, const Bindings& names = {}) {
  auto e = Expression::compile(text, vocabularyStructure(), names);
  EXPECT_TRUE(e.isOk()) << text << ": " << e.status().message();
  return e.isOk() ? e.value() : Expression::compile("UNIT", vocabularyStructure()).value();
}

TEST(KeyExpression, EnglishKeyIsTheFirstTenCharactersInUpperCase) {
  std::string r = record("straight ahead", "geradeaus", 3, 17);
  Expression e = compiled(kEnglishKey);
  EXPECT_EQ(e.type(), Expression::Type::kText);
  EXPECT_EQ(e.width(), 10);
  // The first ten of "STRAIGHT AHEAD": eight letters, the blank and one A.
  EXPECT_EQ(e.string({r.data(), 1}), "STRAIGHT A");
  // In code page 437 each of these ten letters is one byte, so the key holds the whole word; ß has
  // no capital there and stays as it is.
  std::string g = record("", "Übergrößen"_cp, 3, 17);
  EXPECT_EQ(compiled(kGermanKey).string({g.data(), 1}), "ÜBERGRÖßEN"_cp);
}

TEST(KeyExpression, UnitKeyIsUnitTimesHundredThousandPlusNumber) {
  // 9999 * 100000 + 99999 = 999999999, which a double holds exactly, so the test may compare with
  // EXPECT_EQ.
  std::string r = record("a", "b", 9999, 99999);
  Expression e = compiled(kUnitKey);
  EXPECT_EQ(e.type(), Expression::Type::kNumber);
  EXPECT_EQ(e.number({r.data(), 1}), 999999999.0);
}

TEST(KeyExpression, NamesAndFunctionsIgnoreCase) {
  std::string r = record("cat", "Katze", 1, 2);
  // Positions count from 1: two characters from the second of "cat" give "at", then "AT".
  EXPECT_EQ(compiled("UPPER(SUBSTR(voktaris, 2, 2))").string({r.data(), 1}), "AT");
  EXPECT_EQ(compiled("Unit * 10 + Nummer").number({r.data(), 1}), 12.0);
  // The field is 40 wide, so from position 39 only characters 39 and 40 remain of the five asked
  // for.
  EXPECT_EQ(compiled("substr(DEUTSCH,39,5)").width(), 2) << "cut at the field's end";
}

// One filter against one record. The record number is passed beside the bytes, as the record
// itself does not hold it.
struct FilterCase {
  const char* filter;
  bool deleted;
  int unit;
  uint32_t recno;
  bool visible;
};
// Test listings show the case by what it is.
void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.filter << (c.deleted ? " deleted" : "") << " unit " << c.unit << " recno " << c.recno;
}

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, DecidesLikeTheProgramExpects) {
  const FilterCase& c = GetParam();
  std::string r = record("x", "y", c.unit, 5, c.deleted);
  // All three names are bound for each case, also where the filter uses none of them; a binding
  // left unused is no error.
  Expression f = compiled(c.filter, {{"nRecord", 10}, {"nAnfang", 3}, {"nEnde", 5}});
  EXPECT_EQ(f.type(), Expression::Type::kLogical);
  EXPECT_EQ(f.test({r.data(), c.recno}), c.visible);
}

// The cases sit on the edges: recno() > 10 refuses record 10 and takes 11, units 3 and 5 are
// inside the range, 2 and 6 outside. A deleted record fails even when the rest of the filter
// holds. Not-equal has three spellings: <>, # and !=.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filter,
    ::testing::Values(
        FilterCase{"! deleted()", false, 1, 1, true}, FilterCase{"! deleted()", true, 1, 1, false},
        FilterCase{"! deleted() .AND. recno() > nRecord", false, 1, 10, false},
        FilterCase{"! deleted() .AND. recno() > nRecord", false, 1, 11, true},
        FilterCase{"! deleted() .AND. recno() > nRecord", true, 1, 11, false},
        FilterCase{"! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde", false, 3, 1, true},
        FilterCase{"! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde", false, 5, 1, true},
        FilterCase{"! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde", false, 2, 1, false},
        FilterCase{"! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde", false, 6, 1, false},
        FilterCase{"! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde", true, 4, 1, false},
        FilterCase{"!deleted().and.(UNIT=4)", false, 4, 1, true},
        FilterCase{"UNIT <> 4 .AND. UNIT # 5 .AND. UNIT != 6", false, 7, 1, true},
        FilterCase{"! (UNIT < 2)", false, 1, 1, false}));

class Refused : public ::testing::TestWithParam<const char*> {};

TEST_P(Refused, IsAnErrorNotAGuess) {
  auto e = Expression::compile(GetParam(), vocabularyStructure(), {{"nAnfang", 1}});
  ASSERT_FALSE(e.isOk()) << GetParam();
  EXPECT_EQ(e.status().code(), Code::kBadExpression);
  // The message must quote the refused text, so a user can see which expression failed. For the
  // empty text find() gives 0, and only the code above decides.
  EXPECT_NE(e.status().message().bytes().find(GetParam()), std::string::npos)
      << e.status().message();
}

// The refusals cover operators outside the accepted set, text comparisons, unbound names, operands
// of the wrong type, chained comparisons, unbalanced parentheses, and a substr() start that is a
// field or lies below 1.
INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values("", "deleted() .OR. UNIT > 1", ".NOT. deleted()",
                                           "VOKTARIS = \"cat\"", "VOKTARIS > DEUTSCH",
                                           "trim(VOKTARIS)", "UNIT - 1", "UNIT / 2",
                                           "nUnbekannt > 1", "substr(VOKTARIS, UNIT, 2)",
                                           "substr(VOKTARIS, 0, 2)", "upper(UNIT)",
                                           "UNIT + VOKTARIS", "UNIT > 1 > 0", "deleted(1)",
                                           "(UNIT > 1", "UNIT > 1)", "FIELD->UNIT", "UNIT $ 3",
                                           "! UNIT", "UNIT .AND. deleted()", "1e5"));

TEST(FilterBounds, TrainingFilterBoundsTheUnitKey) {
  Expression key = compiled(kUnitKey);
  Expression f = compiled("! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde",
                          {{"nAnfang", 3}, {"nEnde", 5}});
  // Units 3 to 5 become a key range: the lowest key is 3 * 100000 = 300000, the highest 5 * 100000
  // + 99999 = 599999.
  Bounds b = key.keyBoundsUnder(f);
  ASSERT_TRUE(b.low && b.high);
  // The low bound may lie somewhat under 300000, which only admits extra keys; above it, records
  // of unit 3 would be lost. The high bound has to stay under 600000, where unit 6 begins.
  EXPECT_LE(*b.low, 300000.0);
  EXPECT_GT(*b.low, 299999.0 - 10000);
  EXPECT_GE(*b.high, 599999.0);
  EXPECT_LT(*b.high, 600000.0);
  // A text key gets no bounds from a filter on UNIT, and a filter on the deletion mark alone
  // bounds no key.
  EXPECT_FALSE(compiled(kEnglishKey).keyBoundsUnder(f).low);
  EXPECT_FALSE(key.keyBoundsUnder(compiled("! deleted()")).low);
  Bounds r = compiled("! deleted() .AND. recno() > nRecord", {{"nRecord", 10}}).recnoBounds();
  // The bound is 10 although the filter says > 10: bounds may include a record that the filter
  // itself still refuses.
  EXPECT_EQ(r.low, 10.0);
  EXPECT_FALSE(r.high);
}

// German order: each key sorts before the next one.
TEST(KeyOrder, UpperCaseKeysSortAsAGermanReaderExpects) {
  // An umlaut sorts as its base letter and ß as SS; the difference counts only when the words are
  // otherwise equal. So ÄAL stands between AAL and AB, and SCHÜTZ comes before the longer SCHUTZE.
  const char* ordered[] = {"AAL",    "ÄAL",    "AB",      "ARM",     "ÄRMEL",  "BAR",      "BÄR",
                           "BARSCH", "MASSE",  "MAßE",    "MAST",    "OFEN",   "ÖFEN",     "OFFEN",
                           "SCHUTZ", "SCHÜTZ", "SCHUTZE", "STRASSE", "STRAßE", "STRASSEN", "Z"};
  for (std::size_t i = 1; i < std::size(ordered); ++i) {
    std::string a = cp437::fromUtf8(ordered[i - 1]), b = cp437::fromUtf8(ordered[i]);
    // Both keys have the fixed length for a width of 10, so memcmp can run over the whole buffer.
    std::string ka(textSortKeyLength(10), '\0'), kb(textSortKeyLength(10), '\0');
    textSortKey(a, 10, ka.data());
    textSortKey(b, 10, kb.data());
    EXPECT_LT(std::memcmp(ka.data(), kb.data(), ka.size()), 0)
        << ordered[i - 1] << " < " << ordered[i];
    // Comparing the texts directly must give the same order as comparing their key bytes.
    EXPECT_LT(compareText(a, b), 0) << ordered[i - 1] << " < " << ordered[i];
  }
}

TEST(KeyOrder, TrailingBlanksDoNotCountAndNumbersCompareAsNumbers) {
  EXPECT_EQ(compareText("HAUS", "HAUS      "), 0);
  const double nums[] = {-1e9, -2.5, -0.0, 0.0, 1, 100000, 999999999};
  for (std::size_t i = 1; i < std::size(nums); ++i) {
    char a[8], b[8];
    numberSortKey(nums[i - 1], a);
    numberSortKey(nums[i], b);
    // Less-or-equal, because -0.0 and 0.0 are the same number and may share a key. Raw double
    // bytes would not do: memcmp compares unsigned bytes, and the sign bit would put negatives
    // after positives.
    EXPECT_LE(std::memcmp(a, b, 8), 0) << nums[i - 1] << " " << nums[i];
  }
}

}  // namespace
