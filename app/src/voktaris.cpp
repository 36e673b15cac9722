#include "app/voktaris.h"

#include <cmath>

#include "app/menus.h"
#include "dos/heimat.h"
#include "dos/mouse.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok {
using namespace vok::literals;

namespace {

// Fatal start-up messages: one line and an empty line on the console.
int fatal(const StartUp& startUp, std::string_view cp437Message) {
  if (startUp.console != nullptr) {
    *startUp.console << cp437::toUtf8(cp437Message) << "\n\n";
    startUp.console->flush();
  }
  return 1;
}

const std::array<std::string, 8> kMonochrome = {"w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w",
                                                "w+/n,n/w", "w+/n,n/w", "n+/w",     "n+/n"};

int configNumber(const Settings& s, std::size_t index, int fallback) {
  return index < s.ACONFIG.size() && s.ACONFIG[index].isNumber()
             ? static_cast<int>(s.ACONFIG[index].number())
             : fallback;
}

}  // namespace

int calibratedDelay(long processorFigure, int storedDelay) {
  long computed = static_cast<long>(std::floor(static_cast<double>(processorFigure) / 55.0 + 0.5));
  computed = std::clamp(computed, 1L, 100L);
  return std::labs(computed - storedDelay) >= 10 ? static_cast<int>(computed) : storedDelay;
}

int VOKTARIS(Context& ctx, const StartUp& startUp) {
  ActiveFunction active(ctx.keyboard.trace(), "VOKTARIS");
  Settings s;

  s.NHANDLE = H_OPENP(ctx, "VOKTARIS.HLP", 2);
  if (s.NHANDLE < 0) {
    return fatal(startUp, "Fehler beim Öffnen der Datei VOKTARIS.HLP!"_cp);
  }
  Value config{List{}};
  if (H_TEXTAR(ctx, s.NHANDLE, "CONFIG", config) < 0 || !config.isList()) {
    return fatal(startUp, "Fehler beim Lesen in der Datei VOKTARIS.HLP!"_cp);
  }
  s.ACONFIG = config.list();

  // The speech engine loads its samples from a copy in the current directory.
  const std::string samples = "MV.BIN";
  ctx.files.copy(siblingPath(H_HEIMAT(ctx), "VOKTARIS.BIN"), samples);
  if (!ctx.files.exists(samples)) {
    return fatal(startUp, "Fehler beim Öffnen der Datei VOKTARIS.BIN!"_cp);
  }
  if (startUp.beforeFirstScreen) {
    startUp.beforeFirstScreen();
  }

  for (std::size_t i = 0; i < 8; ++i) {
    s.AFARBE[i] = ctx.screen.isColor() && i < s.ACONFIG.size() && s.ACONFIG[i].isText()
                      ? s.ACONFIG[i].text()
                      : kMonochrome[i];
  }
  s.NMODUS = configNumber(s, kConfigModus, 1);
  s.NVOICE = configNumber(s, kConfigVoice, 2);
  s.NDELAY = configNumber(s, kConfigDelay, 20);

  ctx.keyboard.entry().statusLine = false;
  SavedRect before = ctx.screen.save({0, 0, kLastRow, kLastCol});
  CursorShape shapeBefore = ctx.screen.cursorShape();

  const std::string& logo = s.color(kColorLogo);
  auto slash = logo.find('/');
  std::string firstLogo = "W+" + (slash == std::string::npos ? std::string() : logo.substr(slash));
  H_TEXT(ctx, s.NHANDLE, "LOGO", {}, firstLogo);

  s.speech = startUp.speech;
  if (s.speech != nullptr && s.speech->V_INIT() == speech::kInitOk) {
    if (startUp.processorFigure) {
      s.NDELAY = calibratedDelay(startUp.processorFigure(), s.NDELAY);
    }
    s.speech->V_SETDELAY(s.NDELAY);
    s.speech->V_SETRES(1);
    s.speech->V_SETSPACE(2);
  }
  ctx.files.remove(samples);

  ctx.keyboard.setHandler(key::kF1, [&ctx, &s](const HandlerCall& call) {
    ONLINE_HIL(ctx, s.NHANDLE, s.color(kColorHelp), call);
  });
  H_MAUSI(ctx, s.maus, mausDefaultArgs());
  H_TEXT(ctx, s.NHANDLE, "LOGO", {}, s.color(kColorLogo));

  HAUPTMENUE(ctx, s);

  H_MAUSI(ctx, s.maus, {});
  if (s.LCONFIG) {
    Value out{s.ACONFIG};
    H_ARTEXT(ctx, s.NHANDLE, "CONFIG", out);
  }
  ctx.keyboard.setHandler(key::kF1, {});
  ctx.screen.restore(before);
  ctx.screen.setCursorShape(shapeBefore);
  return 0;
}

}  // namespace vok
