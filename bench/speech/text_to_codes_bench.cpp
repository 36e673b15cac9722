// Text to codes: how many English words per second V_WPACK converts.
//
// The text is a few thousand words of plain English made from a fixed list
// of common words by a seeded generator, with sentence punctuation, a few
// numbers and abbreviations, so that every path of the rules is taken. Run:
//   build/bin/speech_bench
// and read items_per_second (words per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "speech/engine.h"

namespace {

constexpr std::string_view kWords[] = {
    "the",       "house",      "water",     "little",      "school",     "question",   "nation",
    "happily",   "statements", "boxes",     "classes",     "tables",     "quick",      "night",
    "phone",     "make",       "wine",      "note",        "care",       "more",       "car",
    "waste",     "people",     "children",  "morning",     "evening",    "teacher",    "window",
    "garden",    "friend",     "family",    "mother",      "father",     "brother",    "sister",
    "weather",   "summer",     "winter",    "holiday",     "station",    "journey",    "English",
    "German",    "language",   "word",      "sentence",    "answer",     "read",       "write",
    "speak",     "listen",     "learn",     "remember",    "forget",     "understand", "country",
    "city",      "street",     "kitchen",   "bedroom",     "breakfast",  "dinner",     "apple",
    "bread",     "cheese",     "coffee",    "table",       "chair",      "door",       "book",
    "paper",     "letter",     "money",     "price",       "market",     "shop",       "bought",
    "through",   "thought",    "enough",    "although",    "beautiful",  "quietly",    "slowly",
    "carefully", "suddenly",   "and",       "but",         "because",    "when",       "where",
    "which",     "who",        "with",      "without",     "about",      "after",      "before",
    "is",        "was",        "are",       "were",        "have",       "has",        "had",
    "this",      "that",       "these",     "those",       "yes",        "no",         "don't",
    "it's",      "movement",   "agreement", "comfortable", "reasonable", "exactly",    "fashion",
};
constexpr std::string_view kExtras[] = {"U.S.A.", "e.g.", "2nd", "1990s", "50%", "3.5", "and/or"};

std::string makeText(int words) {
  uint32_t seed = 20240601;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (i > 0) {
      text += ' ';
    }
    if (next() % 40 == 0) {
      text += kExtras[next() % std::size(kExtras)];
    } else {
      text += kWords[next() % std::size(kWords)];
    }
    switch (next() % 12) {
      case 0:
        text += '.';
        break;
      case 1:
        text += ',';
        break;
      default:
        break;
    }
  }
  return text + ".";
}

constexpr int kTextWords = 5000;

void BM_WholeText(benchmark::State& state) {
  vok::HeadlessPlatform platform;
  vok::speech::SpeechEngine engine(platform.context());
  engine.V_INIT();  // packing needs no sample file
  const std::string text = makeText(kTextWords);
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.V_WPACK(text));
  }
  state.SetItemsProcessed(state.iterations() * kTextWords);
  state.SetLabel("words/s over a 5000-word text");
}
BENCHMARK(BM_WholeText)->Unit(benchmark::kMillisecond);

// Word by word, as the trainer asks: one V_WPACK call per word.
void BM_WordByWord(benchmark::State& state) {
  vok::HeadlessPlatform platform;
  vok::speech::SpeechEngine engine(platform.context());
  engine.V_INIT();
  std::vector<std::string> words;
  for (auto w : kWords) {
    words.emplace_back(w);
  }
  for (auto _ : state) {
    for (const auto& w : words) {
      benchmark::DoNotOptimize(engine.V_WPACK(w));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
  state.SetLabel("words/s, one call a word");
}
BENCHMARK(BM_WordByWord);

}  // namespace

BENCHMARK_MAIN();
