// The scrolling pick list.
//
// Details the header leaves open:
//   - a selectable list shorter than the items leaves the rest selectable;
//   - PgUp on the first and PgDn on the last selectable item count as moving
//     past the end (kPickAboveFirst and kPickBelowLast); the jumps (Ctrl+Home, Ctrl+End,
//     Ctrl+PgUp, Ctrl+PgDn) never do, so a callback that wraps on those
//     and places Ctrl+PgUp for Home does not bounce to the other end;
//   - after the idle call the current item is drawn highlighted again, so a
//     callback may recolour the rectangle and the bar still shows;
//   - without any selectable item the callback is called with kPickNoItem before
//     each key; Esc ends such a list with 0 whatever the callback answers, so
//     it cannot hold the user;
//   - without a callback, Return chooses and Esc ends with 0.
#include "widgets/pick_list.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok {

namespace {

// Begins an item shown from further right: "«" in code page 437.
constexpr uint8_t kLeftOutMark = 0xAE;

int defaultCallback(Keyboard& keyboard, PickMode mode) {
  if (mode == kPickNoItem) {
    return kPickEnd;
  }
  if (mode == kPickOtherKey) {
    if (keyboard.lastKey() == key::kReturn) {
      return kPickChoose;
    }
    if (keyboard.lastKey() == key::kEsc) {
      return kPickEnd;
    }
  }
  return kPickGoOn;
}

class PickList {
 public:
  PickList(Context& ctx, Rect area, const std::vector<Text>& items, const PickCallback& callback,
           const PickOptions& options)
      : ctx_(ctx),
        area_(area),
        items_(items),
        callback_(callback),
        options_(options),
        n_(static_cast<int>(items.size())),
        rows_(std::max(1, area.bottom - area.top + 1)),
        width_(std::max(0, area.right - area.left + 1)) {}

  int run() {
    current_ = n_ == 0 ? 0 : std::clamp(options_.initialItem, 1, n_);
    if (current_ > 0 && !selectable(current_)) {
      int next = step(current_, +1);
      current_ = next != 0 ? next : step(current_, -1);
    }
    if (current_ == 0) {
      return runWithoutChoice();
    }
    top_ = std::clamp(current_ - std::clamp(options_.initialRow, 0, rows_ - 1), 1, maxTop());
    drawAll();

    Keyboard& keyboard = ctx_.keyboard;
    while (true) {
      if (keyboard.nextKey() == 0) {
        if (auto result = answer(call(kPickIdle), keyboard.lastKey())) {
          return *result;
        }
        drawRow(current_ - top_);
      }
      int k = keyboard.waitKey();
      if (keyboard.hasHandler(k)) {
        keyboard.dispatch(k, {ctx_.keyboard.trace().innermost(), 0, ""});
        keyboard.setLastKey(k);
        continue;
      }
      PickMode mode = move(k);
      if (mode != kPickIdle) {
        if (auto result = answer(call(mode), k)) {
          return *result;
        }
      }
    }
  }

 private:
  bool selectable(int item) const {
    auto i = static_cast<std::size_t>(item - 1);
    return i >= options_.selectable.size() || options_.selectable[i];
  }
  // The nearest selectable item from `from` on in direction dir; 0 if none.
  int step(int from, int dir) const {
    for (int i = from; i >= 1 && i <= n_; i += dir) {
      if (selectable(i)) {
        return i;
      }
    }
    return 0;
  }
  int maxTop() const { return std::max(1, n_ - rows_ + 1); }
  int row() const { return current_ - top_; }

  int call(PickMode mode) {
    int r = mode == kPickNoItem ? 0 : row();
    return callback_ ? callback_(mode, current_, r) : defaultCallback(ctx_.keyboard, mode);
  }

  // Applies the callback's answer; a result ends the list.
  std::optional<int> answer(int a, int k) {
    switch (a) {
      case kPickEnd:
        return 0;
      case kPickChoose:
        return current_;
      case kPickSearch:
        search(k);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  void search(int k) {
    if (!key::isCharacter(k)) {
      return;
    }
    uint8_t wanted = cp437::upper(static_cast<uint8_t>(k));
    for (int s = 1; s <= n_; ++s) {
      int i = (current_ - 1 + s) % n_ + 1;
      std::string_view item = items_[i - 1].bytes();
      if (selectable(i) && !item.empty() && cp437::upper(static_cast<uint8_t>(item[0])) == wanted) {
        moveTo(i, top_);
        return;
      }
    }
  }

  // Handles a movement key; returns the callback mode it calls for, or
  // kPickIdle when the key was dealt with.
  PickMode move(int k) {
    switch (k) {
      case key::kUp: {
        int p = step(current_ - 1, -1);
        if (p == 0) {
          return kPickAboveFirst;
        }
        moveTo(p, top_);
        return kPickIdle;
      }
      case key::kDown: {
        int p = step(current_ + 1, +1);
        if (p == 0) {
          return kPickBelowLast;
        }
        moveTo(p, top_);
        return kPickIdle;
      }
      case key::kPgUp: {
        if (step(current_ - 1, -1) == 0) {
          return kPickAboveFirst;
        }
        int target = std::max(1, current_ - rows_);
        int p = step(target, -1);
        moveTo(p != 0 ? p : step(target, +1), std::max(1, top_ - rows_));
        return kPickIdle;
      }
      case key::kPgDn: {
        if (step(current_ + 1, +1) == 0) {
          return kPickBelowLast;
        }
        int target = std::min(n_, current_ + rows_);
        int p = step(target, +1);
        moveTo(p != 0 ? p : step(target, -1), std::min(maxTop(), top_ + rows_));
        return kPickIdle;
      }
      case key::kCtrlHome: {
        int p = step(top_, +1);
        if (p != 0 && p < top_ + rows_) {
          moveTo(p, top_);
        }
        return kPickIdle;
      }
      case key::kCtrlEnd: {
        int p = step(std::min(n_, top_ + rows_ - 1), -1);
        if (p >= top_) {
          moveTo(p, top_);
        }
        return kPickIdle;
      }
      case key::kCtrlPgUp:
        moveTo(step(1, +1), top_);
        return kPickIdle;
      case key::kCtrlPgDn:
        moveTo(step(n_, -1), top_);
        return kPickIdle;
      default:
        return kPickOtherKey;
    }
  }

  // Makes `item` current with the window starting at `top` as far as that
  // keeps the item in view; redraws what changed.
  void moveTo(int item, int top) {
    int oldCurrent = current_;
    int oldTop = top_;
    current_ = item;
    top_ = std::clamp(top, std::max(1, current_ - rows_ + 1), current_);
    top_ = std::clamp(top_, 1, maxTop());
    if (top_ != oldTop) {
      drawAll();
    } else if (current_ != oldCurrent) {
      drawRow(oldCurrent - top_);
      drawRow(current_ - top_);
    }
  }

  // The current item, when it is wider than the rectangle, shows its end
  // (in a directory tree the name, after the branch lines), "«" marking
  // what is left out.
  std::string scrolledToItsEnd(std::string text) const {
    const std::size_t last = text.find_last_not_of(' ');
    const auto width = static_cast<std::size_t>(width_);
    if (last == std::string::npos || last < width || width < 2) {
      return text;
    }
    return static_cast<char>(kLeftOutMark) + text.substr(last + 2 - width, width - 1);
  }

  void drawRow(int r) {
    if (r < 0 || r >= rows_) {
      return;
    }
    Screen& screen = ctx_.screen;
    int item = top_ + r;
    std::string text;
    uint8_t attr = screen.standard();
    if (item >= 1 && item <= n_) {
      text = items_[item - 1].bytes();
      if (item == current_) {
        attr = screen.enhanced();
        text = scrolledToItsEnd(text);
      } else if (!selectable(item)) {
        attr = screen.unselected();
      }
    }
    text.resize(static_cast<std::size_t>(width_), ' ');
    for (int x = 0; x < width_; ++x) {
      screen.put(area_.top + r, area_.left + x, static_cast<uint8_t>(text[x]), attr);
    }
  }

  void drawAll() {
    for (int r = 0; r < rows_; ++r) {
      drawRow(r);
    }
  }

  int runWithoutChoice() {
    top_ = 1;
    drawAll();
    Keyboard& keyboard = ctx_.keyboard;
    int k = 0;
    while (true) {
      int a = call(kPickNoItem);
      if (a == kPickEnd || a == kPickChoose || k == key::kEsc) {
        return 0;
      }
      k = keyboard.waitKey();
      if (keyboard.hasHandler(k)) {
        keyboard.dispatch(k, {ctx_.keyboard.trace().innermost(), 0, ""});
        keyboard.setLastKey(k);
        k = 0;
      }
    }
  }

  Context& ctx_;
  Rect area_;
  const std::vector<Text>& items_;
  const PickCallback& callback_;
  const PickOptions& options_;
  int n_;
  int rows_;
  int width_;
  int current_ = 0;
  int top_ = 1;
};

}  // namespace

int pickList(Context& ctx, Rect area, const std::vector<Text>& items, const PickCallback& callback,
             const PickOptions& options) {
  return PickList(ctx, area, items, callback, options).run();
}

}  // namespace vok
