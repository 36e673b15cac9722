// Printing vocabulary lists: which units (DRUCKWAHL, in screens.h, and
// DRUCKAUSWA), which order (DRUCKSORT) and the printing itself (DRUCKEN).
//
// A list is one job on ctx.printer: a heading, an empty line and one line
// per unmarked record of the units, English and German in the fields' full
// widths (German first when printed by the German word), every line after a
// left margin of ten blanks, and a form feed at the end. Esc stops the list
// before the next record; the form feed still goes out. While the printer is
// not ready a box says so and the printer is asked again every second and
// after every key, until it is ready or the user cancels with Esc; a list
// the printer then does not take is reported. The vocabulary table is open
// only during one DRUCKEN call and nothing in it changes.
#pragma once

#include "app/session.h"
#include "platform/context.h"

namespace vok {

// The last unit of a range that runs to the end.
inline constexpr int kToTheEnd = 9999;

// The orders of a list.
inline constexpr int kByUnit = 1;     // unit and entry, UNIT.NTX
inline constexpr int kByEnglish = 2;  // VOKTARIS.NTX
inline constexpr int kByGerman = 3;   // DEUTSCH.NTX (also any other value)

void DRUCKAUSWA(Context& ctx, Session& s);
void DRUCKSORT(Context& ctx, Session& s, int first, int last);
void DRUCKEN(Context& ctx, Session& s, int first, int last, int order);

}  // namespace vok
