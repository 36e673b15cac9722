// The field reader reads what Table::get() reads, from the record bytes the
// store hands out, and a pass hands on every record once.
#include "store/field_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/memory_files.h"
#include "store/dated_options.h"
#include "store/field_value.h"
#include "store/table.h"

using namespace vok;
using namespace vok::store;

namespace {

class FieldReaderTest : public ::testing::Test {
 protected:
  MemoryFiles files;
  std::unique_ptr<Table> t;

  void SetUp() override {
    auto s = Structure::make({{"WORT", kText, 12, 0},
                              {"ZAHL", kNumber, 9, 3},
                              {"GANZ", kNumber, 5, 0},
                              {"DATUM", kDate, 8, 0},
                              {"AKTIV", kLogical, 1, 0}});
    ASSERT_TRUE(s.isOk());
    ASSERT_TRUE(Table::create(files, "T.DBF", s.value()));
    auto r = Table::open(files, "T.DBF");
    ASSERT_TRUE(r.isOk()) << r.status().message();
    t = std::move(r.value());
  }
  void add(const std::string& word, double zahl, double ganz, Date datum) {
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("WORT", Value(word)));
    ASSERT_TRUE(t->put("ZAHL", Value(zahl)));
    ASSERT_TRUE(t->put("GANZ", Value(ganz)));
    ASSERT_TRUE(t->put("DATUM", Value(datum)));
  }
};

TEST_F(FieldReaderTest, ReadsEachTypeAsTableGetDoes) {
  add("Haus", 12.345, 42, Date{2026, 12, 24});
  add("", 0.3, -7, Date{});
  add("Zwölf Zeichen", -0.001, 99999, Date{1999, 2, 28});
  ASSERT_TRUE(t->setDeleted(true));
  const FieldReader wort(t->structure(), "WORT");
  const FieldReader zahl(t->structure(), "zahl");  // names in any case
  const FieldReader ganz(t->structure(), "GANZ");
  const FieldReader datum(t->structure(), "DATUM");
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    t->goTo(r);
    const RecordView rec = recordOf(*t, r);
    EXPECT_EQ(std::string(wort.text(rec)), t->get("WORT").text()) << "record " << r;
    EXPECT_EQ(zahl.number(rec), t->get("ZAHL").number()) << "record " << r;
    EXPECT_EQ(ganz.number(rec), t->get("GANZ").number()) << "record " << r;
    EXPECT_EQ(datum.date(rec), t->get("DATUM").date()) << "record " << r;
    EXPECT_EQ(rec.deleted(), t->deleted()) << "record " << r;
  }
  EXPECT_EQ(zahl.number(recordOf(*t, 2)), 0.3) << "the double nearest to the decimal written";
  EXPECT_EQ(std::string(wort.text(recordOf(*t, 1))), "Haus        ") << "blank-filled";
  EXPECT_EQ(wort.width(), 12);
  EXPECT_EQ(zahl.type(), kNumber);
}

TEST_F(FieldReaderTest, MissingFieldsAndOtherTypesReadBlank) {
  add("12", 1, 1, Date{2026, 1, 1});
  const RecordView rec = recordOf(*t, 1);
  const FieldReader none(t->structure(), "NOSUCH");
  EXPECT_FALSE(none.present());
  EXPECT_EQ(none.width(), 0);
  EXPECT_TRUE(none.text(rec).empty());
  EXPECT_EQ(none.number(rec), 0);
  EXPECT_TRUE(none.date(rec).empty());
  EXPECT_TRUE(FieldReader().text(rec).empty());
  // A text holding digits is no number, a number no date.
  EXPECT_EQ(FieldReader(t->structure(), "WORT").number(rec), 0);
  EXPECT_TRUE(FieldReader(t->structure(), "GANZ").date(rec).empty());
  EXPECT_EQ(FieldReader(t->structure(), "DATUM").number(rec), 0);
}

TEST_F(FieldReaderTest, OutOfRangeRecordsAreBlank) {
  add("Haus", 1, 2, Date{2026, 1, 1});
  const FieldReader wort(t->structure(), "WORT");
  const FieldReader ganz(t->structure(), "GANZ");
  for (uint32_t r : {0u, 2u, 1000u}) {
    EXPECT_EQ(std::string(wort.text(recordOf(*t, r))), std::string(12, ' ')) << r;
    EXPECT_EQ(ganz.number(recordOf(*t, r)), 0) << r;
    EXPECT_FALSE(recordOf(*t, r).deleted()) << r;
  }
}

TEST_F(FieldReaderTest, PassHandsOnEveryRecordInFileOrderWithPendingChanges) {
  for (int i = 1; i <= 3000; ++i) {
    add("w" + std::to_string(i), i, i % 10, Date{});
  }
  ASSERT_TRUE(t->flush());
  t->goTo(17);
  ASSERT_TRUE(t->setDeleted(true));  // not committed yet
  t->goTo(2500);
  ASSERT_TRUE(t->put("GANZ", Value(77)));
  const FieldReader zahl(t->structure(), "ZAHL");
  const FieldReader ganz(t->structure(), "GANZ");
  uint32_t next = 1;
  std::vector<uint32_t> deleted;
  Status st = forEachRecord(*t, [&](uint32_t recno, RecordView r) {
    EXPECT_EQ(recno, next++);
    EXPECT_EQ(zahl.number(r), recno);
    EXPECT_EQ(ganz.number(r), recno == 2500 ? 77 : recno % 10) << recno;
    if (r.deleted()) {
      deleted.push_back(recno);
    }
    return true;
  });
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(next, 3001u);
  EXPECT_EQ(deleted, std::vector<uint32_t>{17});
  int seen = 0;
  EXPECT_TRUE(forEachRecord(*t, [&](uint32_t, RecordView) { return ++seen < 5; }));
  EXPECT_EQ(seen, 5) << "stops when asked to";
}

// The check of voktaris-db reads a table that it holds open for writing
// itself: the pass over the file takes no lock and sees what is committed.
TEST_F(FieldReaderTest, FilePassReadsCommittedRecordsBesideAnOpenTable) {
  add("eins", 1, 1, Date{});
  add("zwei", 2, 2, Date{});
  ASSERT_TRUE(t->setDeleted(true));
  ASSERT_TRUE(t->flush());
  add("drei", 3, 3, Date{});  // not committed
  std::vector<std::string> seen;
  int starts = 0;
  FieldReader wort;
  Status st = forEachRecordInFile(
      files, "t.dbf",  // found in any case
      [&](const Structure& s) {
        ++starts;
        wort = FieldReader(s, "WORT");
        return true;
      },
      [&](uint32_t recno, RecordView r) {
        seen.push_back(std::to_string(recno) + (r.deleted() ? "*" : " ") +
                       std::string(wort.text(r)).substr(0, 4));
        return true;
      });
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 eins", "2*zwei"}));
  seen.clear();
  EXPECT_TRUE(forEachRecordInFile(
      files, "T.DBF", [](const Structure&) { return false; },
      [&](uint32_t, RecordView) {
        seen.emplace_back("?");
        return true;
      }));
  EXPECT_TRUE(seen.empty()) << "stopped before the first record";
  EXPECT_EQ(forEachRecordInFile(
                files, "NONE.DBF", [](const Structure&) { return true; },
                [](uint32_t, RecordView) { return true; })
                .code(),
            Code::kIoError);
}

// A table of two number fields of `width` places (the first with
// `decimals`) and one record whose fields both hold `field` as another
// program left it: each field's reader reads what the store's parser reads.
void expectReaderReadsAsTheParser(int width, int decimals, const std::string& field) {
  ASSERT_EQ(field.size(), static_cast<std::size_t>(width));
  MemoryFiles files;
  auto s = Structure::make({{"D", kNumber, width, decimals}, {"W", kNumber, width, 0}});
  ASSERT_TRUE(s.isOk());
  ASSERT_TRUE(Table::create(files, "T.DBF", s.value()));
  {
    auto t = Table::open(files, "T.DBF");
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->importRecords({{Value(1), Value(1)}}));
    ASSERT_TRUE(t.value()->close());
  }
  std::string& file = files.bytes("T.DBF");
  // The header's length (bytes 8 and 9) is where the one record begins.
  const std::size_t record = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
  file.replace(record + 1, field.size(), field);
  file.replace(record + 1 + field.size(), field.size(), field);
  auto t = Table::open(files, "T.DBF", {.readOnly = true});
  ASSERT_TRUE(t.isOk()) << field;
  const RecordView rec = recordOf(*t.value(), 1);
  const double want = parseNumber(field).value_or(0.0);
  EXPECT_EQ(FieldReader(t.value()->structure(), "D").number(rec), want) << "'" << field << "'";
  EXPECT_EQ(FieldReader(t.value()->structure(), "W").number(rec), want) << "'" << field << "'";
}

// Whatever bytes another program left in a number field, the reader's quick
// path and the store's parser agree (blanks and junk read as 0).
TEST(FieldReaderNumbers, AgreeWithTheParserOnAnyBytes) {
  const char* cases[] = {"   1.500", "  -1.500", "  12.345", "     .5 ", "1.5     ",  "   1.5  ",
                         "        ", "  12,345", "  1x.345", "12345.67", "99999.999", "   0.000",
                         "  +1.250", "1 2.345 ", "    .   ", "   7.1234"};
  for (const char* bytes : cases) {
    expectReaderReadsAsTheParser(8, 3, std::string(bytes).substr(0, 8));
  }
}

// The wide fields of a learning state (18 places, 10 of them decimals),
// whose digits the reader takes eight at a time: the same as the parser,
// junk at any place included.
TEST(FieldReaderNumbers, AgreeWithTheParserOnWideFields) {
  const char* cases[] = {
      "      3.1730000000", "      0.4025500000", " 999999.9999999999", "  12345.0000000001",
      "      3.17300000x0", "      3.1:30000000", "      3.1730000/00", "      3.173000000 ",
      "     -3.1730000000", "                  ", "      3.173       ", "12345678.123456789",
      "      0.0000000000", "       .5000000000", "      9.9999999999", "     12,1730000000"};
  for (const char* bytes : cases) {
    expectReaderReadsAsTheParser(18, 10, bytes);
  }
}

// A date's day count: 1970-01-01 is day 0; blanks, junk and dates that do
// not exist read as 0, as an empty date() does.
TEST(FieldReaderDays, CountDaysFromTheEpochAndReadJunkAsZero) {
  const std::pair<const char*, long> cases[] = {
      {"19700101", 0},     {"19700102", 1},     {"19691231", -1},      {"20000229", 11016},
      {"20000301", 11017}, {"20261224", 20811}, {"00010101", -719162}, {"99991231", 2932896},
      {"19000229", 0},     {"20250229", 0},     {"20240229", 19782},   {"20261131", 0},
      {"2026 224", 0},     {"        ", 0},     {"20261300", 0},       {"00000101", 0},
      {"20260100", 0},     {"2026123x", 0}};
  for (const auto& [bytes, want] : cases) {
    MemoryFiles files;
    auto s = Structure::make({{"D", kDate, 8, 0}, {"Z", kNumber, 8, 0}});
    ASSERT_TRUE(s.isOk());
    ASSERT_TRUE(Table::create(files, "T.DBF", s.value()));
    {
      auto t = Table::open(files, "T.DBF");
      ASSERT_TRUE(t.isOk());
      ASSERT_TRUE(t.value()->importRecords({{Value(Date{2026, 1, 1}), Value(20260101)}}));
      ASSERT_TRUE(t.value()->close());
    }
    std::string& file = files.bytes("T.DBF");
    const std::size_t record = static_cast<uint8_t>(file[8]) | static_cast<uint8_t>(file[9]) << 8;
    file.replace(record + 1, 8, bytes);
    auto t = Table::open(files, "T.DBF", {.readOnly = true});
    ASSERT_TRUE(t.isOk()) << bytes;
    const RecordView rec = recordOf(*t.value(), 1);
    const FieldReader date(t.value()->structure(), "D");
    EXPECT_EQ(date.day(rec), want) << "'" << bytes << "'";
    EXPECT_EQ(date.day(rec) == 0 && std::string(bytes) != "19700101", date.date(rec).empty())
        << "'" << bytes << "'";
    EXPECT_EQ(FieldReader(t.value()->structure(), "Z").day(rec), 0) << "a number is no date";
  }
}

// The numbers a foreign program may leave in an N field: the same as the
// store's parser, blanks and junk as 0.
TEST(ParseNumber, ReadsDecimalsExactlyAndRefusesJunk) {
  struct Case {
    const char* bytes;
    std::optional<double> want;
  } cases[] = {
      {"    0", 0.0},
      {"     ", 0.0},
      {"   42", 42.0},
      {"  -7 ", -7.0},
      {"+3", 3.0},
      {"0.3", 0.3},
      {" 12.3456", 12.3456},
      {"1.", 1.0},
      {".5", 0.5},
      {"1 2", std::nullopt},
      {"1e5", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1.2.3", std::nullopt},
      {"123456789012.345", 123456789012.345},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseNumber(c.bytes), c.want) << "'" << c.bytes << "'";
  }
  // Beyond 15 digits the value is still read, only not to the last bit.
  EXPECT_DOUBLE_EQ(parseNumber("12345678901234567890").value_or(0), 12345678901234567890.0);
}

TEST(OptionsDatedBy, GiveTheClocksDateOfToday) {
  VirtualClock clock;
  clock.setToday(2027, 3, 9);
  TableOptions o = optionsDatedBy(clock);
  ASSERT_TRUE(o.today);
  EXPECT_EQ(o.today(), (Date{2027, 3, 9}));
  clock.setToday(2027, 3, 10);
  EXPECT_EQ(o.today(), (Date{2027, 3, 10})) << "asks the clock each time";
  EXPECT_FALSE(o.readOnly);
  EXPECT_EQ(o.maxRecords, 0u);
}

}  // namespace
