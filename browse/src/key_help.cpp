// The key help row of H_TBROWS: pages rotated with F10, leaving out the
// pages whose keys the options do not offer, and the edit-mode line shown
// while a cell is edited.
#include "engine.h"
#include "platform/cp437.h"

namespace vok::browse_engine {

using namespace vok::literals;

void Engine::TASTENBELE(int mode) {
  if (!keyHelpRow) {
    return;
  }
  const int row = *keyHelpRow;
  ctx.screen.setColor(lineColor);
  // The external function's key is named when it is F2 to F9.
  Text fkey;
  if (hasExternFunction && externKey && *externKey >= -8 && *externKey <= -1) {
    fkey = "F"_cp + Text::number(-*externKey + 1);
  }

  if (mode == 2) {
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
    return;
  }
  if (mode == 3) {
    if (CTASTVOR) {
      ctx.screen.restore(*CTASTVOR);
    }
    return;
  }

  const bool editing = editingAllowed();
  while (true) {
    ctx.screen.clearRow(row);
    ctx.screen.setCursor(row, 0);
    int page = NTASTB;
    if (page == 2 && !editing) {
      NTASTB = 3;
      continue;
    }
    if (page == 8 && opt(kViewOption)) {
      NTASTB = 1;
      continue;
    }
    if (page == 8 && opt(kPickOption)) {
      NTASTB = 9;
      continue;
    }
    if (page == 9 && !opt(kDeleteOption) && !opt(kReactivateOption)) {
      NTASTB = 10;
      continue;
    }
    if (page == 10 && (opt(kPickOption) || (!opt(kInsertOption) && !opt(kCopyOption)))) {
      NTASTB = 1;
      continue;
    }
    Text text = "Tastenbel.: <F10>"_cp;
    switch (page) {
      case 1:
        text += editing ? "  Speichern: <F3>  Speichern und Abbrechen: <Escape>"_cp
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
    H_CENTS(ctx, row, text);
    NTASTB = page == 10 ? 1 : page + 1;
    return;
  }
}

}  // namespace vok::browse_engine
