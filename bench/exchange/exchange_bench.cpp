// How long an import takes where a user meets it: the file read and
// planned, the words written in one commit, the history appended to
// LERNLOG.DBF, on real files in a fresh directory each time.
//
//   exchange_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "anki_builder.h"
#include "exchange/import_plan.h"
#include "exchange/readers.h"
#include "exchange/writers.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

using namespace vok;
using namespace vok::exchange;

// The bytes are built on the first call and kept until the program ends. Callers fetch them before
// their loop starts, so the building stays out of the timings.
const std::string& ankiPackage() {
  static const std::string bytes = [] {
    testing::Collection c;
    c.decks = {{1, "Default"}, {2, "Englisch::Wortschatz"}};
    for (int k = 0; k < 20000; ++k) {
      // Even k goes to deck 1 and odd k to deck 2, which gives each deck 10,000 notes.
      c.notes.push_back(testing::Note{
          .id = 1000000 + k,
          .fields = {"word number " + std::to_string(k), "Wort Nummer " + std::to_string(k)},
          .deck = 1 + k % 2,
          .cards = 2});
    }
    // Ten answers per note, a day or more apart, over both cards.
    int64_t t = 1600000000000;
    // With the rounds outside and the notes inside, the ids rise through the whole list and none
    // repeats. A round uses up 20,000 milliseconds and then a day is added, so a note's next
    // answer comes 86,420,000 ms later, on its other card.
    for (int r = 0; r < 10; ++r) {
      for (int k = 0; k < 20000; ++k) {
        // For k = 5 and r = 3 this gives card 10000051 and ease 1 + 8 % 4 = 1.
        c.answers.push_back(
            {.id = t++, .card = (1000000 + k) * 10 + r % 2, .ease = 1 + (k + r) % 4});
      }
      t += 86400000;
    }
    return testing::packageOf(c, testing::Generation::kLatest);
  }();
  return bytes;
}

const std::string& kvtmlFile() {
  static const std::string bytes = [] {
    std::vector<ExportWord> words;
    words.reserve(10000);
    for (int k = 0; k < 10000; ++k) {
      // The last value cycles through 0 to 39, so 250 words share each one.
      words.push_back(
          {"english word " + std::to_string(k), "deutsches Wort " + std::to_string(k), k % 40});
    }
    return kvtmlOf(words, "Bench");
  }();
  return bytes;
}

// A fresh empty directory made current for one import, removed after.
class FreshDirectory {
 public:
  FreshDirectory() {
    char tmpl[] = "/tmp/vok_exchange_bench_XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    // The current directory belongs to the whole process, so two of these objects must not be in
    // use on different threads at once.
    std::filesystem::current_path(dir_);
  }
  ~FreshDirectory() {
    // Going back comes first, so that the process is not left standing in a directory that no
    // longer exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string dir_;
  std::filesystem::path old_;
};

void importWhole(benchmark::State& state, const std::string& bytes) {
  auto files = makePosixFiles();
  auto clock = makeRealClock();
  for (auto _ : state) {
    FreshDirectory here;
    // The clock starts once the directory exists and is read again before `here` is destroyed, so
    // making and removing it are not counted. This holds only for benchmarks registered with
    // UseManualTime.
    const auto start = std::chrono::steady_clock::now();
    ReadResult r = readVocabularyFile(bytes, std::nullopt, {});
    auto ex = readExisting(*files, *clock);
    ImportPlan plan = planImport(r.list, *ex);
    auto done = commitImport(*files, *clock, r.list, plan);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r.ok() || !done) {
      state.SkipWithError("the import failed");
      break;
    }
    // Each pass overwrites the counters, so the last import's counts are the ones reported.
    state.counters["words"] = static_cast<double>(plan.words.size());
    state.counters["reviews"] = static_cast<double>(plan.reviews);
    state.counters["grades"] = static_cast<double>(plan.grades);
  }
}

void BM_ReadAnkiPackage(benchmark::State& state) {
  const std::string& bytes = ankiPackage();
  for (auto _ : state) {
    ReadResult r = readVocabularyFile(bytes, std::nullopt, {});
    benchmark::DoNotOptimize(r.list.pairs.data());
  }
}
BENCHMARK(BM_ReadAnkiPackage)->Unit(benchmark::kMillisecond);

void BM_ImportAnkiPackage(benchmark::State& state) { importWhole(state, ankiPackage()); }
BENCHMARK(BM_ImportAnkiPackage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_ReadKvtml(benchmark::State& state) {
  const std::string& bytes = kvtmlFile();
  for (auto _ : state) {
    ReadResult r = readVocabularyFile(bytes, std::nullopt, {});
    benchmark::DoNotOptimize(r.list.pairs.data());
  }
}
BENCHMARK(BM_ReadKvtml)->Unit(benchmark::kMillisecond);

void BM_ImportKvtml(benchmark::State& state) { importWhole(state, kvtmlFile()); }

// Every entry with a Leitner box of 0 to 7 in one direction: some 35,000
// right answers for the review log and their replay.
const std::string& gradedKvtmlFile() {
  static const std::string bytes = [] {
    std::string out = kvtmlFile();
    std::size_t at = 0;
    int k = 0;
    // This must match the writer's output to the space. If it did not, nothing would be found and
    // the file would stay without grades. It ends inside translation 1, so only that side gets a
    // grade.
    const std::string mark = "</text>\n      </translation>\n      <translation id=\"1\">";
    while ((at = out.find(mark, at)) != std::string::npos) {
      at += mark.size();
      std::size_t end = out.find("</translation>", at);
      // The boxes cycle through 0 to 7. Over 10,000 entries each occurs 1,250 times, and 28 *
      // 1,250 makes the 35,000 answers. The insertion lies at or behind `at`, so the next search
      // cannot meet the same mark again.
      out.insert(end,
                 "<grade><currentgrade>" + std::to_string(k++ % 8) +
                     "</currentgrade><count>3</count><date>2024-01-01T10:00:00</date></grade>");
    }
    return out;
  }();
  return bytes;
}

void BM_ImportGradedKvtml(benchmark::State& state) { importWhole(state, gradedKvtmlFile()); }
BENCHMARK(BM_ImportGradedKvtml)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ImportKvtml)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
