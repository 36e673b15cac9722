// Every change either happens completely or leaves the table and its index
// files byte for byte as before: each operation meets a failure at every
// write, sync, truncate and rename it makes, and a crash at every one of
// them. Over MemoryFiles, so the whole table of cases stays fast.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

constexpr uint32_t kBase = 20;  // records before each operation

std::vector<IndexSpec> allThree() {
  return {{"UNIT.NTX", kUnitKey}, {"VOKTARIS.NTX", kEnglishKey}, {"DEUTSCH.NTX", kGermanKey}};
}

std::vector<Value> row(const std::string& en, const std::string& de, int unit, uint32_t nummer) {
  return {Value(en), Value(de), Value(unit), Value(static_cast<double>(nummer))};
}

std::vector<std::vector<Value>> newWords(uint32_t first) {
  std::vector<std::vector<Value>> rows;
  for (uint32_t i = 0; i < 5; ++i) {
    rows.push_back(row("new" + std::to_string(i), "neu", 7, first + i));
  }
  return rows;
}

// Enough new words that the records and each index are written in more
// than one block.
constexpr uint32_t kMany = 20000;
const std::vector<std::vector<Value>>& manyNewWords() {
  static const auto rows = [] {
    std::vector<std::vector<Value>> r;
    for (uint32_t i = 0; i < kMany; ++i) {
      r.push_back(row("many" + std::to_string(i * 7919 % kMany), "viele", static_cast<int>(i % 9),
                      kBase + 1 + i));
    }
    return r;
  }();
  return rows;
}

struct Operation {
  const char* name;
  uint32_t adds;  // records it appends
  std::function<Status(Table&)> run;
};
// Test listings show the operation by its name.
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

const Operation kOperations[] = {
    {"Import", 5, [](Table& t) { return t.importRecords(newWords(kBase + 1)); }},
    {"LargeImport", kMany, [](Table& t) { return t.importRecords(manyNewWords()); }},
    {"Append", 1,
     [](Table& t) {
       Status st = t.appendBlank();
       if (st) {
         st = t.put("VOKTARIS", Value("appended"));
       }
       if (st) {
         st = t.put("NUMMER", Value(static_cast<double>(t.recno())));
       }
       return st ? t.flush() : st;
     }},
    {"FieldChange", 0,
     [](Table& t) {
       t.goTo(7);
       Status st = t.put("VOKTARIS", Value("zebra"));
       return st ? t.flush() : st;
     }},
    {"DeletionMark", 0,
     [](Table& t) {
       t.goTo(3);
       Status st = t.setDeleted(true);
       return st ? t.flush() : st;
     }},
    {"Reindex", 0, [](Table& t) { return t.reindex(); }},
};

// How many records a reader sees that reads up to the end mark and ignores
// the count, as several DBF readers do.
uint32_t recordsUpToEndMark(const std::string& dbf) {
  const std::size_t start = 32 + 4 * 32 + 1;
  uint32_t n = 0;
  for (std::size_t at = start; at + 90 <= dbf.size() && dbf[at] != '\x1a'; at += 90) {
    ++n;
  }
  return n;
}

class Atomicity : public ::testing::TestWithParam<Operation> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Table::create(base, "VOKTARIS.DBF", vocabularyStructure()));
    auto t = Table::open(base, "VOKTARIS.DBF");
    ASSERT_TRUE(t.isOk());
    std::vector<std::vector<Value>> rows;
    for (uint32_t i = 1; i <= kBase; ++i) {
      rows.push_back(
          row("word" + std::to_string(i * 7 % kBase), "Wort", static_cast<int>(i % 3), i));
    }
    ASSERT_TRUE(t.value()->openIndexes(allThree()));
    ASSERT_TRUE(t.value()->importRecords(rows));
    ASSERT_TRUE(t.value()->close());
  }

  static std::unique_ptr<Table> openAll(Files& files, bool readOnly = false) {
    TableOptions o;
    o.readOnly = readOnly;
    auto t = Table::open(files, "VOKTARIS.DBF", o);
    EXPECT_TRUE(t.isOk()) << t.status().message();
    if (!t) {
      return nullptr;
    }
    EXPECT_TRUE(t.value()->openIndexes(allThree()));
    return std::move(t.value());
  }

  // How many calls of each kind the operation makes when nothing fails.
  std::array<int, 4> probe() {
    MemoryFiles mem = base;
    FailingFiles files(mem);
    auto t = openAll(files);
    std::array<int, 4> before{};
    for (Fault f : kFaults) {
      before[static_cast<int>(f)] = files.calls(f);
    }
    EXPECT_TRUE(GetParam().run(*t));
    EXPECT_TRUE(t->close());
    done_ = snapshot(mem);
    std::array<int, 4> made{};
    for (Fault f : kFaults) {
      made[static_cast<int>(f)] = files.calls(f) - before[static_cast<int>(f)];
    }
    EXPECT_GE(made[static_cast<int>(Fault::kWrite)], 1);
    EXPECT_GE(made[static_cast<int>(Fault::kSync)], 1);
    return made;
  }

  // The table as a later session finds it: sound, with trusted indexes.
  static void expectSound(MemoryFiles& mem, uint32_t count) {
    auto t = openAll(mem);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), count);
    EXPECT_EQ(t->stats().indexBuilds, 0u) << "the indexes still match their table";
    std::vector<std::string> report;
    EXPECT_TRUE(t->check([&](TextView l) { report.emplace_back(l); }))
        << (report.empty() ? "" : report.front());
  }

  MemoryFiles base;
  std::map<std::string, std::string> done_;  // the files after a run without faults
};

TEST_P(Atomicity, AFailureAtAnyStepLeavesEveryFileAsBeforeAndSaysWhy) {
  const auto made = probe();
  for (Fault kind : kFaults) {
    for (int n = 1; n <= made[static_cast<int>(kind)]; ++n) {
      SCOPED_TRACE(std::string(faultName(kind)) + " " + std::to_string(n));
      MemoryFiles mem = base;
      FailingFiles files(mem);
      auto t = openAll(files);
      ASSERT_TRUE(t);
      const auto before = snapshot(mem);
      files.failAt(kind, n, ENOSPC);
      Status st = GetParam().run(*t);
      ASSERT_TRUE(files.failed());
      if (st) {
        // A fault after the commit (an index waiting to be renamed): the
        // change happened completely, and the next open finishes the rest.
        EXPECT_TRUE(t->close());
        expectSound(mem, kBase + GetParam().adds);
        EXPECT_TRUE(snapshot(mem) == done_) << "not the state of a run without faults";
        continue;
      }
      EXPECT_NE(st.message().bytes().find(Files::errorText(ENOSPC).bytes()), std::string::npos)
          << st.message().utf8();
      EXPECT_EQ(t->recordCount(), kBase);
      EXPECT_TRUE(t->close());
      EXPECT_TRUE(snapshot(mem) == before) << "a file changed";
      expectSound(mem, kBase);
      // Once the disk has room again the same operation succeeds, once.
      auto again = openAll(mem);
      ASSERT_TRUE(again);
      EXPECT_TRUE(GetParam().run(*again));
      EXPECT_TRUE(again->close());
      expectSound(mem, kBase + GetParam().adds);
    }
  }
}

TEST_P(Atomicity, ACrashAtAnyStepLeavesTheOldOrTheNewStateAndNothingThatLooksDamaged) {
  const auto made = probe();
  for (Fault kind : kFaults) {
    for (int n = 1; n <= made[static_cast<int>(kind)]; ++n) {
      SCOPED_TRACE(std::string(faultName(kind)) + " " + std::to_string(n));
      MemoryFiles mem = base;
      {
        FailingFiles files(mem);
        auto t = openAll(files);
        ASSERT_TRUE(t);
        files.failAt(kind, n, EIO, /*dead=*/true);
        (void)GetParam().run(*t);
      }
      mem.crash();
      {
        // A reader finds nothing wrong and changes nothing.
        const auto before = snapshot(mem);
        auto r = openAll(mem, true);
        ASSERT_TRUE(r);
        std::vector<std::string> report;
        EXPECT_TRUE(r->check([&](TextView l) { report.emplace_back(l); }))
            << (report.empty() ? "" : report.front());
        // Records that do not count yet stay hidden behind the old end mark,
        // but in the last moment before the count: then they are all there
        // and the check names them.
        const uint32_t seen = recordsUpToEndMark(mem.bytes("VOKTARIS.DBF"));
        EXPECT_TRUE(seen == r->recordCount() || (seen == r->recordCount() + GetParam().adds &&
                                                 r->unfinishedRecords() > 0 && !report.empty()))
            << seen << " records up to the end mark, " << r->recordCount() << " counted";
        r.reset();
        EXPECT_TRUE(snapshot(mem) == before) << "the reader wrote";
      }
      auto t = openAll(mem);
      ASSERT_TRUE(t);
      const uint32_t count = t->recordCount();
      EXPECT_TRUE(count == kBase || count == kBase + GetParam().adds) << count;
      EXPECT_EQ(t->foreignRecords(), 0u);
      std::vector<std::string> report;
      EXPECT_TRUE(t->check([&](TextView l) { report.emplace_back(l); }))
          << (report.empty() ? "" : report.front());
      ASSERT_TRUE(t->close());
      // The writer removed what the interrupted change left behind.
      const std::string& dbf = mem.bytes("VOKTARIS.DBF");
      EXPECT_EQ(dbf.size(), 32u + 4 * 32 + 1 + count * 90 + 1);
      EXPECT_EQ(dbf.back(), '\x1a');
      for (const auto& [name, bytes] : snapshot(mem)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      }
      expectSound(mem, count);
    }
  }
}

// The records of an import are made and written a block at a time: a value
// that cannot be stored, found only after several blocks went to the file,
// leaves every file as it was, says which record it is, and the same
// import without it then succeeds.
class LateFailure : public Atomicity {};

TEST_P(LateFailure, AValueThatCannotBeStoredLeavesEveryFileAsBefore) {
  MemoryFiles mem = base;
  FailingFiles files(mem);  // fails nothing, counts the writes
  auto t = openAll(files);
  ASSERT_TRUE(t);
  const auto before = snapshot(mem);
  const int writesBefore = files.calls(Fault::kWrite);
  std::vector<std::vector<Value>> rows = manyNewWords();
  rows[kMany - 3][2] = Value(123456);  // UNIT holds four digits
  Status st = t->importRecords(rows);
  EXPECT_EQ(st.code(), Code::kBadValue);
  EXPECT_NE(st.message().utf8().find("Satz " + std::to_string(kMany - 2) + ", Feld UNIT"),
            std::string::npos)
      << st.message().utf8();
  EXPECT_GT(files.calls(Fault::kWrite) - writesBefore, 5) << "blocks were written before it";
  EXPECT_EQ(t->recordCount(), kBase);
  EXPECT_TRUE(snapshot(mem) == before) << "a file changed";
  EXPECT_TRUE(GetParam().run(*t));
  EXPECT_TRUE(t->close());
  expectSound(mem, kBase + kMany);
}

INSTANTIATE_TEST_SUITE_P(Operations, LateFailure, ::testing::Values(kOperations[1]),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Operations, Atomicity, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
