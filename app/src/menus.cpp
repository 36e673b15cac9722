#include "app/menus.h"

#include <functional>

#include "app/progress.h"
#include "app/screens.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/cp437.h"
#include "toolkit/menu.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kMainBottom = 21;
constexpr int kSubBottom = 22;
constexpr int kNoticeRow = 22;

// Reads a menu section into a fresh menu pair; false when it cannot be read.
bool loadMenu(Context& ctx, const Session& s, std::string_view section, Value& pair) {
  pair = Value(List{Value(List{}), Value(List{})});
  return H_TEXTAR(ctx, s.NHANDLE, section, pair, ";", false, true) >= 0;
}

// The loop all looping menus share: show, act on the item, show again with
// the last choice preselected, until the exit item, Esc or an unreadable
// section.
void menuLoop(Context& ctx, Session& s, std::string_view section, int bottom, int exitItem,
              const std::function<void(int)>& act, const std::function<void()>& beforeShow = {},
              const std::function<void()>& afterShow = {}) {
  int last = 0;
  while (true) {
    Value pair;
    if (!loadMenu(ctx, s, section, pair)) {
      return;
    }
    if (beforeShow) {
      beforeShow();
    }
    int choice = standardMenu(ctx, pair, bottom, last, s.color(kColorMenu));
    if (afterShow) {
      afterShow();
    }
    if (choice <= 0 || choice == exitItem) {
      return;
    }
    last = choice;
    if (choice < exitItem) {
      act(choice);
    }
  }
}

// LERNMODUS and SPRUECHE: one display, the current value preselected; a
// choice becomes the value in force (written back at shutdown when it
// differs from the stored one).
void settingMenu(Context& ctx, Session& s, std::string_view section, int& value) {
  Value pair;
  if (!loadMenu(ctx, s, section, pair)) {
    return;
  }
  int choice = standardMenu(ctx, pair, kSubBottom, value, s.color(kColorMenu));
  if (choice > 0) {
    value = choice;
  }
}

}  // namespace

void HAUPTMENUE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "HAUPTMENUE");
  SavedRect notice;
  menuLoop(
      ctx, s, "MHAUPT", kMainBottom, 9,
      [&](int item) {
        switch (item) {
          case 1:
            AUFNAHME(ctx, s, 0);
            break;
          case 2:
            AUFNAHME(ctx, s, 1);
            break;
          case 3:
            TRAINING(ctx, s);
            break;
          case 4:
            SUCHE(ctx, s);
            break;
          case 5:
            DATENVERWA(ctx, s);
            break;
          case 6:
            EINSTELLUN(ctx, s);
            break;
          case 7:
            DATENSTRUK(ctx, s);
            break;
          case 8:
            INFORMATIO(ctx, s);
            break;
          default:
            break;
        }
      },
      [&] {
        notice = ctx.screen.saveRow(kNoticeRow);
        uint8_t help = parseColorSpec(s.color(kColorHelp)).standard;
        ctx.screen.clear({kNoticeRow, 0, kNoticeRow, kLastCol}, help);
        H_CENTS(ctx, kNoticeRow,
                "Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"_cp,
                std::nullopt, s.color(kColorHelp));
      },
      [&] { ctx.screen.restore(notice); });
}

void TRAINING(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "TRAINING");
  menuLoop(ctx, s, "MSPRACHE1", kSubBottom, 4, [&](int item) {
    if (item == 3) {
      LERNSTAND(ctx, s);
      return;
    }
    s.NSPRACHE = item == 1 ? 0 : 1;
    EINHEIT(ctx, s);
  });
}

void SUCHE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "SUCHE");
  menuLoop(ctx, s, "MSPRACHE2", kSubBottom, 3, [&](int item) {
    s.NSUCHE = item == 1 ? 0 : 1;
    SUCHEN(ctx, s);
  });
}

void DATENVERWA(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DATENVERWA");
  menuLoop(ctx, s, "MDATENVERW", kSubBottom, 4, [&](int item) {
    if (item == 1) {
      DRUCKWAHL(ctx, s);
    }
    if (item == 2) {
      REORGANISI(ctx, s);
    }
    if (item == 3) {
      IMPORTIERE(ctx, s);
    }
  });
}

void EINSTELLUN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "EINSTELLUN");
  menuLoop(ctx, s, "MEINSTELL", kSubBottom, 6, [&](int item) {
    switch (item) {
      case 1:
        LERNMODUS(ctx, s);
        break;
      case 2:
        FARBEN(ctx, s);
        break;
      case 3:
        SPRUECHE(ctx, s);
        break;
      case 4:
        DELAY(ctx, s);
        break;
      case 5:
        BEWERTUNG(ctx, s);
        break;
      default:
        break;
    }
  });
}

void DATENSTRUK(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DATENSTRUK");
  menuLoop(ctx, s, "MSTRUKTUR", kSubBottom, 4, [&](int item) {
    if (item == 1) {
      VERZEICHNI(ctx, s);
    }
    if (item == 2) {
      LAUFWERK(ctx, s);
    }
    if (item == 3) {
      DATEIEN(ctx, s);
    }
  });
}

void LERNMODUS(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "LERNMODUS");
  settingMenu(ctx, s, "MLERNMODUS", s.settings.NMODUS);
}

void SPRUECHE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "SPRUECHE");
  settingMenu(ctx, s, "MSPRACHE", s.settings.NVOICE);
}

void BEWERTUNG(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "BEWERTUNG");
  settingMenu(ctx, s, "MBEWERTUNG", s.settings.NBEWERT);
}

void INFORMATIO(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "INFORMATIO");
  TextWindowArgs a;
  a.top = a.left = a.bottom = a.right = 100;
  a.centred = true;
  a.wait = 120;
  a.hintRow = 24;
  a.hint = "Hauptmenü: <Escape>"_cp;
  a.color = s.color(kColorMessage);
  H_TEXTFE(ctx, s.textWindow, s.NHANDLE, "INFO", a);
}

}  // namespace vok
