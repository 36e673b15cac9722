// The pages an index is built with stay byte for byte what they were when
// the building was split into its steps: the file format does not move.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/ntx_format.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;

namespace {

// FNV-1a over the pages after the header (which holds the table's stamp).
uint64_t pagesHash(const std::string& file) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = ntx::kPageSize; i < file.size(); ++i) {
    h = (h ^ static_cast<uint8_t>(file[i])) * 0x100000001b3ULL;
  }
  return h;
}

TEST(IndexPages, BuiltOverAFixedTableTheyAreAsBefore) {
  MemoryFiles files;
  ASSERT_TRUE(Table::create(files, "V.DBF", store::testing::vocabularyStructure()));
  auto opened = Table::open(files, "V.DBF");
  ASSERT_TRUE(opened.isOk());
  Table& t = *opened.value();
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 5000; ++i) {  // enough for two inner levels of text keys
    rows.push_back({Value("w" + std::to_string((i * 7919) % 5003)),
                    Value("Wort " + std::to_string(i % 97)), Value((i * 37) % 13),
                    Value(static_cast<double>(i))});
  }
  ASSERT_TRUE(t.importRecords(rows));
  struct Case {
    const char* file;
    const char* key;
    uint64_t pages;
  } cases[] = {
      {"UNIT.NTX", store::testing::kUnitKey, 1081873434205624367ULL},
      {"VOKTARIS.NTX", store::testing::kEnglishKey, 9556696412250089452ULL},
      {"DEUTSCH.NTX", store::testing::kGermanKey, 14022833834572716973ULL},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(t.createIndex(c.file, c.key));
    EXPECT_EQ(pagesHash(files.bytes(c.file)), c.pages) << c.file;
  }
  ASSERT_TRUE(t.close());
}

// A new index keeps none of its pages: they are written in blocks of 64 and
// read back from the file when needed. Over more than one block, every
// record is found in key order, forwards and backwards, and the check finds
// nothing wrong.
TEST(IndexPages, ANewIndexOverManyBlocksIsReadBackFromItsFile) {
  MemoryFiles files;
  ASSERT_TRUE(Table::create(files, "V.DBF", store::testing::vocabularyStructure()));
  auto opened = Table::open(files, "V.DBF");
  ASSERT_TRUE(opened.isOk());
  Table& t = *opened.value();
  ASSERT_TRUE(t.openIndexes({{"UNIT.NTX", store::testing::kUnitKey}}));
  constexpr int kRows = 30000;  // about 150 leaves
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= kRows; ++i) {
    rows.push_back(
        {Value("w"), Value("W"), Value((i * 7919) % 9973), Value(static_cast<double>(i))});
  }
  ASSERT_TRUE(t.importRecords(rows));
  ASSERT_GT(files.bytes("UNIT.NTX").size(), 64 * ntx::kPageSize);
  double last = -1;
  int seen = 0;
  for (t.goTop(); !t.eof(); t.skip()) {
    const double key = t.get("UNIT").number() * 100000 + t.get("NUMMER").number();
    EXPECT_LT(last, key);
    last = key;
    ++seen;
  }
  EXPECT_EQ(seen, kRows);
  seen = 0;
  for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) {
    ++seen;
  }
  EXPECT_EQ(seen, kRows);
  auto wrong = t.verifyIndexes([](TextView line) { ADD_FAILURE() << cp437::toUtf8(line.bytes()); });
  ASSERT_TRUE(wrong.isOk());
  EXPECT_EQ(wrong.value(), 0);
  ASSERT_TRUE(t.close());
}

}  // namespace
