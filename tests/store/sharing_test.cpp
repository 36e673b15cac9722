// Who may change a table, and what a table does with bytes it did not write:
// one writer at a time (in this process or another), readers that never
// write, records beyond the count that are someone else's, and what an
// interrupted append or rebuild of ours leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/ntx_format.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

// An empty dir gives bare file names, which is what the MemoryFiles tests use; otherwise each name
// is put under dir with a slash.
std::vector<IndexSpec> allThree(const std::string& dir = "") {
  std::string p = dir.empty() ? "" : dir + "/";
  return {{p + "UNIT.NTX", kUnitKey},
          {p + "VOKTARIS.NTX", kEnglishKey},
          {p + "DEUTSCH.NTX", kGermanKey}};
}

// Rows run from first to first + n - 1, so words(5, 11) gives word11 to word15. The remainders
// keep the numbers inside the UNIT and NUMMER columns of vocabularyStructure(): row 100003 gets
// UNIT 3 and NUMMER 3, because NUMMER has only five digits.
std::vector<std::vector<Value>> words(uint32_t n, uint32_t first = 1) {
  std::vector<std::vector<Value>> rows;
  for (uint32_t i = first; i < first + n; ++i) {
    rows.push_back({Value("word" + std::to_string(i)), Value("Wort"),
                    Value(static_cast<int>(i % 5)), Value(static_cast<double>(i % 100000))});
  }
  return rows;
}

// Leaves a closed table with n records and all three index files built along with the import. It
// has to return void because ASSERT_TRUE returns from the function it stands in; a failure here
// ends only this helper, and the calling test runs on.
void makeTable(Files& files, const std::string& path, uint32_t n, const std::string& dir = "") {
  ASSERT_TRUE(Table::create(files, path, vocabularyStructure()));
  auto t = Table::open(files, path);
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree(dir)));
  ASSERT_TRUE(t.value()->importRecords(words(n)));
  ASSERT_TRUE(t.value()->close());
}

TableOptions reader() {
  TableOptions o;
  o.readOnly = true;
  return o;
}

// The members depend on their order: path is built from dir, and inUse from path. The tests use
// real files because they lock against a second opener, and in one case against a second process.
class Sharing : public ::testing::Test {
 protected:
  std::unique_ptr<Files> files = makePosixFiles();
  TempDir dir;
  std::string path = dir.file("VOKTARIS.DBF");
  Text inUse = "Die Datei "_cp + Text::fromUtf8(path) +
               " wird gerade von einem anderen Programm benutzt."_cp;
};

TEST_F(Sharing, SecondWriterInTheSameProcessIsRefusedByNameAndChangesNothing) {
  makeTable(*files, path, 10, dir.path());
  auto first = Table::open(*files, path);
  ASSERT_TRUE(first.isOk());
  // Taken after the first open, so the comparison below sees only what the refused opens might
  // have written.
  const std::string before = readFile(path);
  auto second = Table::open(*files, path);
  EXPECT_EQ(second.status().code(), Code::kInUse);
  EXPECT_EQ(second.status().message(), inUse);
  auto reading = Table::open(*files, path, reader());
  EXPECT_EQ(reading.status().code(), Code::kInUse) << "no reading half-written changes";
  EXPECT_EQ(readFile(path), before);
  // The first Table object still exists here, so it is close() itself that must give up the lock,
  // not the destructor.
  ASSERT_TRUE(first.value()->close());
  EXPECT_TRUE(Table::open(*files, path).isOk()) << "closing gave the table free";
}

TEST_F(Sharing, ReadersShareTheTableAndKeepWritersOut) {
  makeTable(*files, path, 10, dir.path());
  auto a = Table::open(*files, path, reader());
  auto b = Table::open(*files, path, reader());
  ASSERT_TRUE(a.isOk());
  ASSERT_TRUE(b.isOk());
  // Both readers are still open at this point; either one is enough reason to refuse a writer.
  EXPECT_EQ(Table::open(*files, path).status().code(), Code::kInUse);
}

TEST_F(Sharing, WriterInAnotherProcessKeepsThisOneOut) {
  makeTable(*files, path, 10, dir.path());
  // Two pipes keep the processes in step: ready tells the parent that the child has the table
  // open, done tells the child that it may go. Without them the parent could try its open before
  // the child holds the lock, or after it has gone.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the table through its own Files object, not through the one copied by fork.
    // It leaves by _exit, which runs no destructors: the fixture's TempDir would otherwise delete
    // the directory under the parent, and the lock is meant to end with the process and not by a
    // close.
    auto own = makePosixFiles();
    auto t = Table::open(*own, path);
    char c = t.isOk() ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // An 'n' means that the child could not open the table, and then the refusal below would prove
  // nothing.
  ASSERT_EQ(c, 'y');
  const std::string before = readFile(path);
  auto t = Table::open(*files, path);
  EXPECT_EQ(t.status().code(), Code::kInUse);
  EXPECT_EQ(t.status().message(), inUse);
  EXPECT_EQ(readFile(path), before);
  ASSERT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  // Waiting for the child makes sure it is gone, and its lock with it, before the table is opened
  // again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(Table::open(*files, path).isOk()) << "the lock went with the other process";
  for (int fd : {ready[0], ready[1], done[0], done[1]}) {
    ::close(fd);
  }
}

// One way to spoil the files of a healthy table. The function gets the files after makeTable has
// closed them and changes them in place.
struct UntrustedCase {
  const char* name;
  std::function<void(MemoryFiles&)> spoil;
};
// Test listings show the case by its name.
void PrintTo(const UntrustedCase& c, std::ostream* os) { *os << c.name; }

class ReaderWithUntrustedIndex : public ::testing::TestWithParam<UntrustedCase> {};

// Each case must look the same to the reader: searching, reindexing and checking all succeed
// although the stored index is missing, wrong or old.
TEST_P(ReaderWithUntrustedIndex, WorksFromAnIndexInMemoryAndWritesNothing) {
  MemoryFiles mem;
  makeTable(mem, "VOKTARIS.DBF", 30);
  GetParam().spoil(mem);
  // Taken after the spoiling, so the damage belongs to the expected state: a reader that repaired
  // the index file would fail the test too.
  const auto before = snapshot(mem);
  auto t = Table::open(mem, "VOKTARIS.DBF", reader());
  ASSERT_TRUE(t.isOk());
  Table& x = *t.value();
  ASSERT_TRUE(x.openIndexes(allThree()));
  // Opens the English index alone, so that the search below goes through the very file that most
  // of the cases spoil.
  ASSERT_TRUE(x.openIndexes({{"VOKTARIS.NTX", kEnglishKey}}));
  // The stored word is "word17" in lower case; the search finds it by its upper-case key. Its row
  // has NUMMER 17 % 100000 = 17.
  EXPECT_TRUE(x.seek(Value("WORD17")));
  EXPECT_EQ(x.get("NUMMER"), Value(17));
  EXPECT_TRUE(x.reindex());
  std::vector<std::string> report;
  EXPECT_TRUE(x.check([&](TextView l) { report.emplace_back(l); }))
      << (report.empty() ? "" : report.front());
  EXPECT_EQ(x.put("UNIT", Value(1)).code(), Code::kReadOnly);
  // The table is destroyed before the comparison, so anything written on closing would show up as
  // well.
  t.value().reset();
  EXPECT_TRUE(snapshot(mem) == before) << "the reader wrote";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderWithUntrustedIndex,
    ::testing::Values(
        UntrustedCase{"Missing", [](MemoryFiles& m) { ASSERT_TRUE(m.remove("VOKTARIS.NTX")); }},
        UntrustedCase{"Foreign",
                      [](MemoryFiles& m) { m.bytes("VOKTARIS.NTX") = std::string(4096, 'x'); }},
        UntrustedCase{"Stale",
                      [](MemoryFiles& m) {
                        // The table changed by a session without the index open.
                        auto t = Table::open(m, "VOKTARIS.DBF");
                        ASSERT_TRUE(t.isOk());
                        // Adds word31 to word33 with no index open, so the table has 33 records
                        // while the index files still describe 30.
                        ASSERT_TRUE(t.value()->importRecords(words(3, 31)));
                        ASSERT_TRUE(t.value()->close());
                      }},
        UntrustedCase{"LeafDamaged",
                      [](MemoryFiles& m) { m.bytes("VOKTARIS.NTX")[ntx::kPageSize + 99] ^= 0x55; }},
        UntrustedCase{"InterruptedRebuild",
                      [](MemoryFiles& m) {
                        // The finished index stays intact here; only a leftover temporary file
                        // lies beside it, and the reader must not remove it.
                        m.bytes(Index::temporaryPath("VOKTARIS.NTX")) = std::string(5000, 'z');
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Regression: records beyond the count were cut at the next flush, so 21
// words another program had appended vanished without a word.
TEST(ForeignRecords, AreReportedWithTheirNumbersAndNeverCut) {
  MemoryFiles mem;
  makeTable(mem, "VOKTARIS.DBF", 99);
  std::string& dbf = mem.bytes("VOKTARIS.DBF");
  // The foreign records go where the end mark stood, and a new mark follows them. The count in the
  // header is not touched and stays at 99. Each record has 90 bytes: a blank deletion flag, two
  // texts of 40, then 4 and 5 digits.
  dbf.pop_back();  // the end mark
  for (int i = 0; i < 21; ++i) {
    dbf += " " + std::string("foreign") + std::string(33, ' ') + std::string(40, ' ') + "   1" +
           "  100";
  }
  dbf += '\x1a';
  const auto before = snapshot(mem);
  auto t = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  Table& x = *t.value();
  EXPECT_EQ(x.recordCount(), 99u);
  EXPECT_EQ(x.foreignRecords(), 21u);
  // Adding a record would write over the first foreign one, so both ways of adding must refuse.
  Status st = x.appendBlank();
  EXPECT_EQ(st.code(), Code::kDamaged);
  EXPECT_NE(st.message().bytes().find("99 Datensätzen 21 weitere"_cp.bytes()), std::string::npos)
      << st.message().utf8();
  EXPECT_EQ(x.importRecords(words(1, 100)).code(), Code::kDamaged);
  std::vector<Text> report;
  EXPECT_EQ(x.check([&](TextView l) { report.emplace_back(l); }).code(), Code::kDamaged);
  // The 21 records give one line in the report, not 21. The size is asserted first because
  // report[0] is read next.
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0],
            "Hinter den 99 gezählten Datensätzen stehen 21 weitere, die ein anderes "
            "Programm geschrieben hat."_cp);
  ASSERT_TRUE(x.close());
  EXPECT_TRUE(snapshot(mem) == before);
}

TEST(InterruptedAppend, IsRemovedByTheNextWriterAndIgnoredByReaders) {
  MemoryFiles mem;
  makeTable(mem, "VOKTARIS.DBF", 10);
  const std::string committed = mem.bytes("VOKTARIS.DBF");
  {
    // The wrapper lives only in this block. As the fault is a dead one, the destructors at its end
    // cannot tidy up either, just as after a power cut.
    FailingFiles failing(mem);
    auto t = Table::open(failing, "VOKTARIS.DBF");
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(allThree()));
    // The machine stops when the import is about to count its records: they
    // and the append mark are on the disk, the count is not.
    failing.failAt(Fault::kRename, 1, EIO, /*dead=*/true);
    EXPECT_FALSE(t.value()->importRecords(words(5, 11)));
  }
  mem.crash();
  ASSERT_GT(mem.bytes("VOKTARIS.DBF").size(), committed.size());
  // The append mark sits in bytes 20 to 23 of the header. It tells our own unfinished records from
  // foreign ones, which have no such mark and are reported.
  ASSERT_EQ(mem.bytes("VOKTARIS.DBF").substr(20, 4), "APND");
  {
    auto r = Table::open(mem, "VOKTARIS.DBF", reader());
    ASSERT_TRUE(r.isOk());
    EXPECT_EQ(r.value()->recordCount(), 10u);
    // The extra records are still in the file, yet they do not count as foreign, because the mark
    // says they are ours.
    EXPECT_EQ(r.value()->foreignRecords(), 0u);
  }
  auto t = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(t.isOk());
  EXPECT_EQ(t.value()->recordCount(), 10u);
  // Read while the table is still open, so the cleaning must happen on opening and not wait for
  // the close.
  std::string cleaned = mem.bytes("VOKTARIS.DBF");
  EXPECT_EQ(cleaned.size(), committed.size());
  EXPECT_EQ(cleaned.back(), '\x1a');
  // Built from a count and a character, since a literal of four null characters would turn into an
  // empty string.
  EXPECT_EQ(cleaned.substr(20, 4), std::string(4, '\0'));
  ASSERT_TRUE(t.value()->importRecords(words(5, 11)));
  EXPECT_EQ(t.value()->recordCount(), 15u) << "the retry adds every word once";
}

TEST(Limit, IsTheTablesOptionNotEveryTables) {
  MemoryFiles mem;
  makeTable(mem, "VOKTARIS.DBF", 3);
  TableOptions small;
  small.maxRecords = 4;
  auto t = Table::open(mem, "VOKTARIS.DBF", small);
  ASSERT_TRUE(t.isOk());
  // 3 records and 2 new ones make 5, one over the limit of 4. The first would still fit, but an
  // import is all or nothing.
  Status st = t.value()->importRecords(words(2, 4));
  EXPECT_EQ(st.code(), Code::kFull);
  EXPECT_EQ(st.message(),
            "Die Datenbank ist voll: mehr als 4 Datensätze sind nicht möglich. Es wurde nichts "
            "importiert."_cp);
  ASSERT_TRUE(t.value()->close());
  auto big = Table::open(mem, "VOKTARIS.DBF");
  ASSERT_TRUE(big.isOk());
  EXPECT_TRUE(big.value()->importRecords(words(100000, 4)));
  // 3 + 100000: the sum also proves that the refused import left no record behind.
  EXPECT_EQ(big.value()->recordCount(), 100003u);
}

}  // namespace
