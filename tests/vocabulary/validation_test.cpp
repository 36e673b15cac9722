// One definition of a valid vocabulary: the record limit, the ranges of UNIT
// and NUMMER, and opening only what passes.
#include "vocabulary/validation.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/memory_files.h"
#include "store/dbf_format.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

namespace vok {
namespace {

// VOKTARIS.DBF of `count` records made of `record` (the bytes after the
// deleted mark), written straight into the file.
void writeTable(MemoryFiles& files, uint32_t count, const std::string& record,
                const store::Structure& s = vocabulary::vocabularyStructure()) {
  // The bytes are built here rather than through the store, so a test can have tables that
  // createVocabulary() would refuse to make.
  store::dbf::Header h;
  h.structure = s;
  h.recordCount = count;
  h.recordLength = static_cast<uint32_t>(s.recordLength());
  // For the four fields of the vocabulary this gives 32 + 4 * 32 + 1 = 161 bytes.
  h.headerLength =
      static_cast<uint32_t>(store::dbf::kHeaderSize + store::dbf::kDescriptorSize * s.count() + 1);
  std::string bytes = store::dbf::encodeHeader(h);
  // The leading blank marks the record as not deleted. It counts in recordLength, which is 1 + 40
  // + 40 + 4 + 5 = 90 for the vocabulary.
  std::string rec = " " + record;
  rec.resize(h.recordLength, ' ');
  bytes.reserve(bytes.size() + count * rec.size() + 1);
  for (uint32_t i = 0; i < count; ++i) {
    bytes += rec;
  }
  bytes.push_back(store::dbf::kEndOfFile);
  files.bytes(vocabulary::kVocabularyTable) = bytes;
}

// The values go in as they are, without padding: `unit` must have 4 bytes and `nummer` 5,
// right-aligned, or the fields shift.
std::string record(const std::string& unit, const std::string& nummer) {
  std::string r = std::string(40, 'e') + std::string(40, 'd');
  return r + unit + nummer;
}

// A table of 100,001 records passed `voktaris-db check` and reached the
// trainer; NUMMER then no longer fits five digits.
TEST(VocabularyValidation, RefusesMoreThan99999RecordsOnOpen) {
  MemoryFiles files;
  writeTable(files, 100001, record("   1", "    1"));
  std::string before = files.bytes(vocabulary::kVocabularyTable);
  // The limit holds for reading as well as for writing.
  for (vocabulary::Access a : {vocabulary::Access::kRead, vocabulary::Access::kWrite}) {
    store::TableOptions o;
    o.readOnly = a == vocabulary::Access::kRead;
    auto t = vocabulary::openVocabulary(files, o);
    ASSERT_FALSE(t);
    EXPECT_EQ(t.status().code(), store::Code::kFull);
    EXPECT_EQ(t.status().message().utf8(), "100.001 Datensätze, höchstens 99.999 sind möglich.");
  }
  EXPECT_EQ(files.bytes(vocabulary::kVocabularyTable), before) << "nothing written";

  // The limit itself is still accepted. All these records have NUMMER 1, so opening does not
  // object to repeated numbers.
  writeTable(files, 99999, record("   1", "    1"));
  EXPECT_TRUE(vocabulary::openVocabulary(files, {}));
}

// A table whose first fields were not VOKTARIS and DEUTSCH passed
// `voktaris-db check` while the trainer refused it.
TEST(VocabularyValidation, OpensOnlyAVocabularyStructureAndWritesNothingElse) {
  MemoryFiles files;
  // The same fields with the first two exchanged. Both are 40 wide, so the bytes from record()
  // still fit and the order is the one thing wrong.
  auto other = store::Structure::make({{"DEUTSCH", 'C', 40, 0},
                                       {"VOKTARIS", 'C', 40, 0},
                                       {"UNIT", 'N', 4, 0},
                                       {"NUMMER", 'N', 5, 0}});
  writeTable(files, 2, record("   1", "    1"), *other);
  std::string before = files.bytes(vocabulary::kVocabularyTable);
  auto t = vocabulary::openVocabulary(files, {});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.status().code(), store::Code::kForeign);
  EXPECT_EQ(t.status().message().utf8(), "Das 1. Feld ist nicht VOKTARIS (Text).");
  EXPECT_EQ(files.bytes(vocabulary::kVocabularyTable), before);

  // The structure is checked before anything is written: the table already there stays as it was,
  // and no index file appears.
  auto made = vocabulary::createVocabulary(files, *other, {});
  ASSERT_FALSE(made);
  EXPECT_EQ(files.bytes(vocabulary::kVocabularyTable), before)
      << "a foreign structure is not created";
  EXPECT_FALSE(files.exists(vocabulary::kUnitIndex));
}

TEST(VocabularyValidation, CreatesTheTableWithItsThreeIndexesOpen) {
  MemoryFiles files;
  auto t = vocabulary::createVocabulary(files, vocabulary::vocabularyStructure(), {});
  ASSERT_TRUE(t) << t.status().message();
  EXPECT_EQ(t.value()->indexCount(), 3);
  // Of the three indexes, the one by unit is in control after creation.
  EXPECT_EQ(t.value()->keyText(), vocabulary::kUnitKey);
  for (const char* f : {vocabulary::kVocabularyTable, vocabulary::kUnitIndex,
                        vocabulary::kEnglishIndex, vocabulary::kGermanIndex}) {
    EXPECT_TRUE(files.exists(f)) << f;
  }
}

// The widths must be exact: the strings replace 4 and 5 bytes inside the table, and a shorter or
// longer one would move all the bytes behind it.
struct RecordCase {
  const char* unit;    // 4 bytes
  const char* nummer;  // 5 bytes
  const char* says;    // nullptr: in order
};
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << "UNIT '" << c.unit << "' NUMMER '" << c.nummer << "'";
}

class VocabularyRecords : public ::testing::TestWithParam<RecordCase> {};

// NUMMER 0 and UNIT or NUMMER out of range or not numeric passed
// `voktaris-db check`.
TEST_P(VocabularyRecords, ReportsEachBadUnitAndNummerWithTheRecordNumber) {
  const RecordCase& c = GetParam();
  MemoryFiles files;
  // Records 1 and 3 stay in order, so one finding with "Satz 2" shows that the check goes record
  // by record and counts from 1.
  writeTable(files, 3, record("   1", "    1"));
  std::string& bytes = files.bytes(vocabulary::kVocabularyTable);
  const store::Structure& st = vocabulary::vocabularyStructure();
  // Skips the header of 161 bytes and record 1 of 90, then goes to the third field, which starts
  // 81 bytes into the record: 332. NUMMER follows four bytes later.
  const std::size_t rec2 = 32 + 32 * 4 + 1 + st.recordLength() + st.offset(3);  // record 2's UNIT
  bytes.replace(rec2, 4, c.unit);
  bytes.replace(rec2 + 4, 5, c.nummer);
  std::vector<std::string> lines;
  // The result counts the findings, and the callback gets the text of each. The lines are kept as
  // strings of their own, so they outlast the callback.
  auto n = vocabulary::checkVocabularyRecords(
      files, "voktaris.dbf", [&](TextView line) { lines.push_back(Text(line).utf8()); });
  ASSERT_TRUE(n) << n.status().message();
  if (c.says == nullptr) {
    EXPECT_EQ(*n, 0);
    EXPECT_TRUE(lines.empty());
    return;
  }
  EXPECT_EQ(*n, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], c.says);
}

// The first two cases are the ends of the ranges, except that NUMMER starts at 1. An empty NUMMER
// counts as out of range, not as text that is no number. UNIT 1.5 lies between the limits but is
// refused, since whole numbers are required. Bytes that are no number are quoted with their
// blanks, and ESC is shown as \x1b, so it does not reach the terminal raw.
INSTANTIATE_TEST_SUITE_P(
    Cases, VocabularyRecords,
    ::testing::Values(
        RecordCase{"   0", "    2", nullptr}, RecordCase{"9999", "99999", nullptr},
        RecordCase{"   1", "    0", "Satz 2: NUMMER 0 liegt nicht zwischen 1 und 99.999."},
        RecordCase{"   1", "     ", "Satz 2: NUMMER (leer) liegt nicht zwischen 1 und 99.999."},
        RecordCase{"  -1", "    2", "Satz 2: UNIT -1 liegt nicht zwischen 0 und 9999."},
        RecordCase{" 1.5", "    2", "Satz 2: UNIT 1.5 liegt nicht zwischen 0 und 9999."},
        RecordCase{"   1", "  abc", "Satz 2: NUMMER \"  abc\" ist keine Zahl."},
        RecordCase{"\x1b[2J", "    2", "Satz 2: UNIT \"\\x1b[2J\" ist keine Zahl."}));

TEST(VocabularyRecords, ATableCutShortIsTheStoresDamageNotAListOfBadValues) {
  MemoryFiles files;
  // NUMMER 0 is bad in every record, so a check that read the records before comparing the file's
  // length with the header would report lines. After the cut the file has 431 bytes, enough for
  // three records, while the header still says four.
  writeTable(files, 4, record("   1", "    0"));
  std::string& bytes = files.bytes(vocabulary::kVocabularyTable);
  // The last record and the end mark.
  bytes.resize(bytes.size() - vocabulary::vocabularyStructure().recordLength() - 1);
  long lines = 0;
  auto n = vocabulary::checkVocabularyRecords(files, vocabulary::kVocabularyTable,
                                              [&](TextView) { ++lines; });
  ASSERT_FALSE(n);
  EXPECT_EQ(n.status().code(), store::Code::kDamaged) << n.status().message();
  EXPECT_EQ(lines, 0);
}

TEST(VocabularyValidation, CountsAtMost99999) {
  EXPECT_TRUE(vocabulary::checkVocabularyCount(0));
  EXPECT_TRUE(vocabulary::checkVocabularyCount(99999));
  // Seven digits show that the points are set after every three digits, not just once.
  EXPECT_EQ(vocabulary::checkVocabularyCount(1234567).message().utf8(),
            "1.234.567 Datensätze, höchstens 99.999 sind möglich.");
}

}  // namespace
}  // namespace vok
