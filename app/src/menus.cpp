/*
 * The menu tree of the program: each function shows one section through runMenu or runSettingMenu
 * and calls the function for the chosen item. Submenus run nested inside their parent's action, so
 * leaving one returns to the menu above it. Choices travel in the Session: the training and search
 * menus set a field there before they call the next screen, and the setting menus change
 * s.settings and then call settingChanged.
 */
#include "app/menus.h"

#include <cstdlib>
#include <iterator>

#include "app/exam_sheets.h"
#include "app/menu_loop.h"
#include "app/progress.h"
#include "app/screens.h"
#include "app/settings_screens.h"
#include "app/training.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/cp437.h"
#include "platform/parallel.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

// The menu ends one row above the notice row, so the two do not overlap.
constexpr int kMainBottom = 21;
constexpr int kNoticeRow = 22;

}  // namespace

void HAUPTMENUE(Context& ctx, Session& s) {
  // Puts the function's name into the keyboard trace. waitForPrinter passes the innermost entry
  // along when it dispatches a key, so a new menu function needs a line like this with its own
  // name.
  ActiveFunction active(ctx.keyboard.trace(), "HAUPTMENUE");
  // Both hooks refer to this variable, so it has to live as long as the menu runs. The row is
  // saved before each showing and put back before the chosen action starts, so the notice is not
  // left on the next screen.
  SavedRect notice;
  MenuScreen menu{.section = "MHAUPT",
                  .exitItem = 9,
                  .bottom = kMainBottom,
                  .beforeShow =
                      [&] {
                        notice = ctx.screen.saveRow(kNoticeRow);
                        uint8_t help = parseColorSpec(s.color(kColorHelp)).standard;
                        ctx.screen.clear({kNoticeRow, 0, kNoticeRow, kLastCol}, help);
                        H_CENTS(ctx, kNoticeRow,
                                "Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste "
                                "aktiviert werden!"_cp,
                                std::nullopt, s.color(kColorHelp));
                      },
                  .afterShow = [&] { ctx.screen.restore(notice); }};
  // The position in this list is the item number: the second entry, AUFNAHME with 1, belongs to
  // item 2. Item 9 leaves the menu and so has no entry. A change of order in MHAUPT must be made
  // here as well.
  runMenu(ctx, s, menu,
          {[&] { AUFNAHME(ctx, s, 0); }, [&] { AUFNAHME(ctx, s, 1); }, [&] { TRAINING(ctx, s); },
           [&] { SUCHE(ctx, s); }, [&] { DATENVERWA(ctx, s); }, [&] { EINSTELLUN(ctx, s); },
           [&] { DATENSTRUK(ctx, s); }, [&] { INFORMATIO(ctx, s); }});
}

void TRAINING(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "TRAINING");
  // A training's start and the progress screen read their tables on
  // several threads: started while the user chooses.
  startHelpers();
  runMenu(ctx, s, {.section = "MSPRACHE1", .exitItem = 6}, [&](int item) {
    if (item == 4) {
      LERNSTAND(ctx, s);
      return;
    }
    if (item == 5) {
      TESTEINTRA(ctx, s);
      return;
    }
    // Tested before NSPRACHE is set, so a refused dictation leaves the session's direction
    // unchanged.
    if (item == 3 && !dictationPossible(ctx, s)) {
      showNoDictation(ctx, s);
      return;
    }
    // Items 4 and 5 have returned above, so what is left is 1, 2 or 3: item 1 gives 0, item 2
    // gives 1 and item 3 the dictation direction.
    s.NSPRACHE = item == 1 ? 0 : item == 2 ? 1 : kDictationDirection;
    EINHEIT(ctx, s);
  });
}

void SUCHE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "SUCHE");
  runMenu(ctx, s, {.section = "MSPRACHE2", .exitItem = 3}, [&](int item) {
    s.NSUCHE = item == 1 ? 0 : 1;
    SUCHEN(ctx, s);
  });
}

void DATENVERWA(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DATENVERWA");
  runMenu(ctx, s, {.section = "MDATENVERW", .exitItem = 4},
          {[&] { DRUCKWAHL(ctx, s); }, [&] { REORGANISI(ctx, s); }, [&] { IMPORTIERE(ctx, s); }});
}

void EINSTELLUN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "EINSTELLUN");
  runMenu(ctx, s, {.section = "MEINSTELL", .exitItem = 9},
          {[&] { LERNMODUS(ctx, s); }, [&] { FARBEN(ctx, s); }, [&] { SPRUECHE(ctx, s); },
           [&] { DELAY(ctx, s); }, [&] { BEWERTUNG(ctx, s); }, [&] { STIMME(ctx, s); },
           [&] { LERNORT(ctx, s); }, [&] { BEHALTEN(ctx, s); }});
}

void DATENSTRUK(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DATENSTRUK");
  runMenu(ctx, s, {.section = "MSTRUKTUR", .exitItem = 4},
          {[&] { VERZEICHNI(ctx, s); }, [&] { LAUFWERK(ctx, s); }, [&] { DATEIEN(ctx, s); }});
}

void LERNMODUS(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "LERNMODUS");
  runSettingMenu(ctx, s, "MLERNMODUS", s.settings.NMODUS);
  // Called after Esc too, when NMODUS still has its old value; the other setting screens do the
  // same.
  settingChanged(ctx, s);
}

void SPRUECHE(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "SPRUECHE");
  runSettingMenu(ctx, s, "MSPRACHE", s.settings.NVOICE);
  settingChanged(ctx, s);
}

void BEWERTUNG(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "BEWERTUNG");
  runSettingMenu(ctx, s, "MBEWERTUNG", s.settings.NBEWERT);
  settingChanged(ctx, s);
}

void STIMME(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "STIMME");
  runSettingMenu(ctx, s, "MSTIMME", s.settings.NSTIMME);
  // Comes after the menu has written NSTIMME; called earlier, it would still find the old choice.
  applyVoice(s);
  settingChanged(ctx, s);
}

void LERNORT(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "LERNORT");
  runSettingMenu(ctx, s, "MLERNORT", s.settings.NLERNORT);
  settingChanged(ctx, s);
}

void BEHALTEN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "BEHALTEN");
  // The items stand for these percentages; a stored value between them
  // shows the nearest one.
  static constexpr int kPercent[] = {70, 75, 80, 85, 90, 95, 97};
  int item = 1;
  for (int i = 0; i < static_cast<int>(std::size(kPercent)); ++i) {
    // With 88 stored, the distances fall from 18 at 70 to 2 at 90 and then rise, so item 5 is
    // shown. The strict comparison lets the lower percentage win a tie: 96 shows 95, not 97.
    if (std::abs(kPercent[i] - s.settings.NBEHALTEN) <
        std::abs(kPercent[item - 1] - s.settings.NBEHALTEN)) {
      item = i + 1;
    }
  }
  const int before = item;
  runSettingMenu(ctx, s, "MBEHALTEN", item);
  // The stored value is replaced only when another item was chosen. A stored 88, shown as 90,
  // stays 88 after Esc or when the same item is confirmed.
  if (item != before) {
    // The item indexes the table directly, so MBEHALTEN must not offer more items than kPercent
    // has entries, and they must stand in the same order.
    s.settings.NBEHALTEN = kPercent[item - 1];
  }
  settingChanged(ctx, s);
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
