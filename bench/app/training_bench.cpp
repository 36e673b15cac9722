// The training on a table of 99,999 words, headless, without speech: from
// the unit choice to the first question on the screen, and from one answer
// to the next question in each question order. Times are taken with the
// steady clock at the moments the screen waits for the answer (the keys
// come from the script, the waits cost no virtual time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "app/session.h"
#include "app/training.h"
#include "app/vocabulary.h"
#include "bench_installation.h"
#include "helpfile/sections.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "store/table.h"

namespace {

using namespace vok;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 99999;
constexpr int kUnits = 100;

// An installation in a temporary directory with a vocabulary of kWords
// words in kUnits units (UNIT.NTX built once), made on first use. Entered
// unit by unit, the index order follows the file; mixed, every step of the
// index order lands somewhere else in the file.
struct Installation : bench::BenchInstallation {
  explicit Installation(bool mixed) : BenchInstallation("training-bench") {
    HeadlessPlatform p;
    Session s = settings(p);
    Value rows(List{Value(List{}), Value(List{}), Value(List{}), Value(List{})});
    H_TEXTAR(p.context(), s.NHANDLE, "DBSTRUKTUR", rows, ";", true);
    auto structure = store::Structure::fromValues(rows.list());
    if (!structure ||
        !store::Table::create(p.context().files, vocabulary::kVocabularyTable, *structure)) {
      std::abort();
    }
    auto opened = store::Table::open(p.context().files, vocabulary::kVocabularyTable);
    if (!opened) {
      std::abort();
    }
    store::Table& t = **opened;
    for (int i = 1; i <= kWords; ++i) {
      (void)t.appendBlank();
      (void)t.put("VOKTARIS", Value("word" + std::to_string(i)));
      (void)t.put("DEUTSCH", Value("Wort" + std::to_string(i)));
      int unit = mixed ? (i * 37) % kUnits : (i - 1) * kUnits / kWords;
      (void)t.put("UNIT", Value(unit));
      (void)t.put("NUMMER", Value(static_cast<double>(i)));
    }
    (void)t.flush();
    opened.value().reset();
    // Builds UNIT.NTX, so that every run below finds it.
    openForTraining(p.context(), s).reset();
  }
};

Installation& installation(bool mixed) {
  static Installation unitByUnit(false);
  static Installation mixedUnits(true);
  Installation& i = mixed ? mixedUnits : unitByUnit;
  i.use();
  return i;
}

// One run over the units; `answers` answers, then Esc. Returns the times
// at which the screen waited for each answer, and the time of the call.
std::vector<Clock::time_point> run(bool mixed, int order, int first, int last, int answers,
                                   Clock::time_point& start) {
  HeadlessPlatform p;
  Session s = installation(mixed).settings(p);
  s.settings.NMODUS = order;
  std::vector<Clock::time_point> asked;
  asked.reserve(static_cast<std::size_t>(answers) + 1);
  for (int i = 0; i <= answers; ++i) {
    p.keys().at([&asked] { asked.push_back(Clock::now()); });
    if (i < answers) {
      p.keys().type({'x', key::kReturn, ' '});
    }
  }
  p.keys().type(key::kEsc);
  start = Clock::now();
  SELEKTION(p.context(), s, first, last);
  return asked;
}

// Arguments: the last unit of the range from 0 (9999: all words), and
// whether the units are mixed through the file.
void BM_UnitChoiceToFirstQuestion(benchmark::State& state) {
  int last = static_cast<int>(state.range(0));
  bool mixed = state.range(1) != 0;
  installation(mixed);
  for (auto _ : state) {
    Clock::time_point start;
    auto asked = run(mixed, 1, 0, last, 0, start);
    state.SetIterationTime(std::chrono::duration<double>(asked.at(0) - start).count());
  }
  state.SetLabel(std::string(last == 9999 ? "all 99,999 words" : "one unit of 1,000 words") +
                 (mixed ? ", units mixed" : ", entered unit by unit"));
}
BENCHMARK(BM_UnitChoiceToFirstQuestion)
    ->Args({9999, 0})
    ->Args({9999, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The mean time from one answer's entry to the next, over 500 answers on
// all 99,999 words, units mixed; the argument is the question order. The iterations are
// fixed: each one is a whole run, far longer than the time it reports.
void BM_AnswerToNextQuestion(benchmark::State& state) {
  installation(true);
  constexpr int kAnswers = 500;
  int order = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Clock::time_point start;
    auto asked = run(true, order, 0, 9999, kAnswers, start);
    double total = std::chrono::duration<double>(asked.back() - asked.front()).count();
    state.SetIterationTime(total / kAnswers);
  }
  state.SetLabel(order == 1   ? "random, every word once"
                 : order == 2 ? "random with repetitions"
                              : "unit and number order");
}
BENCHMARK(BM_AnswerToNextQuestion)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
