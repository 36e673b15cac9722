// New records are copies without the deleted mark, with fields put as
// Table::put() puts them, written and read back whole.
#include "store/new_records.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;

namespace {

class NewRecordsTest : public ::testing::Test {
 protected:
  // Declared before the table so that it is destroyed after it: members go in reverse order, and
  // the table works on these files.
  MemoryFiles files;
  std::unique_ptr<Table> t;

  void SetUp() override {
    ASSERT_TRUE(Table::create(files, "OLD.DBF", store::testing::vocabularyStructure()));
    auto r = Table::open(files, "OLD.DBF");
    ASSERT_TRUE(r.isOk());
    t = std::move(r.value());
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->put("VOKTARIS", Value("word" + std::to_string(i))));
      ASSERT_TRUE(t->put("UNIT", Value(i)));
      ASSERT_TRUE(t->put("NUMMER", Value(i)));
    }
    // The one marked record, from which the tests see that a copy loses the mark.
    t->goTo(2);
    ASSERT_TRUE(t->setDeleted(true));
  }
};

TEST_F(NewRecordsTest, CopiesInTheirOrderUnmarkedWithTheFieldsPut) {
  NewRecords out(t->structure());
  // Not in the order of the table, so the result shows that the order of adding decides.
  for (uint32_t r : {3u, 2u}) {
    out.add(recordOf(*t, r));
    // put() works on the record added last, and count() already includes it: record 3 gets number
    // 1 and record 2 gets 2. The lower-case name finds the field NUMMER.
    ASSERT_TRUE(out.put("nummer", Value(static_cast<double>(out.count()))));
  }
  ASSERT_TRUE(out.writeTo(files, "NEW.DBF", {}));
  // Compares the file with the records still held in out. Whether that could be done and what came
  // of it are separate answers, so isOk() is asked before the value.
  auto same = out.heldBy(files, "NEW.DBF", {.readOnly = true});
  ASSERT_TRUE(same.isOk());
  EXPECT_TRUE(*same);
  auto opened = Table::open(files, "NEW.DBF", {.readOnly = true});
  ASSERT_TRUE(opened.isOk());
  Table& n = *opened.value();
  ASSERT_EQ(n.recordCount(), 2u);
  n.goTo(1);
  EXPECT_EQ(n.get("VOKTARIS").text().substr(0, 5), "word3");
  EXPECT_EQ(n.get("NUMMER").number(), 1);
  n.goTo(2);
  EXPECT_EQ(n.get("VOKTARIS").text().substr(0, 5), "word2");
  EXPECT_EQ(n.get("NUMMER").number(), 2);
  EXPECT_FALSE(n.deleted()) << "the copy of a marked record is unmarked";
  t->goTo(2);
  EXPECT_TRUE(t->deleted()) << "the table copied from is unchanged";
}

TEST_F(NewRecordsTest, RefusesWhatDoesNotFitAndTellsAnotherFileFromItsOwn) {
  NewRecords out(t->structure());
  out.add(recordOf(*t, 1));
  // Six digits do not fit the 5 places of NUMMER; the value is refused, not cut.
  EXPECT_EQ(out.put("NUMMER", Value(123456)).code(), Code::kBadValue);
  EXPECT_EQ(out.put("NOSUCH", Value(1)).code(), Code::kNoSuchField);
  EXPECT_EQ(out.put("UNIT", Value("text")).code(), Code::kBadValue);
  ASSERT_TRUE(out.writeTo(files, "NEW.DBF", {}));
  auto same = out.heldBy(files, "NEW.DBF", {.readOnly = true});
  ASSERT_TRUE(same.isOk());
  EXPECT_TRUE(*same) << "the refused values left the record as it was";
  out.add(recordOf(*t, 3));
  same = out.heldBy(files, "NEW.DBF", {.readOnly = true});
  ASSERT_TRUE(same.isOk());
  EXPECT_FALSE(*same) << "one record more than the file holds";
  // A file that is not there is an error and not a plain "no", so a caller can tell it from a file
  // with other records.
  EXPECT_EQ(out.heldBy(files, "NONE.DBF", {.readOnly = true}).status().code(), Code::kNotFound);
}

}  // namespace
