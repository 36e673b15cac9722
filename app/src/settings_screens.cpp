#include "app/settings_screens.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/menu_loop.h"
#include "app/screens.h"
#include "framed_box.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/color_chooser.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kMenuBottom = 22;
constexpr int kBackItem = 9;
constexpr int kLogoEntry = 8;
constexpr int kSlowest = 100;
constexpr int kFastest = 1;

// The colour table entry (1 to 8) each item of the colour menu sets.
constexpr int kEntryOfItem[] = {0, 1, 2, 3, 7, 4, 5, 6, 8};

std::string_view trimRight(std::string_view s) {
  auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Text equality of the program: exact, trailing blanks ignored.
bool sameText(std::string_view a, std::string_view b) { return trimRight(a) == trimRight(b); }

// Lets the user choose a colour string for entry `entry` from `section`;
// none when the section cannot be read or the chooser was left without one.
std::optional<std::string> chooseColor(Context& ctx, const Session& s, int entry,
                                       std::string_view section, TextView hint) {
  Value pair(List{Value(List{}), Value(List{})});
  if (H_TEXTAR(ctx, s.NHANDLE, section, pair, ";") < 0) {
    return std::nullopt;
  }
  ColorChooserArgs a;
  a.top = a.left = a.right = 100;
  a.bottom = kMenuBottom;
  a.switches = "FT";
  a.preset = s.settings.AFARBE[static_cast<std::size_t>(entry - 1)];
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.hint = std::string(hint);
  a.color = s.color(kColorMenu);
  int k = H_FARBE(ctx, pair, a);
  if (k <= 0) {
    return std::nullopt;
  }
  return pair.list()[1].list()[static_cast<std::size_t>(k - 1)].text();
}

bool validEntry(int entry) { return entry >= 1 && entry <= 8; }

}  // namespace

void settingChanged(Context& ctx, Session& s) {
  if (!s.LCONFIG() || s.unstorableSaid || !s.settingsStorable || s.settingsStorable()) {
    return;
  }
  s.unstorableSaid = true;
  FramedBox box(ctx, {6, 19, 18, 60}, s.color(kColorMessage));
  box.lines(8, {"Die geänderten Einstellungen"_cp, "lassen sich nicht speichern:"_cp,
                "VOKTARIS.HLP ist schreibgeschützt,"_cp, "und für eine eigene Kopie fehlt"_cp,
                "ein beschreibbares Verzeichnis"_cp, "(HOME oder XDG_CONFIG_HOME)."_cp});
  H_CENTS(ctx, 15, "Sie gelten bis zum Programmende."_cp);
  ctx.sound.tone(220, 3);
  waitForKey(ctx, 30);
}

void FARBEN(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "FARBEN");
  if (!s.colorDisplay) {
    FramedBox box(ctx, {9, 25, 15, 53}, s.color(kColorMessage));
    H_CENTS(ctx, 11, "Beim Schwarz-Weiß-Monitor"_cp);
    H_CENTS(ctx, 12, "ist keine Farbwahl"_cp);
    H_CENTS(ctx, 13, "möglich!"_cp);
    waitForKey(ctx, 4);
    return;
  }
  runMenu(ctx, s, {.section = "MFARBWAHL", .exitItem = kBackItem}, [&](int item) {
    int entry = kEntryOfItem[item];
    if (entry == kLogoEntry) {
      FARBEHWAHL(ctx, s, entry);
    } else {
      FARBENWAHL(ctx, s, entry);
    }
  });
}

void FARBENWAHL(Context& ctx, Session& s, int entry) {
  ActiveFunction active(ctx.keyboard.trace(), "FARBENWAHL");
  if (!validEntry(entry)) {
    return;
  }
  auto chosen = chooseColor(ctx, s, entry, "MFARBEN", "Wählen Sie eine geeignete Farbe aus!"_cp);
  std::string& color = s.settings.AFARBE[static_cast<std::size_t>(entry - 1)];
  if (chosen && !sameText(*chosen, color)) {
    color = *chosen;
    settingChanged(ctx, s);
  }
}

void FARBEHWAHL(Context& ctx, Session& s, int entry) {
  ActiveFunction active(ctx.keyboard.trace(), "FARBEHWAHL");
  if (!validEntry(entry)) {
    return;
  }
  auto chosen =
      chooseColor(ctx, s, entry, "MFARBEH", "Wählen Sie eine geeignete Hintergrundfarbe aus!"_cp);
  std::string& color = s.settings.AFARBE[static_cast<std::size_t>(entry - 1)];
  if (chosen && !sameText(*chosen, color)) {
    // The logo is the background behind the menus: it changes at once.
    H_TEXT(ctx, s.NHANDLE, "LOGO", {}, *chosen);
    color = *chosen;
    settingChanged(ctx, s);
  }
}

void DELAY(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DELAY");
  FramedBox box(ctx, {8, 24, 17, 55}, s.color(kColorMessage));
  H_CENTS(ctx, 10, "Ändern der Geschwindigkeit"_cp);
  H_CENTS(ctx, 11, "für die Sprachausgabe!"_cp);
  H_CENTS(ctx, 12, "<Cursor rechts>:  schneller"_cp);
  H_CENTS(ctx, 13, "<Cursor links>:   langsamer"_cp);
  H_CENTS(ctx, 14, "<Return>:       akzeptieren"_cp);
  H_CENTS(ctx, 15, "<Escape>:         abbrechen"_cp);

  auto speak = [&] {
    if (s.speech != nullptr) {
      s.speech->V_SPEAK(kSpeedTestPhrase);
    }
  };
  speak();
  int value = s.speechDelay;
  std::optional<long> opened;  // the engine's delay before the first step
  int k = 0;
  while (true) {
    // Waits for the key instead of looking again and again: the same keys
    // count, without spinning while the user listens.
    k = ctx.keyboard.waitKey();
    if (k == key::kReturn || k == key::kEsc) {
      break;
    }
    if (ctx.keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, ""})) {
      continue;
    }
    // Keys typed while the phrase was spoken are dropped; the user hears
    // every new speed before the next step.
    ctx.keyboard.discard();
    int next = value;
    if (k == key::kRight) {
      next = std::max(kFastest, value - 1);
    } else if (k == key::kLeft) {
      next = std::min(kSlowest, value + 1);
    } else {
      continue;
    }
    value = next;
    if (s.speech != nullptr) {
      long before = s.speech->V_SETDELAY(value);
      if (!opened) {
        opened = before;
      }
    }
    speak();
  }
  if (k == key::kReturn) {
    if (value != s.speechDelay) {
      s.speechDelay = value;
      s.settings.NDELAY = value;
      settingChanged(ctx, s);
    }
  } else if (opened && *opened >= 1 && s.speech != nullptr) {
    s.speech->V_SETDELAY(static_cast<double>(*opened));
  }
}

}  // namespace vok
