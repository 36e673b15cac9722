// Crashes, and index files that cannot be trusted: what was flushed survives,
// and an index that is not ours, damaged or stale is rebuilt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "platform/cp437.h"
#include "store/ntx_format.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

class Recovery : public ::testing::Test {
 protected:
  std::unique_ptr<Files> real = makePosixFiles();
  FaultyFiles faulty{*real};
  TempDir dir;
  std::string path = dir.file("VOKTARIS.DBF");

  std::vector<IndexSpec> allThree() {
    return {{dir.file("UNIT.NTX"), kUnitKey},
            {dir.file("VOKTARIS.NTX"), kEnglishKey},
            {dir.file("DEUTSCH.NTX"), kGermanKey}};
  }
  static void add(Table& t, int i) {
    ASSERT_TRUE(t.appendBlank());
    ASSERT_TRUE(t.put("VOKTARIS", Value("word" + std::to_string(i))));
    ASSERT_TRUE(t.put("DEUTSCH", Value(std::string("Wört"_cp) + std::to_string(i))));
    ASSERT_TRUE(t.put("UNIT", Value(i % 4)));
    ASSERT_TRUE(t.put("NUMMER", Value(static_cast<double>(t.recno()))));
  }
  // A table of `n` flushed records with its three indexes.
  void makeCommitted(int n) {
    ASSERT_TRUE(Table::create(faulty, path, vocabularyStructure()));
    auto t = Table::open(faulty, path);
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(allThree()));
    for (int i = 1; i <= n; ++i) {
      add(*t.value(), i);
    }
    ASSERT_TRUE(t.value()->flush());
  }
  // Opens after the crash and checks that records 1..n are there as written.
  void expectCommitted(int n, int maybeMore) {
    auto t = Table::open(*real, path);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    Table& x = *t.value();
    ASSERT_TRUE(x.recordCount() == static_cast<uint32_t>(n) ||
                x.recordCount() == static_cast<uint32_t>(n + maybeMore))
        << x.recordCount();
    for (uint32_t r = 1; r <= static_cast<uint32_t>(n); ++r) {
      x.goTo(r);
      EXPECT_EQ(x.get("VOKTARIS").text().substr(0, 8),
                ("word" + std::to_string(r) + "    ").substr(0, 8));
      EXPECT_EQ(x.get("NUMMER"), Value(static_cast<double>(r)));
    }
    ASSERT_TRUE(x.openIndexes(allThree()));
    std::vector<std::string> report;
    EXPECT_TRUE(x.check([&](TextView l) { report.emplace_back(l); }))
        << (report.empty() ? "" : report.front());
  }
};

TEST_F(Recovery, UnflushedAppendsAreLostButFlushedRecordsSurvive) {
  makeCommitted(10);
  {
    auto t = Table::open(faulty, path);
    ASSERT_TRUE(t->get()->openIndexes(allThree()));
    for (int i = 11; i <= 15; ++i) {
      add(*t.value(), i);
    }
    faulty.crashAfterWrites(0, 0);  // the machine stops before anything more
    t.value().reset();              // (its flush fails)
  }
  faulty.restoreAfterCrash(CrashMode::kDropUnsynced);
  expectCommitted(10, 0);
}

TEST_F(Recovery, IndexChangedBeforeACrashIsRebuiltNotTrusted) {
  makeCommitted(10);
  {
    auto t = Table::open(faulty, path);
    ASSERT_TRUE(t->get()->openIndexes(allThree()));
    t->get()->goTo(3);
    ASSERT_TRUE(t->get()->put("VOKTARIS", Value("zebra")));
    // The index pages reach the disk, the table's header does not.
    faulty.crashAfterWrites(0, 0);
    t.value().reset();
  }
  faulty.restoreAfterCrash(CrashMode::kKeepSome, 3);
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  EXPECT_EQ(t.value()->stats().indexBuilds, 3u) << "all three were marked as being changed";
  std::vector<std::string> report;
  EXPECT_TRUE(t.value()->check([&](TextView l) { report.emplace_back(l); }));
}

struct CrashCase {
  CrashMode mode;
  std::size_t keepBytes;
  const char* name;
};
// Test listings show the case by its name.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashDuringAppend : public Recovery, public ::testing::WithParamInterface<CrashCase> {};

// Every write of "append three records, flush" is in turn the one during which
// the machine stops; the table always opens with every committed record.
TEST_P(CrashDuringAppend, TableOpensWithEveryCommittedRecord) {
  int total = 0;
  {
    TempDir probeDir;
    FaultyFiles probe(*real);
    std::string p = probeDir.file("VOKTARIS.DBF");
    ASSERT_TRUE(Table::create(probe, p, vocabularyStructure()));
    auto t = Table::open(probe, p);
    ASSERT_TRUE(t->get()->openIndexes({{probeDir.file("UNIT.NTX"), kUnitKey},
                                       {probeDir.file("VOKTARIS.NTX"), kEnglishKey},
                                       {probeDir.file("DEUTSCH.NTX"), kGermanKey}}));
    for (int i = 1; i <= 10; ++i) {
      add(*t.value(), i);
    }
    ASSERT_TRUE(t->get()->flush());
    int before = probe.writes();
    for (int i = 11; i <= 13; ++i) {
      add(*t.value(), i);
    }
    ASSERT_TRUE(t->get()->flush());
    total = probe.writes() - before;
  }
  ASSERT_GT(total, 5);
  for (int cut = 0; cut <= total; ++cut) {
    SCOPED_TRACE("crash at write " + std::to_string(cut));
    for (const char* f : {"VOKTARIS.DBF", "UNIT.NTX", "VOKTARIS.NTX", "DEUTSCH.NTX"}) {
      std::remove(dir.file(f).c_str());
    }
    makeCommitted(10);
    {
      auto t = Table::open(faulty, path);
      ASSERT_TRUE(t.isOk());
      ASSERT_TRUE(t->get()->openIndexes(allThree()));
      faulty.crashAfterWrites(cut, GetParam().keepBytes);
      // Whichever step meets the crash fails; what is on the disk counts.
      for (int i = 11; i <= 13 && !faulty.crashed(); ++i) {
        (void)t->get()->appendBlank();
        (void)t->get()->put("VOKTARIS", Value("word" + std::to_string(i)));
        (void)t->get()->put("NUMMER", Value(i));
      }
      (void)t->get()->flush();
      t.value().reset();
    }
    faulty.restoreAfterCrash(GetParam().mode, static_cast<uint32_t>(cut) + 1);
    expectCommitted(10, 3);
    if (HasFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashDuringAppend,
                         ::testing::Values(CrashCase{CrashMode::kDropUnsynced, 0, "DropUnsynced"},
                                           CrashCase{CrashMode::kKeepInOrder, 0, "KeepInOrder"},
                                           CrashCase{CrashMode::kKeepInOrder, 45, "CutWrite"},
                                           CrashCase{CrashMode::kKeepSome, 45, "KeepSome"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Index files that must not be trusted.
struct BadIndex {
  const char* name;
  std::function<void(const std::string& ntx, const std::string& dbf)> spoil;
};
// Test listings show the case by what it is.
void PrintTo(const BadIndex& c, std::ostream* os) { *os << c.name; }

class UntrustedIndex : public Recovery, public ::testing::WithParamInterface<BadIndex> {};

TEST_P(UntrustedIndex, IsRebuiltFromTheTable) {
  makeCommitted(300);
  GetParam().spoil(dir.file("VOKTARIS.NTX"), path);
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t.isOk());
  Table& x = *t.value();
  ASSERT_TRUE(x.openIndexes({{dir.file("VOKTARIS.NTX"), kEnglishKey},
                             {dir.file("UNIT.NTX"), kUnitKey},
                             {dir.file("DEUTSCH.NTX"), kGermanKey}}));
  // A walk for record numbers alone either hands on every record or says
  // that the index is damaged; it repairs nothing.
  x.goTop();
  std::vector<uint32_t> walked;
  Status st = x.forEachInIndexOrder([&](uint32_t r) {
    walked.push_back(r);
    return true;
  });
  if (st) {
    EXPECT_EQ(walked.size(), x.recordCount());
  } else {
    EXPECT_EQ(st.code(), Code::kDamaged);
  }
  // Walking and seeking find what the table holds, whether the damage showed
  // at opening or only on a page read later.
  int n = 0;
  for (x.goTop(); !x.eof(); x.skip()) {
    ++n;
  }
  EXPECT_EQ(n, static_cast<int>(x.recordCount()));
  EXPECT_TRUE(x.seek(Value("WORD17")));
  EXPECT_EQ(x.get("NUMMER"), Value(17));
  EXPECT_GE(x.stats().indexBuilds, 1u);
  std::vector<std::string> report;
  EXPECT_TRUE(x.check([&](TextView l) { report.emplace_back(l); }))
      << (report.empty() ? "" : report.front());
}

void flipByte(const std::string& file, std::size_t at) {
  std::string b = readFile(file);
  b[at] = static_cast<char>(b[at] ^ 0x55);
  writeFile(file, b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntrustedIndex,
    ::testing::Values(BadIndex{"ClipperNtx",
                               [](const std::string& ntx, const std::string&) {
                                 // A header as another program's NTX starts: signature, version,
                                 // root offset, ... and the key text at offset 22.
                                 std::string b(1024, '\0');
                                 b[0] = 6;
                                 b[4] = 0x00;
                                 b[5] = 0x04;
                                 std::string key = "upper(substr(VOKTARIS,1,10))";
                                 b.replace(22, key.size(), key);
                                 writeFile(ntx, b);
                               }},
                      BadIndex{"Empty", [](const std::string& ntx,
                                           const std::string&) { writeFile(ntx, ""); }},
                      BadIndex{"HeaderByteFlipped", [](const std::string& ntx,
                                                       const std::string&) { flipByte(ntx, 30); }},
                      BadIndex{"LeafByteFlipped",
                               [](const std::string& ntx, const std::string&) {
                                 flipByte(ntx, 4096 + 200);
                               }},
                      BadIndex{"InnerPageFlipped",
                               [](const std::string& ntx, const std::string&) {
                                 std::string b = readFile(ntx);
                                 flipByte(ntx, b.size() - 4096 + 100);  // the root is written last
                               }},
                      BadIndex{"Truncated",
                               [](const std::string& ntx, const std::string&) {
                                 writeFile(ntx, readFile(ntx).substr(0, std::size_t{3} * 4096));
                               }},
                      BadIndex{"OfAnotherTable",
                               [](const std::string& ntx, const std::string&) {
                                 // An index of ours, built for a table of 2 records.
                                 std::unique_ptr<Files> f = makePosixFiles();
                                 TempDir other;
                                 ASSERT_TRUE(
                                     Table::create(*f, other.file("X.DBF"), vocabularyStructure()));
                                 auto t = Table::open(*f, other.file("X.DBF"));
                                 ASSERT_TRUE(t->get()->appendBlank());
                                 ASSERT_TRUE(t->get()->appendBlank());
                                 ASSERT_TRUE(t->get()->createIndex(ntx, kEnglishKey));
                               }},
                      BadIndex{"WithAnotherKey",
                               [](const std::string& ntx, const std::string& dbf) {
                                 std::unique_ptr<Files> f = makePosixFiles();
                                 auto t = Table::open(*f, dbf);
                                 ASSERT_TRUE(t->get()->createIndex(ntx, "upper(DEUTSCH)"));
                               }},
                      BadIndex{"TableChangedByAnotherProgram",
                               [](const std::string&, const std::string& dbf) {
                                 // Record 18's English word changes in place, size and count
                                 // stay; what tells is the checksum of the records.
                                 std::string b = readFile(dbf);
                                 std::size_t at = 32 + 4 * 32 + 1 + 17 * 90 + 1;
                                 b.replace(at, 6, "aaaaaa");
                                 writeFile(dbf, b);
                                 ASSERT_EQ(std::system(("touch -d '2001-01-01' " + dbf).c_str()),
                                           0);
                               }},
                      BadIndex{"TableChangedWithinTheSameSecond",
                               [](const std::string&, const std::string& dbf) {
                                 // The same in-place change at once, without waiting for
                                 // the clock's second to turn: the stamp's time is finer.
                                 std::string b = readFile(dbf);
                                 std::size_t at = 32 + 4 * 32 + 1 + 17 * 90 + 1;
                                 b.replace(at, 6, "aaaaaa");
                                 writeFile(dbf, b);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recovery, ForeignIndexWithoutAKnownKeyIsRefusedNotTrusted) {
  makeCommitted(5);
  writeFile(dir.file("VOKTARIS.NTX"), std::string(4096, 'x'));
  auto t = Table::open(*real, path);
  Status st = t->get()->openIndexes({IndexSpec{dir.file("VOKTARIS.NTX")}});
  EXPECT_EQ(st.code(), Code::kForeign);
  EXPECT_EQ(t->get()->indexCount(), 0);
  EXPECT_EQ(readFile(dir.file("VOKTARIS.NTX")), std::string(4096, 'x')) << "left alone";
}

TEST_F(Recovery, ValidIndexIsOpenedAsItIs) {
  makeCommitted(50);
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t->get()->openIndexes(allThree()));
  EXPECT_EQ(t->get()->stats().indexBuilds, 0u);
  ASSERT_TRUE(t->get()->openIndexes({IndexSpec{dir.file("DEUTSCH.NTX")}}));
  EXPECT_EQ(t->get()->keyText(), kGermanKey) << "the key is read from the file";
  EXPECT_EQ(t->get()->stats().indexBuilds, 0u);
}

TEST_F(Recovery, MissingIndexWithAKnownKeyIsCreated) {
  makeCommitted(20);
  std::remove(dir.file("UNIT.NTX").c_str());
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t->get()->openIndexes(allThree()));
  EXPECT_EQ(t->get()->stats().indexBuilds, 1u);
  EXPECT_TRUE(real->exists(dir.file("UNIT.NTX")));
  EXPECT_EQ(t->get()->openIndexes({IndexSpec{dir.file("NOSUCH.NTX")}}).code(), Code::kNotFound);
}

TEST_F(Recovery, IndexWrittenByUsWhileAnotherIndexWasClosedIsStale) {
  makeCommitted(20);
  {
    // A session with only UNIT.NTX open changes an English word.
    auto t = Table::open(*real, path);
    ASSERT_TRUE(t->get()->openIndexes({IndexSpec{dir.file("UNIT.NTX"), kUnitKey}}));
    t->get()->goTo(5);
    ASSERT_TRUE(t->get()->put("VOKTARIS", Value("aaa")));
    ASSERT_TRUE(t->get()->close());
  }
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t->get()->openIndexes(allThree()));
  EXPECT_EQ(t->get()->stats().indexBuilds, 2u) << "VOKTARIS.NTX and DEUTSCH.NTX";
  ASSERT_TRUE(t->get()->setFilter("! deleted()"));
  ASSERT_TRUE(t->get()->openIndexes({IndexSpec{dir.file("VOKTARIS.NTX"), kEnglishKey}}));
  t->get()->goTop();
  EXPECT_EQ(t->get()->get("NUMMER"), Value(5));
}

// Whether an index fits its table is a matter of what the table holds, not
// of the file's time: touched or copied, a table keeps its indexes (a false
// "passt nicht mehr" once sent every copied vocabulary to a rebuild).
struct TimeChange {
  const char* name;
  const char* command;  // %s: the table
};
void PrintTo(const TimeChange& c, std::ostream* os) { *os << c.name; }

class FileTime : public Recovery, public ::testing::WithParamInterface<TimeChange> {};

TEST_P(FileTime, ChangesNothingAboutWhetherTheIndexesFit) {
  makeCommitted(40);
  std::string cmd = GetParam().command;
  for (auto at = cmd.find("%s"); at != std::string::npos; at = cmd.find("%s")) {
    cmd.replace(at, 2, path);
  }
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  {
    TableOptions reading;
    reading.readOnly = true;
    auto r = Table::open(*real, path, reading);
    ASSERT_TRUE(r.isOk());
    for (const IndexSpec& spec : allThree()) {
      EXPECT_EQ(r.value()->inspectIndex(spec), Table::IndexState::kOk) << spec.path;
    }
  }
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(allThree()));
  EXPECT_EQ(t.value()->stats().indexBuilds, 0u);
  ASSERT_TRUE(t.value()->close());
  // A change by another program that keeps size and count is still seen.
  std::string b = readFile(path);
  b.replace(32 + 4 * 32 + 1 + 9 * 90 + 1, 3, "zzz");
  writeFile(path, b);
  auto again = Table::open(*real, path);
  ASSERT_TRUE(again.isOk());
  EXPECT_EQ(again.value()->inspectIndex(allThree()[1]), Table::IndexState::kStale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileTime,
    ::testing::Values(TimeChange{"TouchedNow", "touch %s"},
                      TimeChange{"TouchedIntoThePast", "touch -d '2001-01-01' %s"},
                      TimeChange{"CopiedAway", "cp %s %s.copy && cp %s.copy %s && rm %s.copy"}),
    [](const auto& info) { return std::string(info.param.name); });

// CRC-32C, bit by bit, to seal a header page the test has changed.
uint32_t crc32cOf(const char* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= static_cast<uint8_t>(p[i]);
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    }
  }
  return ~c;
}

TEST_F(Recovery, AnIndexOfAnEarlierVersionWithoutAChecksumStillOpens) {
  makeCommitted(30);
  std::string ntx = dir.file("VOKTARIS.NTX");
  std::string b = readFile(ntx);
  std::fill_n(b.begin() + ntx::kHdrStampChecksum, 5, '\0');
  uint32_t crc = crc32cOf(b.data(), ntx::kCrcOffset);
  for (int k = 0; k < 4; ++k) {
    b[ntx::kCrcOffset + k] = static_cast<char>(crc >> (8 * k));
  }
  writeFile(ntx, b);
  auto t = Table::open(*real, path);
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes({allThree()[1], allThree()[0]}));
  EXPECT_EQ(t.value()->stats().indexBuilds, 0u) << "judged by generation, count, size and time";
  EXPECT_TRUE(t.value()->seek(Value("WORD17")));
}

}  // namespace
