// Table slots, their names, and file names in any case.
#include "store/workspace.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;

namespace {

// Provides three tables on disk: the vocabulary and two dictionaries of the same structure. `ws`
// is declared last, so it is destroyed first, while the files and the clock it was given still
// exist.
class Slots : public ::testing::Test {
 protected:
  std::unique_ptr<Files> files = makePosixFiles();
  VirtualClock clock;
  TempDir dir;
  Workspace ws{*files, &clock};

  void SetUp() override {
    ASSERT_TRUE(ws.create(dir.file("VOKTARIS.DBF"), vocabularyStructure()));
    auto dict = Structure::make(
        {{"V_RAW", kText, 20, 0}, {"V_PACK", kText, 30, 0}, {"V_LEN", kNumber, 3, 0}});
    ASSERT_TRUE(ws.create(dir.file("MAIN.DBF"), dict.value()));
    ASSERT_TRUE(ws.create(dir.file("CUSTOM.DBF"), dict.value()));
  }
};

TEST_F(Slots, SpeechDictionariesBorrowNamedSlotsAndTheCallerGetsItsSlotBack) {
  // Without a slot the table goes into the selected one, here 1, and takes its name from the file
  // name.
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF")));
  EXPECT_EQ(ws.selected(), 1);
  EXPECT_EQ(ws.name(1), "VOKTARIS");
  const int remembered = ws.selected();
  // An open with a slot also selects that slot, which is why the caller remembers its own and
  // selects it again afterwards.
  ASSERT_TRUE(ws.open(dir.file("MAIN.DBF"), {250, "CLV00"}));
  EXPECT_EQ(ws.selected(), 250);
  EXPECT_EQ(ws.name(250), "CLV00");
  ASSERT_TRUE(ws.open(dir.file("CUSTOM.DBF"), {249, "CLC00"}));
  EXPECT_EQ(ws.name(249), "CLC00");
  ASSERT_TRUE(ws.select(remembered));
  ASSERT_NE(ws.table(), nullptr);
  EXPECT_EQ(ws.table()->structure().field(1).name, "VOKTARIS");
  ASSERT_TRUE(ws.select("clv00"));
  EXPECT_EQ(ws.selected(), 250);
  EXPECT_EQ(ws.table()->structure().field(1).name, "V_RAW");
  // A failed select leaves the selection where it was. 251 and 0 lie just outside the slots 1 to
  // 250.
  EXPECT_FALSE(ws.select("NOSUCH"));
  EXPECT_EQ(ws.selected(), 250);
  EXPECT_FALSE(ws.select(251));
  EXPECT_FALSE(ws.select(0));
}

TEST_F(Slots, AFileOrANameIsOpenInOneSlotOnly) {
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF")));
  EXPECT_EQ(ws.open(dir.file("VOKTARIS.DBF"), {2, {}}).code(), Code::kInUse);
  // Another file, but the name is taken by slot 1. The refusal must leave slot 3 empty.
  EXPECT_EQ(ws.open(dir.file("MAIN.DBF"), {3, "VOKTARIS"}).code(), Code::kInUse);
  EXPECT_EQ(ws.table(3), nullptr);
  ASSERT_TRUE(ws.select(1));
  ASSERT_TRUE(ws.open(dir.file("MAIN.DBF")));  // replaces what slot 1 held
  EXPECT_EQ(ws.name(1), "MAIN");
  // Works now because the open before it pushed this file out of slot 1; the same call was refused
  // above.
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF"), {2, {}}));
}

TEST_F(Slots, CloseReleasesTheTableAndItsIndexes) {
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF")));
  ASSERT_TRUE(ws.table()->createIndex(dir.file("UNIT.NTX"), kUnitKey));
  ASSERT_TRUE(ws.table()->appendBlank());
  ASSERT_TRUE(ws.close());
  EXPECT_EQ(ws.table(), nullptr);
  EXPECT_EQ(ws.name(1), "");
  EXPECT_EQ(ws.freeSlot(), 1);
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF")));
  EXPECT_EQ(ws.table()->recordCount(), 1u) << "flushed on close";
  ASSERT_TRUE(ws.table()->openIndexes({IndexSpec{dir.file("UNIT.NTX"), kUnitKey}}));
  // The count belongs to the newly opened table. A rebuild of UNIT.NTX would raise it, so 0 shows
  // that the index already covered the appended record.
  EXPECT_EQ(ws.table()->stats().indexBuilds, 0u) << "closed cleanly, still trusted";
}

TEST_F(Slots, OpeningAMissingOrBadFileLeavesTheSlotEmpty) {
  EXPECT_EQ(ws.open(dir.file("NOSUCH.DBF"), {5, {}}).code(), Code::kNotFound);
  EXPECT_EQ(ws.table(5), nullptr);
  writeFile(dir.file("BAD.DBF"), "kaputt");
  EXPECT_EQ(ws.open(dir.file("BAD.DBF")).code(), Code::kNotATable);
  // A file that is no table is refused without being changed.
  EXPECT_EQ(readFile(dir.file("BAD.DBF")), "kaputt");
}

// A directory copied from DOS holds lower-case names.
TEST(DosNames, FixedNamesAreFoundInAnyCaseAndNewFilesKeepTheirName) {
  std::unique_ptr<Files> files = makePosixFiles();
  TempDir dir;
  Workspace ws(*files);
  ASSERT_TRUE(ws.create(dir.file("voktaris.dbf"), vocabularyStructure()));
  EXPECT_TRUE(ws.exists(dir.file("VOKTARIS.DBF")));
  EXPECT_FALSE(ws.exists(dir.file("DEUTSCH.NTX")));
  ASSERT_TRUE(ws.open(dir.file("VOKTARIS.DBF")));
  Table& t = *ws.table();
  ASSERT_TRUE(t.appendBlank());
  ASSERT_TRUE(t.put("VOKTARIS", Value("cat")));
  ASSERT_TRUE(t.createIndex(dir.file("unit.ntx"), kUnitKey));
  ASSERT_TRUE(
      t.openIndexes({{dir.file("UNIT.NTX"), kUnitKey}, {dir.file("DEUTSCH.NTX"), kGermanKey}}));
  // One build comes from `createIndex` and one from the missing DEUTSCH.NTX. Had UNIT.NTX not been
  // matched with unit.ntx, there would be a third.
  EXPECT_EQ(t.stats().indexBuilds, 2u) << "unit.ntx was found and trusted";
  ws.closeAll();
  auto entries = files->list(dir.path());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) {
    names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  // Sorting by bytes puts capitals before small letters. The new index keeps the upper-case name
  // it was asked for, while the existing files keep theirs.
  EXPECT_EQ(names, (std::vector<std::string>{"DEUTSCH.NTX", "unit.ntx", "voktaris.dbf"}));
}

}  // namespace
