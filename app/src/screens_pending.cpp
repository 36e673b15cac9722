// Screens that are not built yet return straight to their menu.
#include "app/screens.h"

namespace vok {

void AUFNAHME(Context& ctx, Settings&, int) { ActiveFunction a(ctx.trace, "AUFNAHME"); }
void EINHEIT(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "EINHEIT"); }
void SUCHEN(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "SUCHEN"); }
void DRUCKWAHL(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "DRUCKWAHL"); }
void REORGANISI(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "REORGANISI"); }
void FARBEN(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "FARBEN"); }
void DELAY(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "DELAY"); }
void VERZEICHNI(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "VERZEICHNI"); }
void LAUFWERK(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "LAUFWERK"); }
void DATEIEN(Context& ctx, Settings&) { ActiveFunction a(ctx.trace, "DATEIEN"); }

}  // namespace vok
