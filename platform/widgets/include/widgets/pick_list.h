// The scrolling pick list with a per-key callback.
//
// Items are shown one per row in the rectangle, padded or cut to its width:
// the current item in the enhanced pair of the current colours, selectable
// items in the standard pair, items that cannot be chosen in the unselected
// pair. The list moves the highlight itself on Up and Down (one item), PgUp
// and PgDn (one page), Ctrl+Home and Ctrl+End (first and last item shown in
// the rectangle), Ctrl+PgUp and Ctrl+PgDn (first and last item), skipping
// items that cannot be chosen.
//
// The callback is called with (mode, current item from 1, row in the
// rectangle from 0) and answers what the list does next (PickMode and
// PickAnswer below). Keys the callback places into the keyboard buffer are
// read as if typed. A key with a handler in the program-wide table runs its
// handler instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/text.h"

namespace vok {

// Why the callback is called.
enum PickMode : int {
  kPickIdle = 0,        // no key is waiting (at the start and after each key was dealt with)
  kPickAboveFirst = 1,  // the user tried to move above the first item
  kPickBelowLast = 2,   // the user tried to move below the last item
  kPickOtherKey = 3,    // any other key (Home, End, Return, Esc, letters, function keys)
  kPickNoItem = 4,      // no item can be chosen
};

// What the callback answers.
enum PickAnswer : int {
  kPickEnd = 0,     // end the list, result 0
  kPickChoose = 1,  // end the list, result = the current item
  kPickGoOn = 2,    // go on
  // Move to the next item whose first character equals the key just read
  // (both upper case), searching after the current item to the end and then
  // from the first item, and go on (the highlight stays when none matches).
  kPickSearch = 3,
};

// Answers a PickAnswer; it is an int so that a callback may answer with a
// computed number as well.
using PickCallback = std::function<int(PickMode mode, int item, int row)>;

struct PickOptions {
  int initialItem = 1;  // clamped to the items
  int initialRow = 0;   // row of the initial item in the rectangle, if it fits
  // Which items can be chosen; empty: all.
  std::vector<bool> selectable;
};

// Returns the chosen item (from 1) or 0.
int pickList(Context& ctx, Rect area, const std::vector<Text>& items, const PickCallback& callback,
             const PickOptions& options = {});

}  // namespace vok
