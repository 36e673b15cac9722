// The loop every menu screen of the program runs, and the setting menus
// that are shown once.
//
// A menu is a section of the help file: its title, then the items in the
// order of their numbers, each with its hint. The loop reads the section
// afresh before every showing (the display takes the title out of what it
// is given), preselects the item chosen last and hands each chosen item to
// the screen's action. One exit rule for all: the exit item, Esc or a menu
// that cannot be shown (a result of 0 or less) leave the menu; a number
// above the exit item names nothing and shows the menu again.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "platform/context.h"

namespace vok {

struct MenuScreen {
  std::string_view section;
  int exitItem = 0;  // REQUIRES: >= 1
  int bottom = 22;   // the main menu's box ends one row higher
  // Around each showing, for what a menu puts beside its box.
  std::function<void()> beforeShow;
  std::function<void()> afterShow;
};

// Runs `menu` until it is left; `act` is called with each chosen item
// below the exit item.
void runMenu(Context& ctx, Session& s, const MenuScreen& menu, const std::function<void(int)>& act);
// The same with one action per item, item 1's first; an item without one
// does nothing.
void runMenu(Context& ctx, Session& s, const MenuScreen& menu,
             const std::vector<std::function<void()>>& actions);

// A setting menu: shown once with `value` preselected; a choice becomes the
// value (Esc leaves it as it was).
void runSettingMenu(Context& ctx, Session& s, std::string_view section, int& value);

}  // namespace vok
