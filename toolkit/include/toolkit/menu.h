// H_MENUE: the vertical menu in a framed box, and WINMENU, the alert box.
//
// The menu places and sizes its box itself when a coordinate is 100, shows
// an optional title above the box, a key-help line and a hint line that
// follows the highlighted item, an optional scroll bar, wraps at the ends
// and chooses an item by its first letter. It returns the chosen item
// counted without the title, 0 for Esc, or a negative code:
//   -2 nothing to show, -3 no room for the item texts, -4 first item empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/value.h"

namespace vok {

struct MenuArgs {
  std::optional<double> top;            // NZEILE_O; 100 = automatic; absent 0
  std::optional<double> left;           // NSPALTE_L; absent 0
  std::optional<double> bottom;         // NZEILE_U; absent: last row
  std::optional<double> right;          // NSPALTE_R; absent: last column
  std::optional<std::string> switches;  // CSCHALTER; absent "FFFFFF"
  std::optional<double> preselect;      // NVORWAHL
  std::optional<double> keyHelpRow;     // NTASTZEI
  std::optional<double> hintRow;        // NHINWZEI
  std::optional<std::string> color;     // CCOLOR
};

// AARRAY is a menu pair: a list of two lists, item texts and hint texts. The
// pair is changed: entries that are not texts are removed, the list is cut
// at the first empty slot, and with a title its first entries are removed.
int H_MENUE(Context& ctx, Value& AARRAY, const MenuArgs& args);

// The call every menu of the program makes: automatic placement, bottom row
// `bottom`, switches "FTFTT", key help on row 24, hints on row 23.
int standardMenu(Context& ctx, Value& pair, int bottom, int preselect, const std::string& color);

// The alert box: the message split at ";" into lines, up to four buttons.
// Returns the chosen button (from 1), 0 for Esc.
int WINMENU(Context& ctx, std::string_view message, std::string_view choice1,
            std::optional<std::string_view> choice2 = std::nullopt,
            std::optional<std::string_view> choice3 = std::nullopt,
            std::optional<std::string_view> choice4 = std::nullopt,
            std::optional<std::string_view> color = std::nullopt);

}  // namespace vok
