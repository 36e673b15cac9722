// Opening and closing a table: close() reports what went wrong, the
// destructor and the inspection of an index write nothing, and attaching an
// index opens its file once.
#include <gtest/gtest.h>

#include <map>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

std::vector<IndexSpec> allThree() {
  return {{"UNIT.NTX", kUnitKey}, {"VOKTARIS.NTX", kEnglishKey}, {"DEUTSCH.NTX", kGermanKey}};
}

// Counts the opens of each file.
class CountingFiles : public FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  // Counts before passing the call on, so an open that fails is counted too. The key is the path
  // just as the caller wrote it.
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    ++opens[path];
    return FilesWrapper::open(path, mode);
  }
  std::map<std::string, int> opens;
};

// Each test starts from a closed table of 12 committed records whose three indexes fit it. Tests
// open it through mem itself or through a wrapper around mem that fails or counts, so what a
// wrapper let through can afterwards be looked at in mem.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Table::create(mem, "VOKTARIS.DBF", vocabularyStructure()));
    auto t = Table::open(mem, "VOKTARIS.DBF");
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(allThree()));
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 12; ++i) {
      rows.push_back({Value("w" + std::to_string(i)), Value("W"), Value(i % 2), Value(i)});
    }
    ASSERT_TRUE(t.value()->importRecords(rows));
    // Without this commit the rows would be gone with the table, and the tests that expect no
    // index to be built would not find current ones.
    ASSERT_TRUE(t.value()->close());
  }
  MemoryFiles mem;
};

TEST_F(Lifecycle, CloseCommitsAndAFailedCommitReachesTheCaller) {
  // Regression: the last changes were written by the destructor, and when
  // that failed nobody heard of it.
  FailingFiles files(mem);
  auto t = Table::open(files, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  t.value()->goTo(2);
  ASSERT_TRUE(t.value()->put("VOKTARIS", Value("changed")));
  // Set only after the put, so that opening, attaching and the change itself succeed and the fault
  // meets the commit in close().
  files.failAt(Fault::kSync, 1, ENOSPC);
  Status st = t.value()->close();
  EXPECT_EQ(st.code(), Code::kIoError);
  EXPECT_EQ(st.message(), "Fehler beim Sichern von VOKTARIS.DBF auf den Datenträger: "_cp +
                              Files::errorText(ENOSPC));
  // Opened through mem, past the failing wrapper, and while the first Table object still exists:
  // it is close() that has to let go of the file, even when it fails, and not the destructor.
  auto again = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(again.isOk()) << "close released the table";
  again.value()->goTo(2);
  // The caller was told of a failure, so the file holds the old word "w2" and not "changed".
  EXPECT_EQ(again.value()->get("VOKTARIS").text().substr(0, 2), "w2");
}

TEST_F(Lifecycle, TheDestructorWritesNothing) {
  auto t = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  t.value()->goTo(2);
  ASSERT_TRUE(t.value()->put("VOKTARIS", Value("dropped")));
  ASSERT_TRUE(t.value()->appendBlank());
  // Taken after both changes and just before the reset, so any difference could come only from the
  // destructor.
  const auto before = snapshot(mem);
  t.value().reset();
  EXPECT_TRUE(snapshot(mem) == before);
  auto again = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(again.isOk());
  // The appended thirteenth record was never flushed, so the table opens with the 12 of the setup.
  EXPECT_EQ(again.value()->recordCount(), 12u) << "what was not committed is gone";
}

TEST_F(Lifecycle, InspectingAnIndexWritesNothingEvenWithChangesPending) {
  // Regression: inspecting an index flushed the pending changes first.
  auto t = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  Table& x = *t.value();
  EXPECT_EQ(x.inspectIndex({"UNIT.NTX", kUnitKey}), Table::IndexState::kOk);
  ASSERT_TRUE(x.openIndexes(allThree()));
  x.goTo(4);
  // Record 4 had unit 0 (4 % 2), so this really changes a key.
  ASSERT_TRUE(x.put("UNIT", Value(9)));
  const auto before = snapshot(mem);
  for (const IndexSpec& spec : allThree()) {
    // Only UNIT was changed, yet all three count as stale: with a change still open, none of them
    // is vouched for as fitting the table on disk.
    EXPECT_EQ(x.inspectIndex(spec), Table::IndexState::kStale) << spec.path;
  }
  EXPECT_EQ(x.inspectIndex({"NOSUCH.NTX", kUnitKey}), Table::IndexState::kMissing);
  EXPECT_TRUE(snapshot(mem) == before);
  ASSERT_TRUE(x.close());
}

TEST_F(Lifecycle, OnAReadOnlyMediumAChangeSaysSoAndLeavesTheTableAsItWas) {
  FailingFiles files(mem);
  auto t = Table::open(files, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  const auto before = snapshot(mem);
  files.failAt(Fault::kWrite, 1, EROFS, /*dead=*/true);
  t.value()->goTo(5);
  // The write is tried in put() itself, so the error comes back here and not only at flush() or
  // close().
  Status st = t.value()->put("DEUTSCH", Value("neu"));
  EXPECT_EQ(st.code(), Code::kIoError);
  EXPECT_EQ(st.message(), "Fehler beim Schreiben von VOKTARIS.DBF: "_cp + Files::errorText(EROFS))
      << "nothing was written, so nothing needed putting back";
  EXPECT_TRUE(snapshot(mem) == before);
  // Read through the same open table: the refused value must not linger in memory either, where a
  // later flush could still write it.
  EXPECT_EQ(t.value()->get("DEUTSCH").text().substr(0, 1), "W");
}

TEST_F(Lifecycle, AttachingAnIndexOpensItsFileOnce) {
  // Regression: attaching inspected the file, then opened it a second time.
  CountingFiles files(mem);
  auto t = Table::open(files, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  // No index was built, so the counts below are of attaching alone.
  EXPECT_EQ(t.value()->stats().indexBuilds, 0u);
  for (const IndexSpec& spec : allThree()) {
    // The setup opened its files through mem directly and is not counted; 1 is this session's only
    // open of each index.
    EXPECT_EQ(files.opens[spec.path], 1) << spec.path;
  }
}

}  // namespace

namespace {

// Regression: a failed change left the table file with a new time, so its
// indexes counted as stale and were rebuilt by the next session.
TEST(OnDisk, AfterAFailedChangeTheIndexesStillCountAsCurrent) {
  std::unique_ptr<Files> real = makePosixFiles();
  TempDir dir;
  const std::string path = dir.file("VOKTARIS.DBF");
  auto specs = [&] {
    return std::vector<IndexSpec>{{dir.file("UNIT.NTX"), kUnitKey},
                                  {dir.file("VOKTARIS.NTX"), kEnglishKey},
                                  {dir.file("DEUTSCH.NTX"), kGermanKey}};
  };
  ASSERT_TRUE(Table::create(*real, path, vocabularyStructure()));
  {
    auto t = Table::open(*real, path);
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(specs()));
    ASSERT_TRUE(t.value()->importRecords({{Value("a"), Value("b"), Value(1), Value(1)},
                                          {Value("c"), Value("d"), Value(2), Value(2)}}));
    ASSERT_TRUE(t.value()->close());
  }
  // The bytes of the last good commit, which the failed flush below must leave in place.
  const std::string before = readFile(path);
  {
    FailingFiles files(*real);
    auto t = Table::open(files, path);
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(specs()));
    t.value()->goTo(1);
    ASSERT_TRUE(t.value()->put("VOKTARIS", Value("zebra")));
    files.failAt(Fault::kSync, 3, EIO);
    // The word is already put and the fault strikes within the commit, so there is something to
    // take back.
    EXPECT_FALSE(t.value()->flush());
    // Succeeds after the failed flush: the change was undone then, and close() has nothing left
    // that could fail or be written late.
    ASSERT_TRUE(t.value()->close());
  }
  EXPECT_EQ(readFile(path), before);
  // A new session on the plain files, as the next start of the program would be; it is the one
  // that used to rebuild.
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(specs()));
  EXPECT_EQ(t.value()->stats().indexBuilds, 0u);
}

}  // namespace

// The rows of an import handed over one at a time (so that the caller
// need not hold them all) are asked for once each, in order, and stored as
// the same rows given whole are.
TEST(ImportRowByRow, AsksEachRowOnceInOrderAndStoresWhatTheWholeRowsStore) {
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 30; ++i) {
    // The words run down from w30 to w1 while the numbers run up, so rows stored in another order
    // would show.
    rows.push_back({Value("w" + std::to_string(31 - i)), Value("W"), Value(i % 3), Value(i)});
  }
  // Reads with no index attached, by record number, so it gives the rows in the order they lie in
  // the file.
  auto stored = [](MemoryFiles& files) {
    auto t = Table::open(files, "VOKTARIS.DBF");
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= t.value()->recordCount(); ++r) {
      t.value()->goTo(r);
      out.push_back(t.value()->get(1).text() + "/" + std::to_string(t.value()->get(4).number()));
    }
    return out;
  };
  MemoryFiles whole;
  MemoryFiles oneByOne;
  std::vector<std::size_t> asked;
  // Both stores go through the same steps and differ only in the form of the import.
  for (MemoryFiles* files : {&whole, &oneByOne}) {
    ASSERT_TRUE(Table::create(*files, "VOKTARIS.DBF", vocabularyStructure()));
    auto t = Table::open(*files, "VOKTARIS.DBF");
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(allThree()));
    if (files == &whole) {
      ASSERT_TRUE(t.value()->importRecords(rows));
    } else {
      // Every call overwrites this one row and returns a reference to it, so a row is good only
      // until the next is asked for. An import that held on to earlier references would store
      // later values and differ from the other table.
      std::vector<Value> row;
      ASSERT_TRUE(
          t.value()->importRecords(rows.size(), [&](std::size_t r) -> const std::vector<Value>& {
            asked.push_back(r);
            row = rows[r];
            return row;
          }));
    }
    ASSERT_TRUE(t.value()->close());
  }
  std::vector<std::size_t> inOrder(rows.size());
  for (std::size_t r = 0; r < inOrder.size(); ++r) {
    inOrder[r] = r;
  }
  // Equal to 0, 1, ... 29: a row asked for twice, left out or taken early would each break this.
  EXPECT_EQ(asked, inOrder);
  EXPECT_EQ(stored(oneByOne), stored(whole));
  // Without this, two tables both left empty would count as equal.
  EXPECT_EQ(stored(oneByOne).size(), rows.size());
}
