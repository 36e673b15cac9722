// Creating a table never wipes one that is there: the new file is made
// complete under a name of its own and put in place only where no file of
// that name exists, already locked. A table another program made between
// the look and the create (an import while the trainer asked whether to
// create one) once was emptied by it.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;

namespace {

bool hasTemporary(MemoryFiles& mem) {
  for (const auto& [name, bytes] : snapshot(mem)) {
    if (name.find(".neu") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Another program's table of three words.
void otherProgramsTable(Files& files) {
  ASSERT_TRUE(Table::create(files, "VOKTARIS.DBF", vocabularyStructure()));
  auto t = Table::open(files, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->importRecords({{Value("cat"), Value("Katze"), Value(1), Value(1)},
                                        {Value("dog"), Value("Hund"), Value(1), Value(2)},
                                        {Value("owl"), Value("Eule"), Value(2), Value(3)}}));
  ASSERT_TRUE(t.value()->close());
}

// The other program creates its table at the moment ours starts writing.
class OtherProgramMeanwhile : public FilesWrapper {
 public:
  explicit OtherProgramMeanwhile(MemoryFiles& mem) : FilesWrapper(mem), mem_(mem) {}
  std::unique_ptr<File> create(const std::string& path) override {
    if (!done_ && path.find(".neu") != std::string::npos) {
      done_ = true;
      otherProgramsTable(mem_);
    }
    return FilesWrapper::create(path);
  }

 private:
  MemoryFiles& mem_;
  bool done_ = false;
};

TEST(CreateNew, RefusesATableThatIsThereAndLeavesItAsItIs) {
  MemoryFiles mem;
  otherProgramsTable(mem);
  const std::string before = mem.bytes("VOKTARIS.DBF");
  auto t = Table::createNew(mem, "voktaris.dbf", vocabularyStructure());
  ASSERT_FALSE(t.isOk());
  EXPECT_EQ(t.status().code(), Code::kExists);
  EXPECT_EQ(mem.bytes("VOKTARIS.DBF"), before);
  EXPECT_FALSE(hasTemporary(mem));
}

TEST(CreateNew, KeepsATableAnotherProgramMadeMeanwhile) {
  MemoryFiles mem;
  OtherProgramMeanwhile files(mem);
  auto t = Table::createNew(files, "VOKTARIS.DBF", vocabularyStructure());
  ASSERT_FALSE(t.isOk());
  EXPECT_EQ(t.status().code(), Code::kExists) << t.status().message().utf8();
  auto other = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(other.isOk());
  EXPECT_EQ(other.value()->recordCount(), 3u);
  EXPECT_FALSE(hasTemporary(mem));
}

TEST(CreateNew, ANewTableIsOpenAndLockedFromTheMomentItHasItsName) {
  MemoryFiles mem;
  auto t = Table::createNew(mem, "VOKTARIS.DBF", vocabularyStructure());
  ASSERT_TRUE(t.isOk()) << t.status().message().utf8();
  EXPECT_EQ(Table::open(mem, "VOKTARIS.DBF").status().code(), Code::kInUse);
  ASSERT_TRUE(t.value()->importRecords({{Value("cat"), Value("Katze"), Value(1), Value(1)}}));
  ASSERT_TRUE(t.value()->close());
  auto again = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(again.isOk());
  EXPECT_EQ(again.value()->recordCount(), 1u);
  EXPECT_FALSE(hasTemporary(mem));
}

TEST(CreateNew, AFailureOnTheWayLeavesNoFileUnderTheName) {
  for (Fault kind : {Fault::kWrite, Fault::kSync, Fault::kRename}) {
    SCOPED_TRACE(faultName(kind));
    MemoryFiles mem;
    FailingFiles files(mem);
    files.failAt(kind, 1, ENOSPC);
    auto t = Table::createNew(files, "VOKTARIS.DBF", vocabularyStructure());
    EXPECT_FALSE(t.isOk());
    EXPECT_FALSE(mem.exists("VOKTARIS.DBF"));
    EXPECT_FALSE(hasTemporary(mem));
  }
}

}  // namespace
