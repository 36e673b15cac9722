// Screens that are not built yet return straight to their menu.
#include "app/screens.h"

namespace vok {

void AUFNAHME(Context& ctx, Session&, int) { ActiveFunction a(ctx.keyboard.trace(), "AUFNAHME"); }

}  // namespace vok
