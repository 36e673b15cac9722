// LERNSTAND: the progress screen, reached from the training menu.
//
// A framed screen of 80 x 25: one line per unit (words, due today, due in
// the next 7 days, mean chance of recall, the figure of the last run),
// scrolled with the cursor keys, and below it a bar chart of the figures of
// the last 30 runs of the units in view, -100 to 100 around a marked zero
// line. It reads VOKTARIS.DBF, LERNSTAN.DBF and ERGEBNIS.DBF and writes
// none of them. Esc returns; F1 shows its chapter. The screen, colour and
// cursor come back as they were.
#pragma once

#include "app/session.h"
#include "platform/context.h"

namespace vok {

void LERNSTAND(Context& ctx, Session& s);

}  // namespace vok
