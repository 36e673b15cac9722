// Learning over time on 99,999 words with a memory state for each in both
// directions, headless, without speech: from the unit choice to the first
// question of order 4 (due words first), storing one answer's state,
// appending one record to the review log, and the progress screen LERNSTAND
// from its call to its first paint. Times are taken with the
// steady clock at the moments the screen waits for a key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "app/progress.h"
#include "app/session.h"
#include "app/training.h"
#include "app/vocabulary.h"
#include "bench_installation.h"
#include "helpfile/sections.h"
#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "learning_data.h"
#include "platform/files_wrapper.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "store/table.h"

namespace {

using namespace vok;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWords = bench::kLearningWords;
constexpr long kToday = 20809;  // 22.12.2026, the headless clock's date

struct Installation : bench::BenchInstallation {
  Installation() : BenchInstallation("learning-bench") {
    HeadlessPlatform p;
    Session s = settings(p);
    bench::writeLearningData(p.context(), s, kToday);
  }
};

Installation& installation() {
  static Installation i;
  i.use();
  return i;
}

void BM_OrderFourUnitChoiceToFirstQuestion(benchmark::State& state) {
  Installation& inst = installation();
  for (auto _ : state) {
    HeadlessPlatform p;
    Session s = inst.settings(p);
    s.settings.NMODUS = 4;
    Clock::time_point asked;
    p.keys().at([&asked] { asked = Clock::now(); });
    p.keys().type(key::kEsc);
    p.keys().type(' ');
    Clock::time_point start = Clock::now();
    SELEKTION(p.context(), s, 0, 9999);
    state.SetIterationTime(std::chrono::duration<double>(asked - start).count());
  }
  state.SetLabel("99,999 words, 2 x 99,999 states, a third due");
}
BENCHMARK(BM_OrderFourUnitChoiceToFirstQuestion)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// LERNSTAN.DBF read into memory for one direction, as a run opens it, and
// for both, as the progress screen does.
void BM_OpenMemoryStates(benchmark::State& state) {
  installation();
  std::unique_ptr<Files> files = makePosixFiles();
  store::TableOptions reading;
  reading.readOnly = true;
  for (auto _ : state) {
    auto states = state.range(0) != 0
                      ? learning::MemoryStates::open(*files, reading, "", learning::kToEnglish)
                      : learning::MemoryStates::open(*files, reading);
    if (!states) {
      std::abort();
    }
    benchmark::DoNotOptimize(states->size());
  }
  state.SetLabel(state.range(0) != 0 ? "one direction" : "both directions");
}
BENCHMARK(BM_OpenMemoryStates)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

// The states of all 99,999 pairs looked up at once, as order 4 does.
void BM_FindAllStates(benchmark::State& state) {
  installation();
  std::unique_ptr<Files> files = makePosixFiles();
  store::TableOptions reading;
  reading.readOnly = true;
  auto states = learning::MemoryStates::open(*files, reading, "", learning::kToEnglish);
  if (!states) {
    std::abort();
  }
  learning::PairTexts pairs;
  for (int i = 1; i <= kWords; ++i) {
    pairs.add("word" + std::to_string(i), "Wort" + std::to_string(i));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(states->findAll(pairs, learning::kToEnglish));
  }
}
BENCHMARK(BM_FindAllStates)->Iterations(20)->Unit(benchmark::kMillisecond);

// Posix files whose syncs return at once: what is left of a commit
// without the disk flush.
class NoSyncFile : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  bool sync() override { return true; }
};
class NoSyncFiles : public FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return wrap(FilesWrapper::open(path, mode));
  }
  std::unique_ptr<File> create(const std::string& path) override {
    return wrap(FilesWrapper::create(path));
  }
  bool syncDirectory(const std::string&) override { return true; }

 private:
  static std::unique_ptr<File> wrap(std::unique_ptr<File> f) {
    return f ? std::make_unique<NoSyncFile>(std::move(f)) : nullptr;
  }
};

// One answer's state: the lookup, the scheduler, the record's fields and
// the table's commit (journal, writes), with the syncs (argument 0) or
// without them (argument 1: everything but the disk flush).
void BM_StoreOneAnswer(benchmark::State& state) {
  bool noSync = state.range(0) != 0;
  installation();
  NoSyncFiles quick(makePosixFiles());
  std::unique_ptr<Files> posix = makePosixFiles();
  Files& files = noSync ? static_cast<Files&>(quick) : *posix;
  auto states = learning::MemoryStates::open(files, {});
  if (!states) {
    std::abort();
  }
  static long rounds = 0;
  const long round = ++rounds;
  int i = 0;
  for (auto _ : state) {
    i = i % kWords + 1;
    std::string english = "word" + std::to_string(i);
    std::string german = "Wort" + std::to_string(i);
    // Days after every stored review, another day each benchmark run: each
    // answer is a long-term review.
    const long day = kToday + 100 + round;
    if (!states->record(english, german, learning::kToEnglish, fsrs::kRight, {day, 36000})) {
      std::abort();
    }
  }
  (void)states->close();
  state.SetLabel(noSync ? "without the disk flush" : "committed to disk with its syncs");
}
BENCHMARK(BM_StoreOneAnswer)->Arg(0)->Arg(1)->Iterations(500)->Unit(benchmark::kMicrosecond);

// One record appended to LERNLOG.DBF kept open, as a run does: the commit
// with its syncs (argument 0) or without them (argument 1), on a log of
// 100,000 answers (second argument 1) or a new one.
void BM_AppendOneReview(benchmark::State& state) {
  bool noSync = state.range(0) != 0;
  installation();
  NoSyncFiles quick(makePosixFiles());
  std::unique_ptr<Files> posix = makePosixFiles();
  Files& files = noSync ? static_cast<Files&>(quick) : *posix;
  (void)files.remove(learning::kReviewLog);
  if (state.range(1) != 0) {
    std::vector<learning::ReviewRecord> many(100000);
    for (std::size_t i = 0; i < many.size(); ++i) {
      many[i].english = "word" + std::to_string(i % kWords + 1);
      many[i].german = "Wort" + std::to_string(i % kWords + 1);
      many[i].when = {kToday - 100 + static_cast<long>(i / 1000), 36000};
    }
    if (!learning::appendReviews(quick, "", {}, many)) {
      std::abort();
    }
  }
  auto log = learning::ReviewLog::open(files, "", {});
  if (!log) {
    std::abort();
  }
  learning::ReviewRecord r;
  r.german = "Wort1";
  r.when = {kToday, 36000};
  r.answerMs = 1800;
  int i = 0;
  for (auto _ : state) {
    r.english = "word" + std::to_string(++i);
    if (!log->append(r)) {
      std::abort();
    }
  }
  (void)log->close();
  state.SetLabel(
      std::string(noSync ? "without the disk flush" : "committed to disk with its syncs") +
      (state.range(1) != 0 ? ", 100,000 answers logged" : ", a new log"));
}
BENCHMARK(BM_AppendOneReview)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

void BM_ProgressScreen(benchmark::State& state) {
  Installation& inst = installation();
  for (auto _ : state) {
    HeadlessPlatform p;
    Session s = inst.settings(p);
    Clock::time_point shown;
    p.keys().at([&shown] { shown = Clock::now(); });
    p.keys().type(key::kEsc);
    Clock::time_point start = Clock::now();
    LERNSTAND(p.context(), s);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
  state.SetLabel("99,999 words, 2 x 99,999 states, 100 units");
}
BENCHMARK(BM_ProgressScreen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
