/*
 * Sends keys for mouse events through a handler that H_MAUSI puts into the driver. The arguments
 * are checked in a local copy, stored in MausState and read from there at each event. The first
 * installation also saves the former handler and sensitivity, which a call without arguments
 * restores.
 */
#include "dos/mouse.h"

#include <algorithm>

namespace vok {
namespace {

// The keys the handler may send (on the PC each has its keyboard word).
bool sendable(int k) {
  switch (k) {
    case 13:
    case 4:
    case 19:
    case 5:
    case 24:
    case 18:
    case 3:
    case 9:
    case 271:
    case 27:
    case 28:
      return true;
    default:
      return k <= -1 && k >= -9;
  }
}

// The event handler: one key for what the driver reports, and only into an
// empty buffer.
void onMouseEvent(Context& ctx, const std::array<int, 7>& s) {
  MouseMotion m = ctx.mouse.readMotion();
  int k = 0;
  // A setting of 0 sends nothing, yet horizontal movement still wins and the vertical one is not
  // tried.
  if (m.horizontal > 0) {
    k = s[2];
  } else if (m.horizontal < 0) {
    k = s[3];
  } else if (m.vertical < 0) {
    k = s[4];
  } else if (m.vertical > 0) {
    k = s[5];
  } else {
    int b = ctx.mouse.buttons();
    if (b == kLeftButton) {
      k = s[1];
    } else if (b == kRightButton) {
      k = s[0];
    }
  }
  if (k != 0) {
    ctx.keyboard.pushIfEmpty(k);
  }
}

}  // namespace

int H_MAUSI(Context& ctx, MausState& state, const std::vector<Value>& args) {
  if (!ctx.mouse.reset()) {
    return -1;
  }
  if (args.empty()) {
    if (state.installed) {
      ctx.mouse.setSensitivity(state.previousSensitivity);
      ctx.mouse.swapHandler(std::move(state.previousHandler));
      state.previousHandler = {};
      state.installed = false;
    }
    return 0;
  }
  // Starts from the defaults and not from the settings in force, so an update must repeat what it
  // wants kept.
  std::array<int, 7> s = kMausDefaults;
  for (std::size_t i = 0; i < s.size() && i < args.size(); ++i) {
    if (args[i].isNumber()) {
      s[i] = static_cast<int>(args[i].number());
    } else if (!args[i].isEmpty()) {
      return -2;
    }
  }
  for (std::size_t i = 0; i < 6; ++i) {
    if (s[i] != 0 && !sendable(s[i])) {
      s[i] = kMausDefaults[i];
    }
  }
  s[6] = std::clamp(s[6], 3, 32);
  state.settings = s;

  // The handler holds references, so ctx and state must outlive it.
  auto previous = ctx.mouse.swapHandler([&ctx, &state] { onMouseEvent(ctx, state.settings); });
  // A later call gets our own handler back, which must not overwrite the saved one.
  if (!state.installed) {
    state.previousHandler = std::move(previous);
    state.previousSensitivity = ctx.mouse.sensitivity();
    state.installed = true;
  }
  ctx.mouse.setSensitivity({s[6], s[6], 25});
  ctx.mouse.readMotion();
  return 0;
}

}  // namespace vok
