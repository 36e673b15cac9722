// IMPORTIERE: a file of another program (an Anki package or text export, a
// KVTML file of KWordQuiz or Parley, a pasted list) into the vocabulary of
// the current directory, from the data-management menu.
//
// The file is chosen from the file list of DATEIEN; it is read and the
// import planned without writing anything; the summary stands in a text
// window while a J/N question asks whether to import; then the words go in
// in one commit (a progress bar on long imports) and a box says how many.
// A file that cannot be taken names itself and what is wrong, and nothing
// is written.
#include <string>
#include <vector>

#include "app/memory_state.h"
#include "app/screens.h"
#include "exchange/import_plan.h"
#include "exchange/readers.h"
#include "framed_box.h"
#include "platform/cp437.h"
#include "toolkit/prompts.h"
#include "toolkit/text_window.h"

namespace vok {
using namespace vok::literals;

namespace {

// The summary in the window: room for the question below it.
constexpr std::size_t kSummaryLines = 19;
// From this many words on the import shows its progress.
constexpr std::size_t kLongImport = 500;
constexpr int kBarWidth = 40;

void showRefused(Context& ctx, Session& s, const std::string& name, TextView first,
                 const Text& why) {
  FramedBox box(ctx, {6, 10, 17, 69}, s.color(kColorMessage));
  H_CENTS(ctx, 8, first);
  H_CENTS(ctx, 9, exchange::safeText(name, 56));
  int row = 11;
  for (TextView line : wrapAtBlanks(why, 56, 3)) {
    H_CENTS(ctx, row++, line);
  }
  H_CENTS(ctx, 15, "Es wurde nichts importiert. Weiter mit einer Taste."_cp);
  ctx.keyboard.inkey(30);
}

// The bar of the progress box, `percent` of it filled.
void drawBar(Context& ctx, int percent) {
  const int filled = kBarWidth * std::clamp(percent, 0, 100) / 100;
  std::string bar(static_cast<std::size_t>(filled), '\xDB');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '\xB0');
  H_CENTS(ctx, 13, TextView::ofBytes(bar));
  H_CENTS(ctx, 14, Text::number(percent) + " %"_cp + "  "_cp);
  ctx.screen.present();
}

}  // namespace

void IMPORTIERE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "IMPORTIERE");
  auto name = DATEIWAHL(
      ctx, s, std::string("Welche Datei soll importiert werden? (Anki, KVTML, Liste)"_cp));
  if (!name) {
    return;
  }
  exchange::ReadResult read;
  store::Result<exchange::ExistingVocabulary> existing = exchange::ExistingVocabulary{};
  {
    FramedBox box(ctx, {8, 20, 15, 59}, s.color(kColorMessage));
    H_CENTS(ctx, 10, "Die Datei"_cp);
    H_CENTS(ctx, 11, exchange::safeText(*name, 36));
    H_CENTS(ctx, 12, "wird gelesen!"_cp);
    H_CENTS(ctx, 13, "Bitte warten Sie!"_cp);
    ctx.screen.present();
    read = exchange::readVocabularyPath(ctx.files, *name, std::nullopt, {});
    if (read.ok()) {
      existing = exchange::readExisting(ctx.files, ctx.clock);
    }
  }
  if (!read.ok()) {
    showRefused(ctx, s, *name, "Diese Datei lässt sich nicht importieren:"_cp, read.error);
    return;
  }
  if (!existing) {
    showRefused(ctx, s, *name, "Die Datenbank VOKTARIS.DBF lässt sich nicht lesen:"_cp,
                existing.status().message());
    return;
  }
  const exchange::ImportPlan plan = exchange::planImport(read.list, *existing);
  std::vector<Text> lines = exchange::summaryOf(read.list, plan, *name);
  if (lines.size() > kSummaryLines) {
    lines.resize(kSummaryLines - 1);
    lines.emplace_back("  ... (die ganze Übersicht: voktaris-db import --dry-run)"_cp);
  }
  Text text;
  for (const Text& l : lines) {
    text += l;
    text += "\r\n"_cp;
  }
  TextWindowArgs window;
  window.top = window.left = window.bottom = window.right = 100;
  window.centred = false;
  window.wait = 0;  // kept open while the question is asked
  window.color = s.color(kColorMessage);
  H_TEXTFE(ctx, s.textWindow, text, window);
  bool yes = false;
  {
    SavedRect rows = ctx.screen.save({23, 0, 24, kLastCol});
    ColorGuard colour(ctx.screen, s.color(kColorMenu));
    ctx.screen.clearRow(23);
    ctx.screen.clearRow(24);
    if (plan.words.empty()) {
      H_CENTS(ctx, 23, "Keine neuen Vokabeln in dieser Datei. Weiter mit einer Taste."_cp);
      ctx.keyboard.inkey(30);
    } else {
      H_CENTS(ctx, 23, "Sollen diese Vokabeln importiert werden? (J/N)"_cp);
      while (true) {
        std::string a = H_CENTG(ctx, 24, Value("N"), "@! A").textOr("N");
        if (a == "J" || a == "N") {
          yes = a == "J";
          break;
        }
      }
    }
    ctx.screen.restore(rows);
  }
  H_TEXTFE(ctx, s.textWindow);
  if (!yes) {
    return;
  }
  store::Result<uint32_t> done = 0u;
  {
    FramedBox box(ctx, {9, 15, 16, 64}, s.color(kColorMessage));
    H_CENTS(ctx, 11, "Die Vokabeln werden importiert."_cp);
    const bool long_import = plan.words.size() >= kLongImport;
    if (long_import) {
      drawBar(ctx, 0);
    } else {
      H_CENTS(ctx, 13, "Bitte warten Sie!"_cp);
      ctx.screen.present();
    }
    const std::string learningDir = plan.reviews > 0 || plan.grades > 0
                                        ? learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite)
                                        : std::string();
    done = exchange::commitImport(
        ctx.files, ctx.clock, read.list, plan,
        [&](int percent) {
          if (long_import) {
            drawBar(ctx, percent);
          }
        },
        learningDir);
  }
  if (!done) {
    FramedBox box(ctx, {6, 10, 17, 69}, s.color(kColorMessage));
    H_CENTS(ctx, 8, "Der Import ist fehlgeschlagen:"_cp);
    int row = 10;
    for (TextView line : wrapAtBlanks(done.status().message(), 56, 4)) {
      H_CENTS(ctx, row++, line);
    }
    H_CENTS(ctx, 15, "Weiter mit einer Taste."_cp);
    ctx.keyboard.inkey(30);
    return;
  }
  FramedBox box(ctx, {8, 17, 14, 62}, s.color(kColorMessage));
  const auto added = static_cast<long>(plan.words.size());
  H_CENTS(
      ctx, 10,
      Text::number(added) + (added == 1 ? " Vokabel importiert."_cp : " Vokabeln importiert."_cp));
  H_CENTS(ctx, 12,
          "VOKTARIS.DBF enthält jetzt "_cp + Text::number(static_cast<long>(*done)) +
              " Datensätze."_cp);
  ctx.keyboard.inkey(4);
}

}  // namespace vok
