#include "app/voktaris.h"

#include <algorithm>
#include <cmath>

#include "app/menus.h"
#include "app/start_files.h"
#include "dos/mouse.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/keys.h"

namespace vok {

namespace {

// Fatal start-up messages: one line and an empty line on the console.
int fatal(const StartUp& startUp, const Text& message) {
  if (startUp.console != nullptr) {
    *startUp.console << message.utf8() << "\n\n";
    startUp.console->flush();
  }
  return 1;
}

}  // namespace

int calibratedDelay(long processorFigure, int storedDelay) {
  long computed = static_cast<long>(std::floor(static_cast<double>(processorFigure) / 55.0 + 0.5));
  computed = std::clamp(computed, 1L, 100L);
  return std::labs(computed - storedDelay) >= 10 ? static_cast<int>(computed) : storedDelay;
}

int VOKTARIS(Context& ctx, const StartUp& startUp) {
  ActiveFunction active(ctx.keyboard.trace(), "VOKTARIS");
  Text failure;
  auto files = openStartFiles(ctx, startUp.userConfig, failure);
  if (!files) {
    return fatal(startUp, failure);
  }
  if (startUp.beforeFirstScreen && !startUp.beforeFirstScreen()) {
    ctx.handles.close(files->NHANDLE);
    return 1;
  }

  Session s;
  s.NHANDLE = files->NHANDLE;
  s.settings = s.stored = files->config.settings();
  s.colorDisplay = ctx.screen.isColor();
  s.speechDelay = s.settings.NDELAY;
  s.settingsStorable = [&files] { return files->config.canStore(); };
  s.learningPlace = startUp.learningPlace;

  ctx.keyboard.entry().statusLine = false;
  SavedRect before = ctx.screen.save({0, 0, kLastRow, kLastCol});
  CursorShape shapeBefore = ctx.screen.cursorShape();

  // Bright white on the logo's background, shown while the speech starts.
  const std::string& logo = s.color(kColorLogo);
  auto slash = logo.find('/');
  std::string firstLogo = "W+" + (slash == std::string::npos ? std::string() : logo.substr(slash));
  H_TEXT(ctx, s.NHANDLE, "LOGO", {}, firstLogo);
  ctx.screen.present();

  s.speech = startUp.speech;
  // A dictionary that cannot be opened is left out (results 1 to 3); the
  // speech itself works then all the same and gets its settings.
  if (s.speech != nullptr &&
      s.speech->V_INIT(startUp.mainDictionary, startUp.customDictionary) < speech::kInitNoMemory) {
    if (startUp.processorFigure) {
      s.speechDelay = calibratedDelay(startUp.processorFigure(), s.speechDelay);
    }
    s.speech->V_SETDELAY(s.speechDelay);
    s.speech->V_SETRES(1);
    s.speech->V_SETSPACE(2);
  }
  s.clearVoice = startUp.clearVoice;
  applyVoice(s);

  ctx.keyboard.setHandler(key::kF1, [&ctx, &s](const HandlerCall& call) {
    ONLINE_HIL(ctx, s.NHANDLE, s.color(kColorHelp), call);
  });
  H_MAUSI(ctx, s.maus, mausDefaultArgs());
  H_TEXT(ctx, s.NHANDLE, "LOGO", {}, s.color(kColorLogo));

  // Changed settings are kept at the end, also at an end from outside
  // (the terminal window closed, a termination signal).
  auto keepSettings = [&ctx, &s, &files] {
    if (s.LCONFIG() && files->config.save(ctx, s.settings)) {
      s.stored = s.settings;
    }
  };
  ctx.keyboard.setEndHook(keepSettings);

  HAUPTMENUE(ctx, s);

  ctx.keyboard.setEndHook({});
  H_MAUSI(ctx, s.maus, {});
  keepSettings();
  ctx.keyboard.setHandler(key::kF1, {});
  ctx.screen.restore(before);
  ctx.screen.setCursorShape(shapeBefore);
  return 0;
}

}  // namespace vok
