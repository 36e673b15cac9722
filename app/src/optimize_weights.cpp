/*
 * Fits the weights to the recorded answers and then shows a report. The fit calls back with its
 * progress, and that callback both draws the bar and looks for Esc, whose return value of false
 * asks the fit to stop. The result is declared outside the inner block, so the progress box is
 * gone before the report box opens.
 */
#include "app/optimize_weights.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/memory_state.h"
#include "framed_box.h"
#include "learning/moment.h"
#include "learning/weights_fit.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "store/dated_options.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kBarWidth = 40;
constexpr int kBarRow = 13;

void drawBar(Context& ctx, int percent) {
  // The percentage is limited for the bar only, so its two parts always add up to 40 cells: 25
  // percent gives 10 full and 30 shaded ones. Multiplying first matters, since 25 / 100 would be 0
  // in integers.
  const int filled = kBarWidth * std::clamp(percent, 0, 100) / 100;
  std::string bar(static_cast<std::size_t>(filled), '\xDB');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '\xB0');
  H_CENTS(ctx, kBarRow, TextView::ofBytes(bar));
  H_CENTS(ctx, kBarRow + 1, Text::number(percent) + " %"_cp + "  "_cp);
  ctx.screen.present();
}

}  // namespace

void optimizeWeights(Context& ctx, Session& s) {
  learning::WeightsFit fit;
  {
    FramedBox box(ctx, {7, 10, 17, 69}, s.color(kColorMessage));
    box.lines(
        9, {"Die Gewichte werden an Ihre Antworten angepasst."_cp, ""_cp, "Bitte warten Sie!"_cp});
    H_CENTS(ctx, 16, "Abbrechen: <Escape>"_cp);
    // No percentage equals -1, so the first call draws the bar even at 0. After that it is redrawn
    // only when the rounded figure changes: 0.421 and 0.424 both give 42.
    int shown = -1;
    fit = learning::fitWeights(ctx.files, learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite),
                               store::optionsDatedBy(ctx.clock), learning::nowOf(ctx.clock),
                               [&](double share) {
                                 const int percent = static_cast<int>(std::lround(share * 100));
                                 if (percent != shown) {
                                   shown = percent;
                                   drawBar(ctx, percent);
                                 }
                                 // Only Esc counts; other keys typed meanwhile are dropped.
                                 return ctx.keyboard.inkey() != key::kEsc;
                               });
  }
  FramedBox box(ctx, {5, 6, 18, 73}, s.color(kColorMessage));
  H_CENTS(ctx, 6, " Gewichte der Wiederholungsplanung "_cp);
  int row = 8;
  for (const Text& line : learning::fitReport(fit)) {
    for (TextView part : wrapAtBlanks(line.view(), 62, 2)) {
      // Rows 8 to 15 take eight lines. Further parts are dropped, so that they do not run over the
      // key hint on row 17 or the edge of the box.
      if (row <= 15) {
        ctx.screen.write(row++, 9, part);
      }
    }
  }
  H_CENTS(ctx, 17, " Weiter mit einer Taste "_cp);
  ctx.screen.present();
  ctx.keyboard.waitKey();
}

}  // namespace vok
