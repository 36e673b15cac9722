/*
 * Shows menus whose texts are read through the session's NHANDLE. runMenu reads and shows its menu
 * again after each action, until the user leaves with Esc or the exit item or the section cannot
 * be read. runSettingMenu shows its menu once and puts the choice into the caller's value.
 */
#include "app/menu_loop.h"

#include "helpfile/sections.h"
#include "toolkit/menu.h"

namespace vok {

namespace {

constexpr int kSettingMenuBottom = 22;

// Reads a menu section into a fresh menu pair; false when it cannot be read.
bool loadMenu(Context& ctx, const Session& s, std::string_view section, Value& pair) {
  pair = Value(List{Value(List{}), Value(List{})});
  return H_TEXTAR(ctx, s.NHANDLE, section, pair, ";", false, true) >= 0;
}

}  // namespace

void runMenu(Context& ctx, Session& s, const MenuScreen& menu,
             const std::function<void(int)>& act) {
  int last = 0;
  while (true) {
    Value pair;
    if (!loadMenu(ctx, s, menu.section, pair)) {
      return;
    }
    if (menu.beforeShow) {
      menu.beforeShow();
    }
    const int choice = standardMenu(ctx, pair, menu.bottom, last, s.color(kColorMenu));
    if (menu.afterShow) {
      menu.afterShow();
    }
    if (choice <= kMenuEscape || choice == menu.exitItem) {
      return;
    }
    // Passed to standardMenu in the next round. A choice above the exit item is remembered too,
    // but runs no action.
    last = choice;
    if (choice < menu.exitItem) {
      act(choice);
    }
  }
}

void runMenu(Context& ctx, Session& s, const MenuScreen& menu,
             const std::vector<std::function<void()>>& actions) {
  runMenu(ctx, s, menu, [&actions](int item) {
    // Items count from 1, so item 1 runs actions[0]. An item with no entry, or an empty one, just
    // brings the menu back.
    const auto at = static_cast<std::size_t>(item - 1);
    if (at < actions.size() && actions[at]) {
      actions[at]();
    }
  });
}

void runSettingMenu(Context& ctx, Session& s, std::string_view section, int& value) {
  Value pair;
  if (!loadMenu(ctx, s, section, pair)) {
    return;
  }
  const int choice = standardMenu(ctx, pair, kSettingMenuBottom, value, s.color(kColorMenu));
  if (choice > kMenuEscape) {
    value = choice;
  }
}

}  // namespace vok
