// The main pronunciation dictionary WOERTER.DBF at work: what opening it
// adds to the speech start, and how many words a second it answers.
//
//   build/bin/speech_dictionary_bench
//
// StartWithoutDictionaries and StartWithDictionary time V_INIT (the samples
// are loaded by both; the difference is the dictionary's opening).
// LookUp* convert single words with V_WPACK: items_per_second is words a
// second, found in the dictionary (Hit), or searched for in vain and made by
// the rules (Miss).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "speech/dictionary_files.h"
#include "speech/engine.h"
#include "speech/store_dictionary.h"
#include "store/workspace.h"

namespace {

const std::string kDictionary = std::string(VOK_BIN_DIR) + "/" + vok::speech::kMainDictionaryFile;

// Common words, all in the dictionary; and made-up ones that are not.
const std::vector<std::string> kHits = {
    "house",  "water",   "school",  "book",   "girl",     "mother", "friend",  "table",
    "chair",  "window",  "morning", "money",  "country",  "garden", "flower",  "teacher",
    "doctor", "brother", "sister",  "paper",  "letter",   "music",  "happily", "statements",
    "boxes",  "thought", "through", "enough", "language", "quietly"};
const std::vector<std::string> kMisses = {"blorf",  "zyxt",  "quarbing", "flimbly",
                                          "snorgs", "plimt", "vrask",    "glunt"};

// A temporary directory holding a sample file, the current directory of the
// engine while the benchmark runs.
class Bench {
 public:
  Bench() {
    char tmpl[] = "/tmp/dictionary-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::ofstream(dir_ + "/" + vok::speech::kSampleFileName, std::ios::binary)
        << std::string(std::size_t{36} * 575, '\x55');
    platform_.context().files.changeDirectory(dir_);
  }
  ~Bench() { std::filesystem::remove_all(dir_); }
  vok::Context& context() { return platform_.context(); }

 private:
  std::string dir_;
  vok::HeadlessPlatform platform_;
};

void StartWithoutDictionaries(benchmark::State& state) {
  Bench b;
  vok::store::Workspace ws(b.context().files);
  vok::speech::StoreDictionaryTables tables(ws);
  vok::speech::SpeechEngine engine(b.context(), &tables);
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.V_INIT());
  }
}
BENCHMARK(StartWithoutDictionaries)->Unit(benchmark::kMicrosecond);

void StartWithDictionary(benchmark::State& state) {
  Bench b;
  if (!std::filesystem::exists(kDictionary)) {
    state.SkipWithError("WOERTER.DBF was not built");
    return;
  }
  vok::store::Workspace ws(b.context().files);
  vok::speech::StoreDictionaryTables tables(ws);
  vok::speech::SpeechEngine engine(b.context(), &tables);
  for (auto _ : state) {
    if (engine.V_INIT(kDictionary, "EIGENE.DBF") != vok::speech::kInitOk) {
      state.SkipWithError("the dictionary did not open");
      return;
    }
  }
}
BENCHMARK(StartWithDictionary)->Unit(benchmark::kMicrosecond);

void lookUp(benchmark::State& state, const std::vector<std::string>& words) {
  Bench b;
  if (!std::filesystem::exists(kDictionary)) {
    state.SkipWithError("WOERTER.DBF was not built");
    return;
  }
  vok::store::Workspace ws(b.context().files);
  vok::speech::StoreDictionaryTables tables(ws);
  vok::speech::SpeechEngine engine(b.context(), &tables);
  if (engine.V_INIT(kDictionary) != vok::speech::kInitOk) {
    state.SkipWithError("the dictionary did not open");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.V_WPACK(words[i]));
    i = (i + 1) % words.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void LookUpHit(benchmark::State& state) { lookUp(state, kHits); }
BENCHMARK(LookUpHit);

void LookUpMiss(benchmark::State& state) { lookUp(state, kMisses); }
BENCHMARK(LookUpMiss);

}  // namespace

BENCHMARK_MAIN();
