// H_TEXTFE: a text shown in a framed window.
//
// The text (a help-file text section; helpview reads one by name) is cut at
// CR LF into at most 23 lines of at most 76 characters (a line starting
// with the bell character is shown empty). Then the window either waits for
// a key or a time-out and is removed, stays for good, or stays so that a
// later call without arguments removes it. While it waits, a key with a
// program-wide handler (F1) runs its handler and the window stays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"

namespace vok {

// The window left open, kept for the whole run (at most one).
struct TextWindowState {
  std::optional<SavedRect> cH_TextfeF;  // screen under the window
  double nH_TextfeO = 0, nH_TextfeL = 0, nH_TextfeU = 0, nH_TextfeR = 0;
  std::optional<double> nH_TextfeZ;     // hint row
  std::optional<SavedRect> cH_TextfeH;  // the whole hint row
};

// The wait that leaves the window standing for good.
inline constexpr double kTextWindowStays = 100;

struct TextWindowArgs {
  std::optional<double> top, left, bottom, right;  // 100 = automatic
  std::optional<bool> centred;                     // absent: true
  // > 0: seconds, then removed; kTextWindowStays: stays; else kept open.
  std::optional<double> wait;
  std::optional<double> hintRow;
  std::optional<Text> hint;
  std::optional<std::string> color;
};

// Result of a text without a line that holds a character.
inline constexpr int kTextWindowEmpty = -3;

// Returns 0 or kTextWindowEmpty (nothing is drawn then).
int H_TEXTFE(Context& ctx, TextWindowState& state, TextView text, const TextWindowArgs& args);
// Closes the window left open (does nothing without one); returns 0.
int H_TEXTFE(Context& ctx, TextWindowState& state);

}  // namespace vok
