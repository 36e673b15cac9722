// Reorganising a full vocabulary: 99,999 records in 100 units, 10,000 of
// them marked deleted, compacted with its three indexes rebuilt.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/reorganise.h"
#include "platform/headless.h"
#include "store/table.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

namespace {

using namespace vok;
namespace fs = std::filesystem;

// Builds the vocabulary once, closes it, and keeps untouched copies in master; reset() puts them
// back, so each reorganisation starts from the same files.
struct FullTable {
  FullTable() {
    char tmpl[] = "/tmp/voktaris-reorg-bench-XXXXXX";
    root = mkdtemp(tmpl);
    // The table, index and master copies are opened by bare names, and reorganiseVocabulary() is
    // given no directory, so the process itself has to stand in root.
    fs::current_path(root);
    HeadlessPlatform p;
    auto made = vocabulary::createVocabulary(
        p.files(), vocabulary::vocabularyStructure(),
        vocabulary::vocabularyOptions(p.clock(), vocabulary::Access::kWrite));
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 99999; ++i) {
      // Since 37 and 100 share no factor, units 1 to 100 are filled evenly but out of record
      // order: i = 1 gives unit 38, i = 3 gives 1 + 111 % 100 = 12.
      rows.push_back({Value(std::string("word").append(std::to_string(i))),
                      Value(std::string("Wort").append(std::to_string(i))),
                      Value(1 + (i * 37) % 100), Value(i)});
    }
    (void)made.value()->importRecords(rows);
    // Records 5, 15, ... 99995 are 10,000 in number, which leaves 89,999 undeleted.
    for (uint32_t r = 5; r <= 99999; r += 10) {
      made.value()->goTo(r);
      (void)made.value()->setDeleted(true);
    }
    (void)made.value()->close();
    fs::create_directory(root / "master");
    for (const char* f : {vocabulary::kVocabularyTable, vocabulary::kUnitIndex,
                          vocabulary::kEnglishIndex, vocabulary::kGermanIndex}) {
      fs::copy_file(root / f, root / "master" / f);
    }
  }
  ~FullTable() { fs::remove_all(root); }
  void reset() {
    for (const char* f : {vocabulary::kVocabularyTable, vocabulary::kUnitIndex,
                          vocabulary::kEnglishIndex, vocabulary::kGermanIndex}) {
      fs::copy_file(root / "master" / f, root / f, fs::copy_options::overwrite_existing);
    }
  }
  fs::path root;
};

void BM_Reorganise99999With10000Deleted(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the number
  // of iterations.
  static FullTable table;
  HeadlessPlatform p;
  long kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
    ReorganiseOutcome r = reorganiseVocabulary(p.files(), p.clock());
    if (r.kind != ReorganiseOutcome::kDone) {
      state.SkipWithError("reorganisation failed");
    }
    kept = r.kept;
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_Reorganise99999With10000Deleted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
