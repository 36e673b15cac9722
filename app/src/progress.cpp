/*
 * Shows learning progress by unit as a scrolling table, with a chart of past runs below it.
 * LERNSTAND opens the vocabulary, the memory states and the run records for reading, turns them
 * into rows before the first key is awaited, and then loops: paint the screen, wait for a key,
 * move `top`. Scrolling works on figures already gathered, while paint derives the chart anew for
 * the units in view. Learning files that are missing or unreadable do not stop the screen; only
 * the vocabulary is indispensable.
 */
#include "app/progress.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/memory_state.h"
#include "app/optimize_weights.h"
#include "app/vocabulary_dialogs.h"
#include "learning/progress.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "store/dated_options.h"
#include "toolkit/prompts.h"
#include "vocabulary/opening.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kHeadingRow = 3;
constexpr int kFirstRow = 4;
constexpr int kRowsShown = 8;
constexpr int kChartTitleRow = 13;
constexpr int kChartTop = 14;
constexpr int kChartLeft = 7;
constexpr std::size_t kChartRuns = 30;

std::string dateText(long day) {
  Date d = learning::dateOfDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

// Draws everything inside the frame again for the position `top`. REQUIRES: `top` is below
// rows.size(), or `rows` is empty; LERNSTAND's key handling keeps to this through `lastTop`.
void paint(Context& ctx, const std::vector<learning::UnitProgress>& rows,
           const std::vector<learning::RunRecord>& runs, std::size_t top, long today,
           const Text& note) {
  Screen& sc = ctx.screen;
  sc.clear({1, 1, 23, 78});
  H_CENTS(ctx, 1, "Lernstand am "_cp + TextView::ofBytes(dateText(today)));
  if (!note.empty()) {
    H_CENTS(ctx, 2, note);
  }
  sc.write(kHeadingRow, 1, TextView::ofBytes(learning::progressHeading()));
  for (int i = 0; i < kRowsShown; ++i) {
    std::size_t r = top + static_cast<std::size_t>(i);
    if (r < rows.size()) {
      sc.write(kFirstRow + i, 1, TextView::ofBytes(learning::progressLine(rows[r])));
    }
  }
  if (rows.empty()) {
    H_CENTS(ctx, kFirstRow + 1, "Keine Vokabeln vorhanden."_cp);
  }
  int first = 0;
  int last = 0;
  if (!rows.empty()) {
    first = rows[top].unit;
    // The unit of the last row in view: with 20 rows and `top` 12 the index is min(20, 20) - 1 =
    // 19, with 5 rows and `top` 0 it is min(5, 8) - 1 = 4.
    last = rows[std::min(rows.size(), top + kRowsShown) - 1].unit;
  }
  std::vector<long> figures = learning::chartFigures(runs, first, last, kChartRuns);
  char range[64];
  std::snprintf(range, sizeof range, "%zu", figures.size());
  Text title =
      "Leistungsfaktor der letzten "_cp + TextView::ofBytes(range) + " Läufe, Einheiten "_cp;
  // No run and a single run need their own wording, as the plural title with its count fits
  // neither.
  if (figures.empty()) {
    title = Text("Leistungsfaktor: noch kein Lauf, Einheiten "_cp);
  } else if (figures.size() == 1) {
    title = Text("Leistungsfaktor des letzten Laufs, Einheiten "_cp);
  }
  std::snprintf(range, sizeof range, "%d bis %d", first, last);
  H_CENTS(ctx, kChartTitleRow, title + TextView::ofBytes(range));
  std::vector<std::string> chart = learning::chartRows(figures);
  for (std::size_t i = 0; i < chart.size(); ++i) {
    sc.write(kChartTop + static_cast<int>(i), kChartLeft, TextView::ofBytes(chart[i]));
  }
  H_CENTS(ctx, kLastRow,
          " Blättern: <Cursortasten>   Gewichte anpassen: <O>   Zurück: <Escape> "_cp);
}

}  // namespace

void LERNSTAND(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "LERNSTAND");
  if (!vocabulary::vocabularyExists(ctx.files)) {
    showMissingTable(ctx, s);
    return;
  }
  auto vocabulary = vocabulary::openVocabulary(
      ctx.files, vocabulary::vocabularyOptions(ctx.clock, vocabulary::Access::kRead));
  if (!vocabulary) {
    showTableUnavailable(ctx, s, vocabulary.status());
    return;
  }
  store::TableOptions reading = store::optionsDatedBy(ctx.clock);
  reading.readOnly = true;
  const std::string dir = learningDirectoryOf(ctx, s, learning::PlaceUse::kRead);
  auto states = learning::MemoryStates::open(ctx.files, reading, dir);
  auto runs = learning::readRuns(ctx.files, reading, dir);
  std::vector<learning::RunRecord> noRuns;
  // A learning file that cannot be read leaves its columns empty: said so.
  Text note;
  // A memory file that is not found is no cause for a note, while any failure to read the runs is.
  // There is one row for the note, so when both fail the memory file is named.
  if (!states && states.status().code() != store::Code::kNotFound) {
    note = "LERNSTAN.DBF ist nicht lesbar; das nächste Training baut es neu auf."_cp;
  } else if (!runs) {
    note = "ERGEBNIS.DBF ist nicht lesbar; das nächste Training baut es neu auf."_cp;
  }
  const learning::Moment now = learning::nowOf(ctx.clock);
  std::vector<learning::UnitProgress> rows = learning::progressOfTable(
      **vocabulary, states ? &*states : nullptr, runs ? *runs : noRuns, now);
  // The key loop paints from `rows` and the runs alone, so this table is not kept open while the
  // user reads.
  vocabulary->reset();

  SavedRect saved = ctx.screen.save({0, 0, kLastRow, kLastCol});
  ColorGuard color(ctx.screen, s.color(kColorMessage));
  CursorShape cursor = ctx.screen.setCursorShape(CursorShape::kHidden);
  ctx.screen.clear({0, 0, kLastRow, kLastCol});
  ctx.screen.frame({0, 0, kLastRow, kLastCol});
  std::size_t top = 0;
  // The highest `top` that still fills the window: 20 rows give 12; 8 or fewer give 0, and nothing
  // scrolls.
  const std::size_t lastTop = rows.size() > kRowsShown ? rows.size() - kRowsShown : 0;
  while (true) {
    paint(ctx, rows, runs ? *runs : noRuns, top, now.day, note);
    int k = ctx.keyboard.waitKey();
    if (k == key::kEsc) {
      break;
    }
    if (ctx.keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, ""})) {
      continue;  // F1 and the other program-wide keys
    }
    switch (k) {
      case key::kUp:
        top = top > 0 ? top - 1 : 0;
        break;
      case key::kDown:
        top = std::min(top + 1, lastTop);
        break;
      case key::kPgUp:
        // `top` is unsigned, so it is compared before the subtraction: 5 becomes 0, 9 becomes 1,
        // and nothing wraps round below zero.
        top = top > kRowsShown ? top - kRowsShown : 0;
        break;
      case key::kPgDn:
        top = std::min(top + kRowsShown, lastTop);
        break;
      case key::kHome:
        top = 0;
        break;
      case key::kEnd:
        top = lastTop;
        break;
      case 'o':
      case 'O':
        optimizeWeights(ctx, s);
        break;
      default:
        break;
    }
  }
  ctx.screen.setCursorShape(cursor);
  ctx.screen.restore(saved);
}

}  // namespace vok
