// Screens that are not built yet return straight to their menu.
#include "app/screens.h"

namespace vok {

void AUFNAHME(Context& ctx, Settings&, int) { ActiveFunction a(ctx.keyboard.trace(), "AUFNAHME"); }
void DRUCKWAHL(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "DRUCKWAHL"); }
void REORGANISI(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "REORGANISI"); }
void FARBEN(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "FARBEN"); }
void DELAY(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "DELAY"); }
void VERZEICHNI(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "VERZEICHNI"); }
void LAUFWERK(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "LAUFWERK"); }
void DATEIEN(Context& ctx, Settings&) { ActiveFunction a(ctx.keyboard.trace(), "DATEIEN"); }

}  // namespace vok
