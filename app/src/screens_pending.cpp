// Screens that are not built yet return straight to their menu.
#include "app/screens.h"

namespace vok {

void EINHEIT(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "EINHEIT"); }
void SUCHEN(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "SUCHEN"); }
void REORGANISI(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "REORGANISI"); }
void VERZEICHNI(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "VERZEICHNI"); }
void LAUFWERK(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "LAUFWERK"); }
void DATEIEN(Context& ctx, Session&) { ActiveFunction a(ctx.keyboard.trace(), "DATEIEN"); }

}  // namespace vok
