// How H_TBROWS writes to its table: the new record with the column
// defaults, the commit of option 9, and what the user is shown when the
// table refuses a change (a full table, a full disk, a value that does not
// fit): a framed message in the middle of the grid, and the grid put back on
// what the table then holds.
#include <algorithm>

#include "engine.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok::browse_engine {

using namespace vok::literals;

namespace {

constexpr int kBoxWidth = 60;
constexpr int kTextWidth = kBoxWidth - 4;
constexpr double kFailureSeconds = 30;

}  // namespace

store::Status Engine::appendWithDefaults() {
  if (store::Status st = table.appendBlank(); !st) {
    return st;
  }
  const List& defaults = list(kDefaults);
  for (int i = 1; i <= NANZ; ++i) {
    const Value& d = defaults[static_cast<std::size_t>(i - 1)];
    if (!emptyValue(d)) {
      if (store::Status st = table.put(AFELDI[static_cast<std::size_t>(i - 1)], d); !st) {
        return st;
      }
    }
  }
  return store::Status::ok();
}

bool Engine::commit() {
  if (!opt(kCommitOption)) {
    return true;
  }
  if (store::Status st = table.flush(); !st) {
    writeFailed(st);
    return false;
  }
  return true;
}

void Engine::writeFailed(const store::Status& st) {
  Screen& screen = ctx.screen;
  // The box in the middle of the screen, over the grid.
  const int top = 8;
  const int left = (kLastCol + 1 - kBoxWidth) / 2;
  Rect box{top, left, top + 7, left + kBoxWidth - 1};
  {
    SavedRect saved = screen.save(box);
    ColorGuard colour(screen, lineColor);
    CursorShape shape = screen.setCursorShape(CursorShape::kHidden);
    screen.clear(box);
    screen.frame(box);
    H_CENTS(ctx, top + 2, "Die Änderung ist nicht gespeichert worden:"_cp);
    // The reason on up to two rows, broken at a blank.
    TextView rest = st.message().view();
    for (int row = top + 3; row <= top + 4 && !rest.empty(); ++row) {
      std::size_t cut = rest.size();
      if (cut > kTextWidth) {
        cut = rest.bytes().rfind(' ', kTextWidth);
        cut = cut == std::string_view::npos || cut == 0 ? kTextWidth : cut;
      }
      H_CENTS(ctx, row, rest.substr(0, cut));
      rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ')));
    }
    H_CENTS(ctx, top + 6, "Weiter mit einer Taste."_cp);
    tone(220, 3);
    ctx.keyboard.discard();
    waitForKey(ctx, kFailureSeconds);
    screen.setCursorShape(shape);
    screen.restore(saved);
  }
  // The table may have gone back to its last commit: a new record can be
  // gone, the current one can have moved to the end.
  OBROWSE->refreshAll();
  STABILISIE();
  AUFFRISCHE();
  if (onBlankRow()) {
    if (LAPPEND) {
      LISAPPEND = true;
    } else {
      // No visible record left: start again as on an empty table.
      NKEY = key::kDown;
      LGOTKEY = LISAPPEND = LFIRST = true;
      LINSERT = false;
    }
  }
}

}  // namespace vok::browse_engine
