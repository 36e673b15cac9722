// What a cut-off table create leaves behind, and telling it from a create
// still in progress.
#include "store/leftovers.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"
#include "store/table.h"

namespace vok::store {
namespace {

TEST(Leftovers, OnlyTheNamesACreateWritesUnderAreTakenForOne) {
  struct Case {
    const char* name;
    bool leftover;
  };
  // A name counts only as a table's name, a number of digits alone and a lower-case "neu", in that
  // order. Each false case breaks one part: no number, a letter in it, nothing before it, or
  // another ending.
  const Case cases[] = {
      {"VOKTARIS.DBF.1234.neu", true}, {"LERNLOG.DBF.7.neu", true},     {"VOKTARIS.DBF", false},
      {"VOKTARIS.DBF.neu", false},     {"VOKTARIS.DBF.12a.neu", false}, {".1234.neu", false},
      {"LERNSTAN.DBF.NEU", false},     {"UNIT.NTX.tmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCreateTemporary(c.name), c.leftover) << c.name;
  }
  // Ties the two functions together: if the form of the made names changes, the test for them has
  // to follow.
  EXPECT_TRUE(isCreateTemporary(createTemporaryOf("TEMP.DBF", 99999)));
}

TEST(Leftovers, AnAbandonedOneIsFoundAndRemovedAndOneInProgressIsLeftAlone) {
  MemoryFiles files;
  ASSERT_TRUE(
      Table::create(files, "VOKTARIS.DBF", Structure::make({{"NAME", kText, 10, 0}}).value()));
  files.bytes("ERGEBNIS.DBF.4242.neu") = "cut off";
  files.bytes("LERNLOG.DBF.77.neu") = "being made";
  files.bytes("NOTES.TXT") = "not ours";
  // The lock stands for a create at work. The handle must live to the end of the test, as the lock
  // goes with it.
  auto inProgress = files.open("LERNLOG.DBF.77.neu", OpenMode::kReadWrite);
  ASSERT_TRUE(inProgress && inProgress->lock(LockKind::kExclusive));

  EXPECT_EQ(abandonedCreates(files, ""), std::vector<std::string>{"ERGEBNIS.DBF.4242.neu"});
  EXPECT_EQ(removeAbandonedCreate(files, "LERNLOG.DBF.77.neu").code(), Code::kInUse);
  EXPECT_TRUE(files.exists("LERNLOG.DBF.77.neu"));
  EXPECT_TRUE(removeAbandonedCreate(files, "ERGEBNIS.DBF.4242.neu"));
  EXPECT_FALSE(files.exists("ERGEBNIS.DBF.4242.neu"));
  EXPECT_TRUE(files.exists("NOTES.TXT"));
  // LERNLOG.DBF.77.neu is still there, but locked, so it does not count as abandoned.
  EXPECT_TRUE(abandonedCreates(files, "").empty());
}

}  // namespace
}  // namespace vok::store
