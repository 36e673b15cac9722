// The steps every pick list of the toolkit takes alike (the menus, H_WAHL
// and the colour chooser): the box's automatic placement, the rows around
// it, wrapping at the ends, Home and End, and the characters that move the
// highlight by first character.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/value.h"
#include "toolkit/geometry.h"
#include "toolkit/menu.h"
#include "widgets/pick_list.h"

namespace vok::list_keys {

using namespace vok::literals;

// The characters a menu item may start with.
inline constexpr TextView kMenuChoosers = "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÜÖ0123456789([{ "_cp;
// Letters and digits only.
inline constexpr TextView kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÜÖ0123456789"_cp;

// Cleans a list of items as every list of the toolkit does, from slot
// `first` (1-based; a menu's title comes before it): an empty slot ends the
// list there, an entry that is not a text is taken out (`removed` is told
// its slot, so that a list beside it can follow). `longest` grows to the
// widest text. kMenuFirstItemEmpty when slot `first` is empty, else 0.
inline int cleanItems(List& items, std::size_t first, std::size_t& longest,
                      const std::function<void(std::size_t)>& removed = {}) {
  for (std::size_t i = first; i <= items.size();) {
    const Value& v = items[i - 1];
    if (v.isEmpty()) {
      if (i == first) {
        return kMenuFirstItemEmpty;
      }
      items.resize(i - 1);
      break;
    }
    if (!v.isText()) {
      items.erase(items.begin() + static_cast<long>(i - 1));
      if (removed) {
        removed(i);
      }
      continue;
    }
    longest = std::max(longest, v.text().size());
    ++i;
  }
  return 0;
}

// Above the first item the list goes on at the last, below the last at the
// first, when it wraps. REQUIRES: mode is kPickAboveFirst or kPickBelowLast.
inline PickAnswer wrapAround(Context& ctx, PickMode mode, bool wraps) {
  if (wraps) {
    ctx.keyboard.putKey(mode == kPickAboveFirst ? key::kCtrlPgDn : key::kCtrlPgUp);
  }
  return kPickGoOn;
}

// Home and End go to the first and last item; false for any other key.
inline bool homeOrEnd(Context& ctx, int k) {
  if (k != key::kHome && k != key::kEnd) {
    return false;
  }
  ctx.keyboard.putKey(k == key::kHome ? key::kCtrlPgUp : key::kCtrlPgDn);
  return true;
}

// What a list does on the keys every list knows alike: Return chooses, Esc
// ends, Home and End go to the ends; nothing for any other key.
inline std::optional<PickAnswer> commonKey(Context& ctx, int k) {
  if (k == key::kReturn) {
    return kPickChoose;
  }
  if (k == key::kEsc) {
    return kPickEnd;
  }
  if (homeOrEnd(ctx, k)) {
    return kPickGoOn;
  }
  return std::nullopt;
}

// A key-help or hint row that the box covers is not used.
inline void dropCoveredRows(double top, double bottom, std::optional<double>& keyHelpRow,
                            std::optional<double>& hintRow) {
  for (std::optional<double>* row : {&keyHelpRow, &hintRow}) {
    if (*row && **row >= top && **row <= bottom) {
      row->reset();
    }
  }
}

// The first or last row a box may use beside a key-help or hint row near
// the top or bottom of the screen.
inline double rowBeside(const std::optional<double>& row, bool top) {
  if (top) {
    return row && *row < 4 ? *row + 1 : 0;
  }
  return row && *row > kLastRow - 4 ? *row - 1 : kLastRow;
}

// The edges of a box, as the lists keep them.
struct Edges {
  double& top;
  double& left;
  double& bottom;
  double& right;
};

// Automatic placement: the edges that are kAutomatic shrink the box to
// `height` rows and `width` columns, frame included, centred in the room
// beside the key-help and hint rows; a row the box then covers is not used.
inline void placeBox(Edges box, double height, double width, std::optional<double>& keyHelpRow,
                     std::optional<double>& hintRow) {
  auto centre = [](double& low, double& high, double need) {
    if (double s = high - low + 1 - need; s > 0) {
      low += s / 2;
      high -= s / 2;
    }
  };
  if (box.top == kAutomatic || box.bottom == kAutomatic) {
    if (box.top == kAutomatic) {
      box.top = std::max(rowBeside(keyHelpRow, true), rowBeside(hintRow, true));
    }
    if (box.bottom == kAutomatic) {
      box.bottom = std::min(rowBeside(keyHelpRow, false), rowBeside(hintRow, false));
    }
    centre(box.top, box.bottom, height);
  }
  if (box.left == kAutomatic || box.right == kAutomatic) {
    if (box.left == kAutomatic) {
      box.left = 0;
    }
    if (box.right == kAutomatic) {
      box.right = kLastCol;
    }
    centre(box.left, box.right, width);
  }
  dropCoveredRows(box.top, box.bottom, keyHelpRow, hintRow);
}

// Clears `row`, saving it first when the list restores the screen.
inline void takeRow(Context& ctx, int row, bool keep, std::vector<SavedRect>& saved) {
  if (keep) {
    saved.push_back(ctx.screen.saveRow(row));
  }
  ctx.screen.clearRow(row);
}

// The upper-case form of a character key that is one of `choosers`.
inline std::optional<char> chooser(int k, TextView choosers) {
  if (!key::isCharacter(k)) {
    return std::nullopt;
  }
  char c = static_cast<char>(cp437::upper(static_cast<uint8_t>(k)));
  if (choosers.bytes().find(c) == std::string_view::npos) {
    return std::nullopt;
  }
  return c;
}

}  // namespace vok::list_keys
