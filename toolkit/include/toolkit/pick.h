// H_WAHL: the pick list with search in a framed box.
//
// Placement, frame, scroll bar and wrap-around are those of the menu
// (toolkit/menu.h). On top of them F2 asks for a search term, after which the
// highlight travels on in the direction of the last movement key until it
// rests on an entry containing the term (pages without a match are skipped a
// page at a time), and F3 jumps to the next collective-term entry: an entry
// holding the marker character, which cannot itself be chosen. The list
// always starts on entry 1. Returns the chosen entry, kMenuEscape (0) for
// Esc, or the negative results of menu.h: kMenuNothingToShow (not a list
// or no entries), kMenuNoRoom (no room for the entries), kMenuFirstItemEmpty
// (the first slot is empty).
// The list is cleaned in place: entries that are not texts are removed and
// it is cut at the first empty slot.
#pragma once

#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/value.h"
#include "toolkit/menu.h"  // the results

namespace vok {

struct PickArgs {
  std::optional<double> top;            // NZEILE_O; 100 = automatic; absent 0
  std::optional<double> left;           // NSPALTE_L; absent 0
  std::optional<double> bottom;         // NZEILE_U; absent: last row
  std::optional<double> right;          // NSPALTE_R; absent: last column
  std::optional<std::string> switches;  // CSCHALTER, code page 437; absent "FFFFF«"
  std::optional<double> keyHelpRow;     // NTASTZEI
  std::optional<double> hintRow;        // NHINWZEI
  std::optional<std::string> hint;      // CHINWEIS, code page 437
  std::optional<std::string> color;     // CCOLOR
};

int H_WAHL(Context& ctx, Value& AARRAY, const PickArgs& args);

// The call the drive, directory and file screens make: automatic placement
// down to row 22, hints on row 23, key help on row 24 when `keyHelp`.
int standardPick(Context& ctx, Value& list, const std::string& switches, bool keyHelp,
                 const std::string& hint, const std::string& color);

}  // namespace vok
