// The steps every pick list of the toolkit takes alike (the menus, H_WAHL
// and the colour chooser): the rows around the box, wrapping at the ends,
// Home and End, and the characters that move the highlight by first
// character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "widgets/pick_list.h"

namespace vok::list_keys {

using namespace vok::literals;

// The characters a menu item may start with.
inline constexpr TextView kMenuChoosers = "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÜÖ0123456789([{ "_cp;
// Letters and digits only.
inline constexpr TextView kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÜÖ0123456789"_cp;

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

// A key-help or hint row that the box covers is not used.
inline void dropCoveredRows(double top, double bottom, std::optional<double>& keyHelpRow,
                            std::optional<double>& hintRow) {
  for (std::optional<double>* row : {&keyHelpRow, &hintRow}) {
    if (*row && **row >= top && **row <= bottom) {
      row->reset();
    }
  }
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
