// The progress figures of the screen LERNSTAND and of `voktaris-db stats`:
// one row per unit (words, due today, due in the next 7 days, mean chance
// of recall, the figure of the last run that covered the unit) and a bar
// chart of the figures of the last runs, as code page 437 text. Each
// direction of a pair has its state: the due counts and the mean count
// questions (a pair due both ways counts twice), the words count pairs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "learning/memory_states.h"
#include "learning/run_records.h"
#include "store/table.h"

namespace vok::learning {

struct UnitProgress {
  int unit = 0;
  long words = 0;
  long dueToday = 0;  // due today or earlier
  long dueWeek = 0;   // due in the next 7 days, after today
  long known = 0;     // words with a state
  double sumR = 0;    // their chances of recall, summed
  std::optional<long> lastFigure;

  // Mean chance of recall in whole percent; none without a known word.
  std::optional<long> meanPercent() const;
};

struct WordOfUnit {
  int unit;
  const WordState* state;                // German to English; nullptr: never asked
  const WordState* other = nullptr;      // English to German
  const WordState* dictation = nullptr;  // the English word heard
};

// Rows by ascending unit; the runs in file order.
std::vector<UnitProgress> unitProgress(const std::vector<WordOfUnit>& words,
                                       const std::vector<RunRecord>& runs, const Moment& now);

// The rows of a vocabulary table: every record not marked deleted, by its
// UNIT, matched to its state in one pass (states may be nullptr: none).
std::vector<UnitProgress> progressOfTable(const store::Table& vocabulary,
                                          const MemoryStates* states,
                                          const std::vector<RunRecord>& runs, const Moment& now);

// The heading and the text of one row, 78 characters (code page 437).
std::string progressHeading();
std::string progressLine(const UnitProgress& row);

// The figures of the last `most` runs whose units overlap first..last,
// oldest first.
std::vector<long> chartFigures(const std::vector<RunRecord>& runs, int first, int last,
                               std::size_t most = 30);

// The chart: kChartRows rows of text, a scale on the left ("100", "0",
// "-100"), the zero line marked, one bar of two columns per figure.
inline constexpr int kChartRows = 9;
std::vector<std::string> chartRows(const std::vector<long>& figures);

}  // namespace vok::learning
