// Speed of the table store on a full vocabulary: 99,999 records, 1,000 units
// of 100 words. Prints Google Benchmark figures; no assertions.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/field_reader.h"
#include "store/table.h"

using namespace vok;
using namespace vok::store;

namespace {

// NUMMER has at most five digits, so it never spills into the unit's part of the key: unit 12,
// number 345 gives 1200345. The order is therefore by unit, then by number within the unit.
constexpr const char* kUnitKey = "UNIT*100000+NUMMER";
constexpr const char* kEnglishKey = "upper(substr(VOKTARIS,1,10))";
constexpr const char* kGermanKey = "upper(substr(DEUTSCH,1,10))";
constexpr uint32_t kRecords = 99999;

Structure vocabulary() {
  return Structure::make({{"VOKTARIS", kText, 40, 0},
                          {"DEUTSCH", kText, 40, 0},
                          {"UNIT", kNumber, 4, 0},
                          {"NUMMER", kNumber, 5, 0}})
      .value();
}

// Joins 2 to 6 syllables picked by the generator. The longest German syllable has five letters, so
// a word has at most 30 characters and fits the 40 of its field. The German syllables are written
// in UTF-8 here and converted to code page 437, where each letter takes one byte.
std::string word(std::mt19937& rng, bool german) {
  static const char* en[] = {"ta", "ble", "ho", "use", "str", "ee", "ca",  "t",  "do", "g",
                             "wi", "nd",  "ow", "ap",  "ple", "ri", "ver", "mo", "un", "tain"};
  static const char* de[] = {"Ti", "sch",   "Hä", "us",  "Stra", "ße", "Ka", "tze", "Hu", "nd",
                             "Fe", "nster", "Äp", "fel", "Flu",  "ss", "Be", "rg",  "Ö",  "fen"};
  std::string w;
  for (int i = 0, n = 2 + rng() % 5; i < n; ++i) {
    w += german ? de[rng() % 20] : en[rng() % 20];
  }
  return german ? cp437::fromUtf8(w) : w;
}

// File names and key expressions are paired in this one place, so the indexes built by the imports
// and those opened later by the benchmarks agree.
std::vector<IndexSpec> specs(const std::string& dir) {
  return {{dir + "/UNIT.NTX", kUnitKey},
          {dir + "/VOKTARIS.NTX", kEnglishKey},
          {dir + "/DEUTSCH.NTX", kGermanKey}};
}

// The full vocabulary as rows of field values.
std::vector<std::vector<Value>> vocabularyRows() {
  std::mt19937 rng(42);
  std::vector<std::vector<Value>> rows;
  // Growing the vector step by step would hold the old and the new array at once and raise the
  // peak memory that BM_Import reports.
  rows.reserve(kRecords);
  for (uint32_t i = 0; i < kRecords; ++i) {
    // A braced list is evaluated from left to right, so the English word is drawn before the
    // German one. Units run from 0 to 999: record 1 is in unit 0, record 1001 again in unit 0. As
    // the records stop at 99,999, unit 999 gets 99 of them and the others 100.
    rows.push_back({Value(word(rng, false)), Value(word(rng, true)),
                    Value(static_cast<double>(i % 1000)), Value(static_cast<double>(i + 1))});
  }
  return rows;
}

// Imports the rows into a new table with its three indexes, in one commit.
void importInto(Files& files, const std::string& dir, const std::vector<std::vector<Value>>& rows) {
  std::string path = dir + "/VOKTARIS.DBF";
  (void)Table::create(files, path, vocabulary());
  auto t = Table::open(files, path);
  Table& x = *t.value();
  (void)x.openIndexes(specs(dir));
  // A partly filled table would make the later figures meaningless, so the whole run stops here.
  if (Status st = x.importRecords(rows); !st) {
    std::abort();
  }
  (void)x.close();
}

// The same record by record: append, four field writes, one flush.
void appendInto(Files& files, const std::string& dir) {
  std::string path = dir + "/VOKTARIS.DBF";
  (void)Table::create(files, path, vocabulary());
  auto t = Table::open(files, path);
  Table& x = *t.value();
  (void)x.openIndexes(specs(dir));
  // The same seed and the same order of drawing as in vocabularyRows(), English before German,
  // give the same words. On the new table recno() is i + 1, so NUMMER agrees too.
  std::mt19937 rng(42);
  for (uint32_t i = 0; i < kRecords; ++i) {
    (void)x.appendBlank();
    (void)x.put(1, Value(word(rng, false)));
    (void)x.put(2, Value(word(rng, true)));
    (void)x.put(3, Value(static_cast<double>(i % 1000)));
    (void)x.put(4, Value(static_cast<double>(x.recno())));
  }
  (void)x.close();
}

// The process's highest memory use so far, a figure that never falls again, so it also covers
// whatever ran earlier. Linux reports it in kilobytes, hence the division by 1024.
double maxRssMegabytes() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The imported table that the reading benchmarks have in common, with its temporary directory. The
// members are initialised before the constructor's body runs, so files is ready when the import
// needs it.
struct Shared {
  std::unique_ptr<Files> files = makePosixFiles();
  std::string dir;
  Shared() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vokbench-XXXXXX").string();
    // mkdtemp() replaces the X's in the buffer it is given, so the template must be a string of
    // its own that can be written to.
    dir = ::mkdtemp(tmpl.data());
    importInto(*files, dir, vocabularyRows());
  }
  ~Shared() { std::filesystem::remove_all(dir); }
};

// Built on the first call and not at program start, so that BM_Import, which is registered first
// and does not call it, runs before this table takes up memory.
Shared& shared() {
  static Shared s;
  return s;
}

// The batch import of the whole vocabulary into an empty directory; first,
// so that the process's peak memory is the import's (rows included).
void BM_Import(benchmark::State& state) {
  auto files = makePosixFiles();
  for (auto _ : state) {
    state.PauseTiming();
    std::string tmpl = (std::filesystem::temp_directory_path() / "vokimport-XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    // The rows are made while the clock stands; only creating the table, opening its indexes,
    // importing and closing are timed.
    auto rows = vocabularyRows();
    state.ResumeTiming();
    importInto(*files, dir, rows);
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["max_rss_MB"] = maxRssMegabytes();
}
// A fixed count keeps the library from repeating so long a run until its minimum time is reached.
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

// Here the words are made inside the timed part, since appendInto() draws them record by record,
// whereas BM_Import prepares its rows beforehand.
void BM_AppendRecordByRecord(benchmark::State& state) {
  auto files = makePosixFiles();
  for (auto _ : state) {
    state.PauseTiming();
    std::string tmpl = (std::filesystem::temp_directory_path() / "vokimport-XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    state.ResumeTiming();
    appendInto(*files, dir);
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendRecordByRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildIndex(benchmark::State& state) {
  Shared& s = shared();
  const char* keys[] = {kUnitKey, kEnglishKey, kGermanKey};
  // Names of their own keep the table's three index files, which other benchmarks open, from being
  // overwritten.
  const char* names[] = {"/B_UNIT.NTX", "/B_VOKTARIS.NTX", "/B_DEUTSCH.NTX"};
  const auto k = static_cast<std::size_t>(state.range(0));
  auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
  t.value()->goTop();  // records read once before, as after opening a screen
  for (auto _ : state) {
    (void)t.value()->createIndex(s.dir + names[k], keys[k]);
  }
  state.SetLabel(keys[k]);
}
BENCHMARK(BM_BuildIndex)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_OpenWithThreeIndexesAndShowFirstRecord(benchmark::State& state) {
  Shared& s = shared();
  for (auto _ : state) {
    auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
    (void)t.value()->openIndexes(specs(s.dir));
    (void)t.value()->setFilter("! deleted()");
    t.value()->goTop();
    benchmark::DoNotOptimize(t.value()->get(1));
    benchmark::DoNotOptimize(t.value()->get(2));
    // A rebuild would time the making of an index instead of the opening of a screen, so it ends
    // the benchmark with an error.
    if (t.value()->stats().indexBuilds != 0) {
      state.SkipWithError("an index was rebuilt");
    }
  }
}
BENCHMARK(BM_OpenWithThreeIndexesAndShowFirstRecord)->Unit(benchmark::kMicrosecond);

// Opening for writing or reading (with its lock), the three indexes, one
// committed change, closing: what the lock and the journal cost a screen.
void BM_OpenChangeOneWordClose(benchmark::State& state) {
  Shared& s = shared();
  TableOptions o;
  o.readOnly = state.range(0) == 0;
  uint32_t n = 0;
  for (auto _ : state) {
    auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF", o);
    (void)t.value()->openIndexes(specs(s.dir));
    if (!o.readOnly) {
      ++n;
      // Each pass takes the next record, and the remainder keeps the number within 1 to 99,999: n
      // = 1 goes to record 2, n = 99,999 to record 1.
      t.value()->goTo(1 + n % kRecords);
      // A unit the record does not have yet (record r is in unit (r-1) % 1000).
      (void)t.value()->put(3, Value(static_cast<double>((n + 500) % 1000)));
    }
    if (!t.value()->close()) {
      state.SkipWithError("close failed");
    }
  }
  state.SetLabel(o.readOnly ? "reader, no change" : "writer, one field changed");
}
BENCHMARK(BM_OpenChangeOneWordClose)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TenThousandSoftSeeks(benchmark::State& state) {
  Shared& s = shared();
  auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
  Table& x = *t.value();
  (void)x.openIndexes({IndexSpec{s.dir + "/VOKTARIS.NTX", kEnglishKey}});
  (void)x.setFilter("! deleted()");
  std::mt19937 rng(9);
  std::vector<std::string> keys;
  for (int i = 0; i < 10000; ++i) {
    // The index key is the first ten characters in capitals, so the search keys are made the same
    // way. Cutting them to between 1 and 10 characters mixes short beginnings, as typed letter by
    // letter, with full keys; a shorter word simply stays whole.
    std::string k = cp437::upper(word(rng, false)).substr(0, 1 + rng() % 10);
    keys.push_back(k);
  }
  for (auto _ : state) {
    for (const auto& k : keys) {
      benchmark::DoNotOptimize(x.seek(Value(k)));
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandSoftSeeks)->Unit(benchmark::kMillisecond);

void BM_CountOneUnitUnderTrainingFilter(benchmark::State& state) {
  Shared& s = shared();
  auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
  Table& x = *t.value();
  (void)x.openIndexes({IndexSpec{s.dir + "/UNIT.NTX", kUnitKey}});
  int unit = 0, count = 0;
  for (auto _ : state) {
    // 337 and 1000 share no factor, so all 1,000 units come up before one repeats: 337, 674, 11
    // and so on. Both bounds of the filter get the same unit.
    unit = (unit + 337) % 1000;
    (void)x.setFilter("! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde",
                      {{"nAnfang", unit}, {"nEnde", unit}});
    count = 0;
    for (x.goTop(); !x.eof(); x.skip()) {
      ++count;
    }
  }
  // The count of the last pass alone, not a sum over the passes.
  state.counters["records"] = count;
}
BENCHMARK(BM_CountOneUnitUnderTrainingFilter)->Unit(benchmark::kMicrosecond);

void BM_StepThroughAllRecords(benchmark::State& state) {
  Shared& s = shared();
  auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
  Table& x = *t.value();
  const char* names[] = {"/UNIT.NTX", "/VOKTARIS.NTX", "/DEUTSCH.NTX"};
  const char* keys[] = {kUnitKey, kEnglishKey, kGermanKey};
  const auto k = static_cast<std::size_t>(state.range(0));
  (void)x.openIndexes({IndexSpec{s.dir + names[k], keys[k]}});
  (void)x.setFilter("! deleted()");
  long n = 0;
  for (auto _ : state) {
    // Starting again at 0 leaves n as the records of one pass, which is then multiplied by the
    // number of passes for the items processed.
    n = 0;
    for (x.goTop(); !x.eof(); x.skip()) {
      ++n;
    }
  }
  // Skips the leading slash, so the label reads UNIT.NTX.
  state.SetLabel(names[k] + 1);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepThroughAllRecords)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Each pass writes the copy under the same name in the shared directory, and the destructor of
// Shared removes it with the rest.
void BM_SortedCopy(benchmark::State& state) {
  Shared& s = shared();
  auto t = Table::open(*s.files, s.dir + "/VOKTARIS.DBF");
  for (auto _ : state) {
    (void)t.value()->sortedCopyTo(s.dir + "/TEMP.DBF", {"UNIT", "NUMMER"});
  }
}
BENCHMARK(BM_SortedCopy)->Unit(benchmark::kMillisecond);

// One pass over 99,999 records through the field reader, as the learning
// side table is read: four numbers of ten decimals, two whole numbers and
// two dates per record (Arg 0 the numbers, Arg 1 the dates).
void BM_FieldReaderPass(benchmark::State& state) {
  MemoryFiles files;
  auto st = Structure::make({{"A", kNumber, 18, 10},
                             {"B", kNumber, 18, 10},
                             {"C", kNumber, 18, 10},
                             {"D", kNumber, 18, 10},
                             {"E", kNumber, 8, 0},
                             {"F", kNumber, 8, 0},
                             {"G", kDate, 8, 0},
                             {"H", kDate, 8, 0}});
  (void)Table::create(files, "T.DBF", st.value());
  auto t = Table::open(files, "T.DBF");
  Table& x = *t.value();
  std::vector<std::vector<Value>> rows;
  std::mt19937 rng(7);
  for (uint32_t i = 0; i < kRecords; ++i) {
    // Days stop at 28, so every date is valid whatever the month; the years are 2020 to 2025.
    Date d{2020 + static_cast<int>(rng() % 6), 1 + static_cast<int>(rng() % 12),
           1 + static_cast<int>(rng() % 28)};
    // Dividing by 997 and 99 gives fractions that mostly do not end early, so the ten decimals
    // hold real digits to be read: 500 / 997 is stored as 0.5015045135.
    rows.push_back({Value(rng() % 100000 / 997.0), Value(rng() % 1000 / 99.0),
                    Value(rng() % 100000 / 997.0), Value(rng() % 1000 / 99.0),
                    Value(static_cast<double>(rng() % 100)), Value(static_cast<double>(rng() % 9)),
                    Value(d), Value(d)});
  }
  (void)x.importRecords(rows);
  // The readers are made once from the structure and the field names, outside the timed loop, so
  // that a pass measures reading the fields and not finding them.
  std::vector<FieldReader> numbers, dates;
  for (const char* n : {"A", "B", "C", "D", "E", "F"}) {
    numbers.emplace_back(x.structure(), n);
  }
  for (const char* n : {"G", "H"}) {
    dates.emplace_back(x.structure(), n);
  }
  const bool readDates = state.range(0) == 1;
  for (auto _ : state) {
    double sum = 0;
    (void)forEachRecord(x, [&](uint32_t, RecordView r) {
      if (readDates) {
        for (const FieldReader& f : dates) {
          sum += f.date(r).day;
        }
      } else {
        for (const FieldReader& f : numbers) {
          sum += f.number(r);
        }
      }
      return true;
    });
    // Without a use of the sum the compiler could drop the reads that are being timed.
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel(readDates ? "two dates a record" : "six numbers a record");
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FieldReaderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
