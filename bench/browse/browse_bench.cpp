// Speed of the browse engine over a vocabulary-sized table in the headless
// platform: opening the grid until its first complete picture, paging down
// through the whole table, and storing a field with the grid redrawn after
// it (with and without the commit to disk). Prints Google Benchmark figures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "browse/tbrows.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "store/table.h"

using namespace vok;

namespace {

// A table of `records` vocabulary records ordered by UNIT*100000+NUMMER, in
// a directory of its own that lives as long as the program.
struct Vocabulary {
  // `allIndexes`: the entry screen's three indexes, UNIT.NTX controlling.
  explicit Vocabulary(int records, bool allIndexes = false) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vokbench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    auto st = store::Structure::make({{"VOKTARIS", store::kText, 40, 0},
                                      {"DEUTSCH", store::kText, 40, 0},
                                      {"UNIT", store::kNumber, 4, 0},
                                      {"NUMMER", store::kNumber, 5, 0}});
    (void)store::Table::create(files, dir + "/VOKTARIS.DBF", st.value());
    table = std::move(store::Table::open(files, dir + "/VOKTARIS.DBF").value());
    for (int i = 0; i < records; ++i) {
      (void)table->appendBlank();
      (void)table->put(1, Value("word " + std::to_string(i)));
      (void)table->put(2, Value("Wort " + std::to_string(i)));
      (void)table->put(3, Value(i / 100 + 1));
      (void)table->put(4, Value(i % 100 + 1));
    }
    (void)table->createIndex(dir + "/UNIT.NTX", "UNIT*100000+NUMMER");
    if (allIndexes) {
      (void)table->createIndex(dir + "/VOKTARIS.NTX", "upper(substr(VOKTARIS,1,10))");
      (void)table->createIndex(dir + "/DEUTSCH.NTX", "upper(substr(DEUTSCH,1,10))");
      (void)table->openIndexes(
          {{dir + "/UNIT.NTX"}, {dir + "/VOKTARIS.NTX"}, {dir + "/DEUTSCH.NTX"}});
    }
    (void)table->flush();
  }
  ~Vocabulary() {
    table.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<Files> filesOwner = makePosixFiles();
  Files& files = *filesOwner;
  std::unique_ptr<store::Table> table;
};

Vocabulary& vocabulary(int records) {
  static std::map<int, std::unique_ptr<Vocabulary>> made;
  auto& v = made[records];
  if (!v) {
    v = std::make_unique<Vocabulary>(records);
  }
  return *v;
}

// The entry screen's layout: three columns in rows 1 to 21, hints on 23,
// key help on 24.
Value definition() {
  return Value(List{List{"UNIT", "VOKTARIS", "DEUTSCH"},
                    List{0, std::string(30, ' '), std::string(30, ' ')},
                    List{"Unit", "Englisch", "Deutsch"}, List{}, List{}, List{"9999", "@K", "@K"},
                    List{"T", "T", "T"}, List{"Unit", "Englisch", "Deutsch"}});
}

BrowseArgs arguments() {
  BrowseArgs a;
  a.top = 1;
  a.bottom = 21;
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.options = "TFTTTFFFTF";
  return a;
}

// H_TBROWS until its first complete grid; F3 ends it at the first key.
void BM_OpenToFirstGrid(benchmark::State& state) {
  Vocabulary& v = vocabulary(static_cast<int>(state.range(0)));
  HeadlessPlatform p;
  for (auto _ : state) {
    v.table->goTop();
    Value def = definition();
    p.keys().type(key::kF3);
    benchmark::DoNotOptimize(H_TBROWS(p.context(), v.table.get(), def, arguments()));
  }
}
BENCHMARK(BM_OpenToFirstGrid)->Arg(1000)->Arg(99999)->Unit(benchmark::kMicrosecond);

// PgDn from the first record to the last, one pass of the key loop a page;
// the figure per pass is the "pass" counter.
void BM_PageDownThroughTheTable(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  Vocabulary& v = vocabulary(records);
  HeadlessPlatform p;
  const int pages = records / 17 + 1;  // 17 data rows under the headings
  for (auto _ : state) {
    v.table->goTop();
    Value def = definition();
    for (int i = 0; i < pages; ++i) {
      p.keys().type(key::kPgDn);
    }
    p.keys().type(key::kF3);
    benchmark::DoNotOptimize(H_TBROWS(p.context(), v.table.get(), def, arguments()));
  }
  state.counters["pass"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageDownThroughTheTable)->Arg(1000)->Arg(99999)->Unit(benchmark::kMillisecond);

Vocabulary& entryVocabulary() {
  static Vocabulary v(99999, true);
  return v;
}

constexpr int kEditsPerCall = 200;

// One call of H_TBROWS in which `kEditsPerCall` values are typed and stored:
// in the English column (only its row is redrawn) or in the unit column
// (the record moves in the index order and the whole grid is redrawn). With
// `commit`, option 9 writes every stored value to disk before the next key.
void storeFields(benchmark::State& state, bool unitColumn, bool commit) {
  Vocabulary& v = entryVocabulary();
  HeadlessPlatform p;
  BrowseArgs a = arguments();
  a.options = commit ? "TFTTTFFFTF" : "TFTTTFFFFF";
  for (auto _ : state) {
    v.table->goTop();
    v.table->skip(5000);
    Value def = definition();
    if (!unitColumn) {
      p.keys().type(key::kRight);
    }
    for (int i = 0; i < kEditsPerCall; ++i) {
      if (unitColumn) {
        // Between units 5 and 7: the record moves and the cursor stays.
        p.keys().type({i % 2 == 0 ? '7' : '5', key::kReturn});
      } else {
        p.keys().type({'a' + i % 26, key::kReturn, key::kLeft});
      }
    }
    p.keys().type(key::kF3);
    benchmark::DoNotOptimize(H_TBROWS(p.context(), v.table.get(), def, a));
  }
  (void)v.table->flush();
  state.counters["edit"] = benchmark::Counter(
      kEditsPerCall, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StoreAWordAndRedrawItsRow(benchmark::State& state) { storeFields(state, false, false); }
BENCHMARK(BM_StoreAWordAndRedrawItsRow)->Unit(benchmark::kMillisecond);

void BM_StoreAUnitAndRedrawTheGrid(benchmark::State& state) { storeFields(state, true, false); }
BENCHMARK(BM_StoreAUnitAndRedrawTheGrid)->Unit(benchmark::kMillisecond);

void BM_StoreAWordAndCommitIt(benchmark::State& state) { storeFields(state, false, true); }
BENCHMARK(BM_StoreAWordAndCommitIt)->Unit(benchmark::kMillisecond)->Iterations(3);

// The new-entry mode of the entry screen on a full-sized table: no record is
// visible under its filter at first; one record is typed in and stored.
void BM_NewEntryOnALargeTable(benchmark::State& state) {
  Vocabulary& v = entryVocabulary();
  HeadlessPlatform p;
  BrowseArgs a = arguments();
  a.options = "TFTTTFFFFF";
  for (auto _ : state) {
    (void)v.table->setFilter("! deleted() .AND. recno() > nRecord",
                             {{"nRecord", Value(static_cast<double>(v.table->recordCount()))}});
    v.table->goBottom();
    Value def = definition();
    p.keys().type({'3', key::kReturn, 'a', key::kReturn, 'b', key::kReturn, key::kF3});
    benchmark::DoNotOptimize(H_TBROWS(p.context(), v.table.get(), def, a));
    state.PauseTiming();
    (void)v.table->setDeleted(true);  // the next visit starts empty again
    v.table->clearFilter();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewEntryOnALargeTable)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
