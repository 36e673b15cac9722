// The DBF layer: what the files look like on disk, values in and out, and
// files that are not ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

// Works on real files in a temporary directory, so the tests can read the bytes back past the
// table layer. path is made from dir and has to be declared after it. Tests keep their tables in
// local variables, which go before files does.
class DbfTest : public ::testing::Test {
 protected:
  std::unique_ptr<Files> files = makePosixFiles();
  TempDir dir;
  std::string path = dir.file("VOKTARIS.DBF");

  // Leaves the table open and hands it to the caller; a caller that wants only the file drops the
  // result at once. UNIT runs 1, 2, 0 and so on, and the umlaut goes through _cp to be a single
  // byte of code page 437. The checks are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  std::unique_ptr<Table> makeVocabulary(int records) {
    EXPECT_TRUE(Table::create(*files, path, vocabularyStructure()));
    auto t = Table::open(*files, path);
    EXPECT_TRUE(t.isOk());
    for (int i = 1; i <= records; ++i) {
      EXPECT_TRUE(t.value()->appendBlank());
      EXPECT_TRUE(t.value()->put("VOKTARIS", Value("word" + std::to_string(i))));
      EXPECT_TRUE(t.value()->put("DEUTSCH", Value(std::string("Wört"_cp) + std::to_string(i))));
      EXPECT_TRUE(t.value()->put("UNIT", Value(i % 3)));
      EXPECT_TRUE(t.value()->put("NUMMER", Value(i)));
    }
    // The tests read the file from outside while the table is still open, so the records have to
    // be written by now.
    EXPECT_TRUE(t.value()->flush());
    return std::move(t.value());
  }
};

// Reads four bytes, lowest first. Each goes through uint8_t because char may be signed and a byte
// above 127 would spread its sign over the sum. The top byte is widened to uint32_t before the
// shift, since a value of 128 or more shifted by 24 does not fit an int.
uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST_F(DbfTest, WrittenFileHasTheDbaseThreeLayout) {
  auto t = makeVocabulary(2);
  t->goTo(2);
  ASSERT_TRUE(t->setDeleted(true));
  ASSERT_TRUE(t->flush());
  std::string b = readFile(path);
  EXPECT_EQ(static_cast<uint8_t>(b[dbf::kVersion]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(b[dbf::kLanguage]), 0x01) << "code page 437";
  EXPECT_EQ(le32(b, dbf::kRecordCount), 2u);
  // The header is 32 bytes, four field descriptors of 32 and an end byte, 161 in all. A record is
  // the deletion mark and the four fields, 90 in all. With two records and the end mark the file
  // has 161 + 180 + 1 = 342 bytes.
  const uint32_t headerLength = 32 + 4 * 32 + 1, recordLength = 1 + 40 + 40 + 4 + 5;
  EXPECT_EQ(static_cast<uint8_t>(b[8]) | static_cast<uint8_t>(b[9]) << 8, headerLength);
  EXPECT_EQ(static_cast<uint8_t>(b[10]) | static_cast<uint8_t>(b[11]) << 8, recordLength);
  EXPECT_EQ(b[headerLength - 1], 0x0D);
  // The length is given because the name ends in a zero byte, at which a plain literal would stop
  // and leave that byte unchecked.
  EXPECT_EQ(b.substr(32, 9), std::string("VOKTARIS\0", 9));
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(static_cast<uint8_t>(b[32 + 16]), 40);
  // The fourth descriptor, NUMMER, starts at 32 + 3 * 32 = 128. Within a descriptor the type is at
  // 11 and the width at 16.
  EXPECT_EQ(b[32 + 3 * 32 + 11], 'N');
  EXPECT_EQ(static_cast<uint8_t>(b[32 + 3 * 32 + 16]), 5);
  ASSERT_EQ(b.size(), headerLength + 2 * recordLength + 1);
  EXPECT_EQ(b.back(), 0x1A);
  std::string first = b.substr(headerLength, recordLength);
  EXPECT_EQ(first[0], ' ');
  EXPECT_EQ(first.substr(1, 40), "word1" + std::string(35, ' '));
  // UNIT starts after the mark and two texts of 40, at 1 + 40 + 40 = 81, and NUMMER four bytes
  // later at 85.
  EXPECT_EQ(first.substr(81, 4), "   1") << "numbers right-aligned";
  EXPECT_EQ(first.substr(85, 5), "    1");
  EXPECT_EQ(b[headerLength + recordLength], '*') << "deleted mark";
}

TEST_F(DbfTest, NewTableIsEmptyAndOpensAtOnce) {
  ASSERT_TRUE(Table::create(*files, path, vocabularyStructure()));
  // An empty table is the header of 161 bytes and the end mark, 162 in all.
  EXPECT_EQ(readFile(path).size(), 32u + 4 * 32 + 1 + 1);
  auto t = Table::open(*files, path);
  ASSERT_TRUE(t.isOk());
  EXPECT_EQ(t.value()->recordCount(), 0u);
  EXPECT_TRUE(t.value()->eof());
  // With no records the position is one past the last, which here is record 1, and eof() holds.
  EXPECT_EQ(t.value()->recno(), 1u);
  EXPECT_EQ(t.value()->structure(), vocabularyStructure());
}

TEST_F(DbfTest, ValuesOfEveryTypeComeBackAfterReopening) {
  auto s = Structure::make({{"NAME", kText, 12, 0},
                            {"PREIS", kNumber, 8, 2},
                            {"MENGE", kNumber, 5, 0},
                            {"DATUM", kDate, 8, 0},
                            {"AKTIV", kLogical, 1, 0}});
  ASSERT_TRUE(s.isOk());
  ASSERT_TRUE(Table::create(*files, path, s.value()));
  {
    auto t = Table::open(*files, path);
    ASSERT_TRUE(t.isOk());
    Table& x = *t.value();
    ASSERT_TRUE(x.appendBlank());
    ASSERT_TRUE(x.put("NAME", Value("Größe"_cp)));
    ASSERT_TRUE(x.put("PREIS", Value(12.5)));
    ASSERT_TRUE(x.put("MENGE", Value(-42)));
    ASSERT_TRUE(x.put("DATUM", Value(Date{2024, 2, 29})));
    ASSERT_TRUE(x.put("AKTIV", Value(true)));
    // Nothing is put into this record, so it shows what untouched fields read as: blanks, 0, an
    // empty date and false.
    ASSERT_TRUE(x.appendBlank());  // stays blank
    ASSERT_TRUE(x.close());
  }
  auto t = Table::open(*files, path);
  ASSERT_TRUE(t.isOk());
  Table& x = *t.value();
  x.goTo(1);
  // Text comes back at its full width: five bytes for the word in code page 437 and seven blanks
  // make 12. With UTF-8 bytes the count would be wrong.
  EXPECT_EQ(x.get(1), Value(std::string("Größe"_cp) + "       "));
  EXPECT_EQ(x.get(2), Value(12.5));
  EXPECT_EQ(x.get(3), Value(-42));
  EXPECT_EQ(x.get(4), Value(Date{2024, 2, 29}));
  EXPECT_EQ(x.get(5), Value(true));
  x.goTo(2);
  EXPECT_EQ(x.get(1), Value(std::string(12, ' ')));
  EXPECT_EQ(x.get(2), Value(0.0));
  EXPECT_TRUE(x.get(4).date().empty());
  EXPECT_EQ(x.get(5), Value(false));
}

struct NumberCase {
  int width, decimals;
  double value;
  const char* stored;  // nullptr: refused
};
// Test listings show the case by what it is.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.value << " in N" << c.width << "," << c.decimals;
}

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

// The buffer starts full of '#', so a refused value can be seen to have written nothing, and an
// accepted one to have filled the whole width.
TEST_P(NumberFormat, IsRightAlignedWithItsDecimalsOrRefused) {
  const NumberCase& c = GetParam();
  FieldDesc f{"ZAHL", kNumber, c.width, c.decimals};
  std::string out(static_cast<std::size_t>(c.width), '#');
  Status st = encodeField(f, Value(c.value), out.data());
  if (c.stored == nullptr) {
    EXPECT_EQ(st.code(), Code::kBadValue);
    EXPECT_EQ(out, std::string(static_cast<std::size_t>(c.width), '#')) << "nothing written";
  } else {
    ASSERT_TRUE(st) << st.message();
    EXPECT_EQ(out, c.stored);
  }
}

// Rounding comes before the check of the width: 999.994 becomes "999.99" and just fits six places,
// while 999.996 becomes 1000.00, needs seven and is refused. A minus takes a place as well, so
// -1000 does not fit in four. -0.001 rounds to zero and loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(NumberCase{5, 0, 42, "   42"}, NumberCase{5, 0, 99999, "99999"},
                      NumberCase{5, 0, 100000, nullptr}, NumberCase{4, 0, -12, " -12"},
                      NumberCase{4, 0, -1000, nullptr}, NumberCase{8, 2, 3.5, "    3.50"},
                      NumberCase{8, 2, -0.001, "    0.00"}, NumberCase{6, 2, 999.994, "999.99"},
                      NumberCase{6, 2, 999.996, nullptr}, NumberCase{4, 0, 2.5e30, nullptr}));

// Numbers are written exactly as printf's "%*.*f" writes them (a tiny
// negative one as 0), and refused where that does not fit: whole numbers
// take a way of their own, which must give the same bytes.
TEST(FieldValue, NumbersAreWrittenAsPrintfWritesThem) {
  // Gives the expected bytes, or nullopt for a refusal. The width in the format is only a minimum,
  // so a number too long comes out longer and is caught by its size. The sign of a zero must go
  // before that check: -0.004 in N4,2 prints as "-0.00", five characters, but as "0.00" it fits.
  auto printfWay = [](const FieldDesc& f, double d) -> std::optional<std::string> {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, d);
    std::string s(buf, static_cast<std::size_t>(n));
    if (s.find('-') != std::string::npos && s.find_first_of("123456789") == std::string::npos) {
      s = std::string(buf, static_cast<std::size_t>(
                               std::snprintf(buf, sizeof buf, "%*.*f", f.length, f.decimals, 0.0)));
    }
    if (static_cast<int>(s.size()) > f.length) {
      return std::nullopt;
    }
    return s;
  };
  // 0.5 and 2.5 are exact ties when no decimals are kept, whereas 1.005 and 99.995 have no exact
  // double and round by the value really stored.
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                -1,
                                7,
                                9,
                                10,
                                99,
                                100,
                                12345,
                                99999,
                                100000,
                                -99999,
                                4294967295.0,
                                4294967296.0,
                                999999999999999.0,
                                -999999999999999.0,
                                1e15,
                                -1e15,
                                123456789012345678.0,
                                0.5,
                                -0.5,
                                2.5,
                                0.004,
                                -0.004,
                                1.005,
                                99.995,
                                3.14159,
                                -2.71828,
                                1e-9};
  // Adds both sides of each power of ten up to 1e15, where the number of digits changes: 999, 1000
  // and 1001, each with both signs. All of them are exact as doubles.
  for (double p = 1; p < 1e16; p *= 10) {
    for (double d : {p - 1, p, p + 1}) {
      values.push_back(d);
      values.push_back(-d);
    }
  }
  for (int width : {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 17, 19, 20}) {
    // Some pairs hold no number at all: N2,1 would need three characters even for "0.0". There
    // both ways have to refuse every value.
    for (int decimals = 0; decimals <= std::min(width - 1, 6); ++decimals) {
      FieldDesc f{"ZAHL", kNumber, width, decimals};
      for (double d : values) {
        std::string out(static_cast<std::size_t>(width), '#');
        Status st = encodeField(f, Value(d), out.data());
        std::optional<std::string> want = printfWay(f, d);
        SCOPED_TRACE(std::to_string(d) + " in N" + std::to_string(width) + "," +
                     std::to_string(decimals));
        ASSERT_EQ(static_cast<bool>(st), want.has_value()) << out;
        EXPECT_EQ(out, want.value_or(std::string(static_cast<std::size_t>(width), '#')));
      }
    }
  }
}

TEST(FieldValue, TextIsCutOrFilledToItsWidth) {
  FieldDesc f{"T", kText, 5, 0};
  // No room for a terminator, so the strings below are built with an explicit length.
  char out[5];
  ASSERT_TRUE(encodeField(f, Value("Hausboot"), out));
  EXPECT_EQ(std::string(out, 5), "Hausb");
  ASSERT_TRUE(encodeField(f, Value("ab"), out));
  EXPECT_EQ(std::string(out, 5), "ab   ");
  // A number is not turned into text for a text field but refused.
  EXPECT_EQ(encodeField(f, Value(3), out).code(), Code::kBadValue);
}

// A number with a stray character reads as 0, not as the 1 in front of it, and only fieldIsValid
// tells it from a real 0. Blanks are valid, since a new record holds them. A decimal point is read
// even where the field has no decimals.
TEST(FieldValue, UnreadableNumbersReadAsZeroAndFailTheCheck) {
  FieldDesc f{"N", kNumber, 5, 0};
  EXPECT_EQ(decodeField(f, "  1x2"), Value(0.0));
  EXPECT_FALSE(fieldIsValid(f, "  1x2"));
  EXPECT_FALSE(fieldIsValid(f, "*****"));
  EXPECT_TRUE(fieldIsValid(f, "     "));
  EXPECT_EQ(decodeField(f, " -7.5"), Value(-7.5));
}

// Each row is name, type, width and decimals. Names are made upper case on the way in, so
// toValues() returns "UNIT" for "unit". Fields are counted from 1.
TEST(StructureList, IsReadFromHelpFileRows) {
  List rows{List{Value("VOKTARIS"), Value("C"), Value(40), Value(0)},
            List{Value("unit"), Value("N"), Value(4), Value(0)}};
  auto s = Structure::fromValues(rows);
  ASSERT_TRUE(s.isOk()) << s.status().message();
  EXPECT_EQ(s->field(2).name, "UNIT");
  EXPECT_EQ(s->toValues(), (List{List{Value("VOKTARIS"), Value("C"), Value(40), Value(0)},
                                 List{Value("UNIT"), Value("N"), Value(4), Value(0)}}));
}

TEST(StructureList, RefusesFieldsThatCannotBeStored) {
  // N5,4 is refused because a digit, the point and four decimals need six places. "A" and "a"
  // clash because names are made upper case.
  const std::vector<std::vector<FieldDesc>> bad = {
      {},
      {{"1ABC", kText, 10, 0}},
      {{"NAMEISTOOLONG", kText, 10, 0}},
      {{"A", kText, 0, 0}},
      {{"A", kText, 255, 0}},
      {{"A", kNumber, 20, 0}},
      {{"A", kNumber, 5, 4}},
      {{"A", kDate, 6, 0}},
      {{"A", 'M', 10, 0}},
      {{"A", kText, 10, 0}, {"a", kText, 10, 0}},
  };
  for (const auto& fields : bad) {
    auto s = Structure::make(fields);
    EXPECT_FALSE(s.isOk()) << (fields.empty() ? "no fields" : fields[0].name);
    if (!s.isOk()) {
      EXPECT_EQ(s.status().code(), Code::kBadStructure);
    }
  }
}

// Files that are not ours give an error status, are left as they were, and
// nothing is read outside them (the suite runs under ASan in the fuzz build).
struct BadFile {
  const char* what;
  // Gets the bytes of a sound table of five records and returns what is written in their place.
  std::function<std::string(std::string)> make;  // from a good file
  Code code;
};
// Test listings show the case by what it is.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

// DbfTest is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class DamagedTable : public DbfTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedTable, GivesAnErrorAndIsLeftAlone) {
  { makeVocabulary(5); }
  // The table made above is gone by the end of its statement, so the file is closed before it is
  // read and overwritten.
  std::string bytes = GetParam().make(readFile(path));
  writeFile(path, bytes);
  auto t = Table::open(*files, path);
  ASSERT_FALSE(t.isOk()) << GetParam().what;
  EXPECT_EQ(t.status().code(), GetParam().code) << t.status().message();
  EXPECT_FALSE(t.status().message().empty());
  EXPECT_EQ(readFile(path), bytes);
}

std::string setByte(std::string b, std::size_t at, char v) {
  b[at] = v;
  return b;
}

// The sound file has 161 + 5 * 90 + 1 = 612 bytes. Cut to 70 it ends inside the second descriptor;
// without its last 100 it has 512, too few for the five records the header counts. Record length
// 91 contradicts the fields, which add up to 90. Offset 160 is the byte that ends the descriptors.
// Offset 7 is the top byte of the count, so 0x7F there claims over two billion records.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTable,
    ::testing::Values(
        BadFile{"empty", [](const std::string&) { return std::string(); }, Code::kNotATable},
        BadFile{"text",
                [](const std::string&) { return std::string("Hallo Welt, ich bin kein DBF\n"); },
                Code::kNotATable},
        BadFile{"cut in the header", [](const std::string& b) { return b.substr(0, 70); },
                Code::kDamaged},
        BadFile{"cut in the records",
                [](const std::string& b) { return b.substr(0, b.size() - 100); }, Code::kDamaged},
        BadFile{"FoxPro", [](const std::string& b) { return setByte(b, 0, 0x30); }, Code::kForeign},
        BadFile{"with memo", [](const std::string& b) { return setByte(b, 0, char(0x83)); },
                Code::kForeign},
        BadFile{"memo field", [](const std::string& b) { return setByte(b, 32 + 11, 'M'); },
                Code::kForeign},
        BadFile{"wrong record length", [](const std::string& b) { return setByte(b, 10, 91); },
                Code::kDamaged},
        BadFile{"no descriptor end",
                [](const std::string& b) { return setByte(b, 32 + 4 * 32, 'X'); },
                Code::kNotATable},
        BadFile{"huge record count", [](const std::string& b) { return setByte(b, 7, 0x7F); },
                Code::kDamaged}),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in a test name, so blanks become '_'. The
      // names must still differ from each other afterwards.
      std::string n;
      for (char c : std::string(info.param.what)) {
        n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return n;
    });

TEST_F(DbfTest, MissingTableIsNotFound) {
  auto t = Table::open(*files, dir.file("NIRGENDS.DBF"));
  ASSERT_FALSE(t.isOk());
  EXPECT_EQ(t.status().code(), Code::kNotFound);
}

TEST_F(DbfTest, ReadOnlyTableRefusesWritesAndTouchesNothing) {
  { makeVocabulary(3); }
  std::string before = readFile(path);
  auto t = Table::open(*files, path, TableOptions{true, {}});
  ASSERT_TRUE(t.isOk());
  EXPECT_EQ(t.value()->put("UNIT", Value(7)).code(), Code::kReadOnly);
  EXPECT_EQ(t.value()->appendBlank().code(), Code::kReadOnly);
  // Destroys the table before the file is compared, so that a write made on closing would be
  // noticed too.
  t.value().reset();
  EXPECT_EQ(readFile(path), before);
}

TEST_F(DbfTest, HeaderDateIsTodayAfterAChange) {
  TableOptions o;
  // A fixed day keeps the expected bytes independent of the clock.
  o.today = [] { return Date{2031, 7, 9}; };
  ASSERT_TRUE(Table::create(*files, path, vocabularyStructure(), o));
  auto t = Table::open(*files, path, o);
  ASSERT_TRUE(t->get()->appendBlank());
  ASSERT_TRUE(t->get()->flush());
  std::string b = readFile(path);
  // The year is stored as years since 1900, so 2031 gives 131. That is above 127, hence the cast;
  // month and day need none.
  EXPECT_EQ(static_cast<uint8_t>(b[1]), 131);
  EXPECT_EQ(b[2], 7);
  EXPECT_EQ(b[3], 9);
}

}  // namespace
