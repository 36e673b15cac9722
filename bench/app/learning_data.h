// The learning benchmarks' data: a vocabulary of numbered words over 100
// units, and a memory state for every word in each of the two directions, a
// third of them due (spread over the days before `today`), the rest due in
// the month after it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/vocabulary.h"
#include "learning/memory_states.h"
#include "learning/moment.h"
#include "platform/context.h"
#include "platform/value.h"
#include "store/table.h"

namespace vok::bench {

inline constexpr int kLearningWords = 99999;
inline constexpr int kLearningUnits = 100;

// Writes VOKTARIS.DBF with its indexes and LERNSTAN.DBF into the current
// directory of `ctx`; aborts on any failure (a benchmark without its data
// measures nothing).
inline void writeLearningData(Context& ctx, const Session& s, long today) {
  auto made = createVocabularyFromHelpFile(ctx, s);
  if (!made) {
    std::abort();
  }
  std::vector<std::vector<Value>> words;
  words.reserve(kLearningWords);
  for (int i = 1; i <= kLearningWords; ++i) {
    words.push_back({Value("word" + std::to_string(i)), Value("Wort" + std::to_string(i)),
                     Value((i * 37) % kLearningUnits), Value(static_cast<double>(i))});
  }
  if (!(*made)->importRecords(words) || !(*made)->close()) {
    std::abort();
  }
  std::vector<std::vector<Value>> states;
  states.reserve(std::size_t{2} * kLearningWords);
  for (int direction : {learning::kToEnglish, learning::kToGerman}) {
    for (int i = 1; i <= kLearningWords; ++i) {
      const int k = i + direction;
      long due = today + (k % 3 == 0 ? -(k % 20) : 1 + k % 30);
      states.push_back({Value("word" + std::to_string(i)), Value("Wort" + std::to_string(i)),
                        Value(direction), Value(2.0 + k % 50), Value(5.0),
                        Value(learning::dateOfDay(due - 5)), Value("10:00:00"),
                        Value(learning::dateOfDay(due)), Value(3), Value(1), Value(3)});
    }
  }
  if (!store::Table::create(ctx.files, learning::kMemoryTable, learning::memoryStructure())) {
    std::abort();
  }
  auto side = store::Table::open(ctx.files, learning::kMemoryTable);
  if (!side || !(*side)->importRecords(states) || !(*side)->close()) {
    std::abort();
  }
}

}  // namespace vok::bench
