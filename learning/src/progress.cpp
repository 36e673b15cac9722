/*
 * Computes learning progress by unit and renders it as table lines and a bar chart in CP437
 * characters. Both ways in, a list of words or a whole vocabulary table, fold memory states into a
 * map keyed by unit through count, and rowsOf then adds each unit's run figure. The table path
 * fills one map per block and merges them before rowsOf. The chart is separate: chartFigures picks
 * the runs and chartRows draws them.
 */
#include "learning/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/cp437.h"
#include "store/field_reader.h"
#include "vocabulary/word.h"

namespace vok::learning {
using namespace vok::literals;

namespace {

constexpr char kFull = '\xDB';   // █
constexpr char kLower = '\xDC';  // ▄
constexpr char kUpper = '\xDF';  // ▀
constexpr char kShade = '\xB1';  // ▒
constexpr char kLight = '\xB0';  // ░
constexpr char kLine = '\xC4';   // ─
constexpr int kScaleWidth = 5;
constexpr int kHalfRows = 8;  // half cells on each side of the zero line

// Only lengthens: text already wider than the width is returned whole. The width counts bytes.
std::string padRight(std::string s, std::size_t width) {
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

std::string number(long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*ld", width, n);
  return buf;
}

}  // namespace

// The mean is taken over states, not words, because known grows once per direction that has a
// state. With sumR 1.5 and known 2 the result is 75. Without any state there is no mean, which
// also avoids dividing by zero; progressLine prints a dash for it.
std::optional<long> UnitProgress::meanPercent() const {
  if (known == 0) {
    return std::nullopt;
  }
  return std::lround(sumR / static_cast<double>(known) * 100.0);
}

namespace {

// One word's part of its unit's row.
void count(UnitProgress& row, const WordOfUnit& w, const Moment& now) {
  row.unit = w.unit;
  ++row.words;
  // A word adds one to words but up to three to known and to the due counts, one for each state
  // present.
  for (const WordState* state : {w.state, w.other, w.dictation}) {
    if (state == nullptr) {
      continue;
    }
    ++row.known;
    // A state dated after now counts as zero days old instead of giving a negative age.
    row.sumR +=
        fsrs::retrievability(std::max(0.0, daysBetween(state->last, now)), state->memory.stability);
    // Overdue states count as today's. The week covers the seven days after today, so no state is
    // in both counts.
    if (state->due <= now.day) {
      ++row.dueToday;
    } else if (state->due <= now.day + 7) {
      ++row.dueWeek;
    }
  }
}

// The rows by ascending unit, each with the figure of the last run that
// covered it.
std::vector<UnitProgress> rowsOf(const std::map<int, UnitProgress>& byUnit,
                                 const std::vector<RunRecord>& runs) {
  std::vector<UnitProgress> rows;
  rows.reserve(byUnit.size());
  for (const auto& [unit, counted] : byUnit) {
    UnitProgress row = counted;
    // Searched from the back, so the latest entry in the list wins when several runs cover the
    // unit.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (it->first <= unit && unit <= it->last) {
        row.lastFigure = it->figure;
        break;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::vector<UnitProgress> unitProgress(const std::vector<WordOfUnit>& words,
                                       const std::vector<RunRecord>& runs, const Moment& now) {
  std::map<int, UnitProgress> byUnit;
  for (const WordOfUnit& w : words) {
    count(byUnit[w.unit], w, now);
  }
  return rowsOf(byUnit, runs);
}

std::vector<UnitProgress> progressOfTable(const store::Table& vocabulary,
                                          const MemoryStates* states,
                                          const std::vector<RunRecord>& runs, const Moment& now) {
  const vocabulary::WordReader word(vocabulary);
  // The words are counted in blocks on several threads, each looking up
  // its words' states (all at once: the lookups' reads then overlap) and
  // counting into rows of its own; the blocks' rows are then added up in
  // file order.
  std::vector<std::map<int, UnitProgress>> parts(store::blockCount(vocabulary));
  (void)store::forEachBlock(vocabulary, [&](const store::RecordBlock& b) {
    std::vector<int> units;
    PairTexts pairs;
    units.reserve(b.size());
    pairs.reserve(b.size());
    for (uint32_t k = 0; k < b.size(); ++k) {
      const store::RecordView rec = b[k];
      // Deleted records are left out of units and pairs alike, so index i means the same word in
      // both and in the three state lists below.
      if (!rec.deleted()) {
        units.push_back(static_cast<int>(word.unit(rec)));
        pairs.add(word.english(rec).bytes(), word.german(rec).bytes());
      }
    }
    auto statesOf = [&](Direction d) {
      // Without states for a direction the list is filled with null pointers to the same length,
      // so the loop below can index it without a check.
      return states != nullptr && states->holds(d)
                 ? states->findAll(pairs, d)
                 : std::vector<const WordState*>(pairs.size(), nullptr);
    };
    const std::vector<const WordState*> toEnglish = statesOf(kToEnglish);
    const std::vector<const WordState*> toGerman = statesOf(kToGerman);
    const std::vector<const WordState*> dictation = statesOf(kDictation);
    std::map<int, UnitProgress> byUnit;
    for (std::size_t i = 0; i < units.size(); ++i) {
      count(byUnit[units[i]], {units[i], toEnglish[i], toGerman[i], dictation[i]}, now);
    }
    // Each block writes only its own slot of a vector sized beforehand, so the threads need no
    // lock.
    parts[b.index()] = std::move(byUnit);
  });
  std::map<int, UnitProgress> byUnit;
  for (const std::map<int, UnitProgress>& part : parts) {
    for (const auto& [unit, p] : part) {
      UnitProgress& row = byUnit[unit];
      row.unit = unit;
      row.words += p.words;
      row.dueToday += p.dueToday;
      row.dueWeek += p.dueWeek;
      row.known += p.known;
      row.sumR += p.sumR;
    }
  }
  return rowsOf(byUnit, runs);
}

std::string progressHeading() {
  return padRight(
      std::string(" Einheit  Vokabeln  heute fällig  in 7 Tagen  behalten  letzter Lauf"_cp), 78);
}

std::string progressLine(const UnitProgress& row) {
  // The widths repeat those of the heading's titles, with two blanks between columns; the mean's 6
  // digits and " %" fill the 8 of "behalten".
  std::string line = " ";
  for (auto [n, width] :
       {std::pair{long{row.unit}, 7}, {row.words, 8}, {row.dueToday, 12}, {row.dueWeek, 10}}) {
    line.append(number(n, width)).append("  ");
  }
  std::optional<long> mean = row.meanPercent();
  line.append(mean ? number(*mean, 6) : std::string("     -")).append(mean ? " %" : "  ");
  line.append("  ").append(row.lastFigure ? number(*row.lastFigure, 12) : "           -");
  return padRight(line, 78);
}

// Here a run only has to overlap first to last. The newest runs are collected from the back until
// there are most of them, then reversed so that the chart reads from old to new.
std::vector<long> chartFigures(const std::vector<RunRecord>& runs, int first, int last,
                               std::size_t most) {
  std::vector<long> figures;
  for (auto it = runs.rbegin(); it != runs.rend() && figures.size() < most; ++it) {
    if (it->first <= last && first <= it->last) {
      figures.push_back(std::clamp(it->figure, -100L, 100L));
    }
  }
  std::reverse(figures.begin(), figures.end());
  return figures;
}

std::vector<std::string> chartRows(const std::vector<long>& figures) {
  constexpr int zero = kChartRows / 2;
  std::vector<std::string> rows(kChartRows, std::string(kScaleWidth, ' '));
  rows[0] = " 100 ";
  rows[zero] = "   0 ";
  rows[kChartRows - 1] = "-100 ";
  for (long f : figures) {
    // A figure of 40 gives 3.2, rounded to 3 half cells: a full cell next to the zero line and a
    // half one beyond it. Figures from 1 to 6 round to none and show only as the shaded cell on
    // the zero line.
    long halves = std::lround(static_cast<double>(std::labs(f)) * kHalfRows / 100.0);
    for (int row = 0; row < kChartRows; ++row) {
      char c = ' ';
      if (row == zero) {
        c = f == 0 ? kLight : kShade;
      } else {
        long k = row < zero ? zero - row : row - zero;  // 1 next to the zero line
        bool side = row < zero ? f > 0 : f < 0;
        if (side && halves >= 2 * k) {
          c = kFull;
        } else if (side && halves == 2 * k - 1) {
          // The half block fills the side of the cell facing the zero line, so the bar has no gap.
          c = row < zero ? kLower : kUpper;
        }
      }
      rows[static_cast<std::size_t>(row)] += std::string(2, c);
    }
  }
  // Room for thirty bars of two characters; more figures make the rows longer, as padRight does
  // not cut.
  std::size_t width = kScaleWidth + 2 * 30;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = padRight(rows[row], width);
    if (static_cast<int>(row) == zero) {
      // Bars have already put a shade character on this row, so only the unused part becomes a
      // line. The scale label keeps its blanks.
      std::replace(rows[row].begin() + kScaleWidth, rows[row].end(), ' ', kLine);
    }
  }
  return rows;
}

}  // namespace vok::learning
