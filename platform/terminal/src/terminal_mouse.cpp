/*
 * Turns pointer reports in character cells into relative motion and button state, and calls the
 * installed handler on a move or a press. Terminal tracking is probed once, on first need, and
 * then follows whether a handler is set.
 */
#include "terminal/terminal_mouse.h"

#include <algorithm>

namespace vok {

TerminalMouse::TerminalMouse(std::function<bool(bool on)> tracking)
    : tracking_(std::move(tracking)) {}

bool TerminalMouse::supported() {
  if (probed_ < 0) {
    probed_ = tracking_ && tracking_(true) ? 1 : 0;
    tracking_on_ = probed_ == 1;
    // The probe itself switches tracking on, so without a handler it has to go off again.
    if (tracking_on_ && !handler_) {
      tracking_(false);
      tracking_on_ = false;
    }
  }
  return probed_ == 1;
}

bool TerminalMouse::reset() {
  motion_ = {};
  return supported();
}

MouseHandler TerminalMouse::swapHandler(MouseHandler handler) {
  std::swap(handler, handler_);
  bool want = static_cast<bool>(handler_);
  if (supported() && want != tracking_on_) {
    tracking_(want);
    tracking_on_ = want;
    known_ = false;  // no reports came while it was off
  }
  return handler;
}

MouseMotion TerminalMouse::readMotion() {
  MouseMotion m = motion_;
  motion_ = {};
  return m;
}

int TerminalMouse::mickeys(int cells, int sensitivity) {
  // Rounds to the nearest whole number, but never below 1, so low sensitivity cannot swallow a
  // move.
  int per =
      std::max(1, (kMickeysPerCell * sensitivity + kDefaultSensitivity / 2) / kDefaultSensitivity);
  return cells * per;
}

bool TerminalMouse::report(const PointerReport& r) {
  bool moved = false;
  // With no known position there is nothing to measure from; such a report only sets one.
  if (known_ && (r.row != row_ || r.col != col_)) {
    motion_.horizontal += mickeys(r.col - col_, sens_.horizontal);
    motion_.vertical += mickeys(r.row - row_, sens_.vertical);
    moved = true;
  }
  known_ = true;
  row_ = r.row;
  col_ = r.col;
  buttons_ = (buttons_ | r.pressed) & ~r.released;
  // Called last, so the handler finds this report's motion and buttons already stored.
  if ((moved || r.pressed != 0) && handler_) {
    handler_();
    return true;
  }
  return false;
}

void TerminalMouse::stop() {
  if (tracking_on_) {
    tracking_(false);
    tracking_on_ = false;
  }
}

}  // namespace vok
