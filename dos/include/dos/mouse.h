// H_MAUSI: the mouse as a key generator.
//
// Installs a handler in the mouse driver that turns movement and the two
// buttons into keys: by default moving gives the cursor keys, the right
// button Return and the left button Esc. A key is placed into the keyboard
// buffer only when nothing is waiting, so at most one mouse key ever waits;
// horizontal movement wins over vertical, movement over buttons.
#pragma once

#include <array>
#include <vector>

#include "platform/context.h"
#include "platform/value.h"

namespace vok {

// The default settings: right button Return, left button Esc, Right, Left,
// Up and Down for the movements, sensitivity 16.
inline constexpr std::array<int, 7> kMausDefaults{13, 27, 4, 19, 5, 24, 16};

// kMausDefaults as H_MAUSI's arguments (what the program installs).
inline std::vector<Value> mausDefaultArgs() {
  return std::vector<Value>(kMausDefaults.begin(), kMausDefaults.end());
}

// The settings and the driver state saved at the first installation; kept
// between calls for the whole run.
struct MausState {
  // Right button, left button, right, left, up, down; then the sensitivity.
  std::array<int, 7> settings = kMausDefaults;
  bool installed = false;
  MouseHandler previousHandler;
  MouseSensitivity previousSensitivity;
};

// With one to seven arguments installs or updates the handler; with none
// removes it. Each argument is a number or empty (the default).
// Returns 0, -1 when there is no mouse, -2 when an argument is neither a
// number nor empty (nothing changes then).
int H_MAUSI(Context& ctx, MausState& state, const std::vector<Value>& args);

}  // namespace vok
