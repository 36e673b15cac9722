// H_MENUE: the vertical menu in a framed box, and WINMENU, the alert box.
//
// The menu places and sizes its box itself when a coordinate is 100, shows
// an optional title above the box, a key-help line and a hint line that
// follows the highlighted item, an optional scroll bar, wraps at the ends
// and chooses an item by its first letter. It returns the chosen item
// counted without the title, kMenuEscape, or a negative kMenu result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"
#include "platform/value.h"

namespace vok {

// Results of H_MENUE besides the chosen item.
inline constexpr int kMenuEscape = 0;
inline constexpr int kMenuNothingToShow = -2;   // no menu pair, or no item
inline constexpr int kMenuNoRoom = -3;          // the box leaves no room for the texts
inline constexpr int kMenuFirstItemEmpty = -4;  // the first item slot is empty

// The positions of the switch string CSCHALTER ("T" on, "F" off).
enum MenuSwitch : int {
  kWrapAround = 1,          // Up on the first item goes to the last, and back
  kSaveAndRestore = 2,      // the screen under the box and the rows is given back
  kScrollBar = 3,           // a scroll bar left of the right frame
  kTitle = 4,               // the first item text is a title above the box
  kFirstLetterChooses = 5,  // a first letter chooses at once, not only moves
  // Position 6 is not used by the menu.
};
inline constexpr std::size_t kMenuSwitchCount = 6;

struct MenuArgs {
  std::optional<double> top;            // NZEILE_O; 100 = automatic; absent 0
  std::optional<double> left;           // NSPALTE_L; absent 0
  std::optional<double> bottom;         // NZEILE_U; absent: last row
  std::optional<double> right;          // NSPALTE_R; absent: last column
  std::optional<std::string> switches;  // CSCHALTER, by MenuSwitch; absent "FFFFFF"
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
int WINMENU(Context& ctx, TextView message, TextView choice1,
            std::optional<TextView> choice2 = std::nullopt,
            std::optional<TextView> choice3 = std::nullopt,
            std::optional<TextView> choice4 = std::nullopt,
            std::optional<std::string_view> color = std::nullopt);

}  // namespace vok
