// H_FARBE: the colour chooser, a list of named colour settings in a framed
// box that shows each setting live while the highlight moves over it.
//
// The frame and the whole inside of the box take the standard colour of the
// highlighted entry; the highlight bar keeps the enhanced colour of the entry
// the list started on. The entry highlighted first is the one whose colour
// string equals the preset, ignoring letter case and leading and trailing
// blanks. Switch 2 saves and restores the screen (box, key-help and hint
// rows) and makes the list wrap at its ends; no other switch has an effect.
// Letters and digits move to the next entry that starts with them. On every
// way out the colours, the cursor and the key handlers are as before.
//
// Results: the chosen entry (from 1, counted in the cleaned lists),
// kMenuEscape (0) for Esc, or the negative results of menu.h:
// kMenuNothingToShow (not a colour pair or no names), kMenuNoRoom (no room
// for the names), kMenuFirstItemEmpty (the first name slot is empty).
#pragma once

#include <optional>
#include <string>

#include "platform/context.h"
#include "platform/value.h"
#include "toolkit/menu.h"  // the results

namespace vok {

// The colour string an entry without one stands for.
inline constexpr const char* kDefaultEntryColor = "W/N,N/W,N,N,N/W";

struct ColorChooserArgs {
  std::optional<double> top;            // NZEILE_O; 100 = automatic; absent 0
  std::optional<double> left;           // NSPALTE_L; absent 0
  std::optional<double> bottom;         // NZEILE_U; absent: last row
  std::optional<double> right;          // NSPALTE_R; absent: last column
  std::optional<std::string> switches;  // CSCHALTER; absent "FFFFFF"
  std::optional<std::string> preset;    // CVORGABE: the colour string in use
  std::optional<double> keyHelpRow;     // NTASTZEI
  std::optional<double> hintRow;        // NHINWZEI
  std::optional<std::string> hint;      // CHINWEIS, code page 437
  std::optional<std::string> color;     // CCOLOR: key-help and hint rows
};

// AARRAY is a colour pair: a list of two lists, the entry names and their
// colour strings. The pair is cleaned in place: a name that is no text is
// removed with its colour, both lists are cut at the first empty name, and
// every entry ends up with a text as its colour string.
int H_FARBE(Context& ctx, Value& AARRAY, const ColorChooserArgs& args);

}  // namespace vok
