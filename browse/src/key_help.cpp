// The key help row of H_TBROWS: pages rotated with F10, leaving out the
// pages whose keys the options do not offer, and the edit-mode line shown
// while a cell is edited.
#include "engine.h"
#include "platform/cp437.h"

namespace vok::browse_engine {

using namespace vok::literals;

// Mode 2 saves the row and shows the edit line, mode 3 puts the saved row back, and other values
// draw the next help page. Modes 2 and 3 belong together: editCell calls them around the entry.
// The helpers dereference keyHelpRow without a test of their own, so the check here must come
// first.
void Engine::TASTENBELE(int mode) {
  if (!keyHelpRow) {
    return;
  }
  ctx.screen.setColor(lineColor);
  if (mode == 2) {
    showEditModeLine();
  } else if (mode == 3) {
    if (CTASTVOR) {
      ctx.screen.restore(*CTASTVOR);
    }
  } else {
    showKeyHelpPage();
  }
}

Text Engine::externKeyName() const {
  // The external function's key is named when it is F2 to F9.
  if (hasExternFunction && externKey && *externKey >= -8 && *externKey <= -1) {
    return "F"_cp + Text::number(-*externKey + 1);
  }
  return Text();
}

void Engine::showEditModeLine() {
  const int row = *keyHelpRow;
  const Text fkey = externKeyName();
  // Saved before the row is cleared, otherwise mode 3 would bring back an empty row.
  CTASTVOR = ctx.screen.saveRow(row);
  ctx.screen.clearRow(row);
  ctx.screen.setCursor(row, 0);
  Text line = "Editiermodus!  Editieren: <Zeichen>,<Cursorblock>,<Tab>,<Return>"_cp;
  if (!fkey.empty()) {
    line += ",<"_cp;
    line += fkey;
    line += ">"_cp;
  }
  H_CENTS(ctx, row, line);
}

void Engine::showKeyHelpPage() {
  const int row = *keyHelpRow;
  NTASTB = offeredPage(NTASTB);
  ctx.screen.clearRow(row);
  ctx.screen.setCursor(row, 0);
  H_CENTS(ctx, row, keyHelpText(NTASTB));
  // NTASTB now holds the page for the next call. It may be one the options withhold; offeredPage
  // settles that before drawing.
  NTASTB = NTASTB == 10 ? 1 : NTASTB + 1;
}

int Engine::offeredPage(int page) const {
  // The page shown instead of `p` when the options do not offer its keys.
  auto instead = [this](int p) {
    switch (p) {
      case 2:
        return editingAllowed() ? 2 : 3;
      case 8:
        return opt(kViewOption) ? 1 : opt(kPickOption) ? 9 : 8;
      case 9:
        return opt(kDeleteOption) || opt(kReactivateOption) ? 9 : 10;
      case 10:
        return opt(kPickOption) || (!opt(kInsertOption) && !opt(kCopyOption)) ? 1 : 10;
      default:
        return p;
    }
  };
  // A replacement can itself be withheld, so the lookup repeats until a page stands for itself.
  // With none of the delete, reactivate, insert and copy options, 9 leads to 10 and 10 to 1. It
  // ends because replacements go upwards or to page 1, which is not replaced.
  for (int next = instead(page); next != page; next = instead(page)) {
    page = next;
  }
  return page;
}

// Expects a page that offeredPage has let through: 9 or 10 without their options would show the
// F10 prefix alone.
Text Engine::keyHelpText(int page) const {
  const Text fkey = externKeyName();
  Text text = "Tastenbel.: <F10>"_cp;
  switch (page) {
    case 1:
      text += editingAllowed() ? "  Speichern: <F3>  Speichern und Abbrechen: <Escape>"_cp
                               : "  Beenden: <Return>,<F3>,<Escape>"_cp;
      break;
    case 2:
      text += "  Feld editieren: <Zeichen>,<Return>,<Entf>"_cp;
      if (!fkey.empty()) {
        text += ",<"_cp;
        text += fkey;
        text += ">"_cp;
      }
      break;
    case 3:
      text += "  Feldwechsel: <Rechts>,<Links>,<Auf>,<Ab>,<Tab>,<Shift+Tab>"_cp;
      break;
    case 4:
      text += "  Blättern: <Bild>  Dateianfang/Dateiende: <Strg+Bild>"_cp;
      break;
    case 5:
      text += "  Fenster bewegen: <Strg+Rechts>,<Strg+Links>"_cp;
      break;
    case 6:
      text += "  Rechtes/linkes Feld im Fenster: <Ende>,<Pos_1>"_cp;
      break;
    case 7:
      text += "  Erstes/letztes Feld im Datensatz: <Strg+Ende>,<Strg+Pos_1>"_cp;
      break;
    case 8:
      text += "  Einfügemodus umschalten: <Einfg>"_cp;
      if (!fkey.empty()) {
        text += "  Sonderfunktion: <"_cp;
        text += fkey;
        text += ">"_cp;
      }
      break;
    case 9:
      if (opt(kDeleteOption)) {
        text += "  Datensatz löschen: <F4>"_cp;
      }
      if (opt(kReactivateOption)) {
        text += "  Gelöschten Datensatz aktivieren: <F4>"_cp;
      }
      break;
    default:  // 10
      if (opt(kInsertOption)) {
        text += "  Datensatz einfügen: <F5>"_cp;
      }
      if (opt(kCopyOption)) {
        text += "  Datensatz kopieren: <F6>"_cp;
      }
      break;
  }
  return text;
}

}  // namespace vok::browse_engine
