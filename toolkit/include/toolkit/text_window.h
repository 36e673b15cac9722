// H_TEXTFE: one help-file text section shown in a framed window.
//
// The section is cut at CR LF into at most 23 lines of at most 76
// characters (a line starting with the bell character is shown empty). Then
// the window either waits for a key or a time-out and is removed, stays for
// good, or stays so that a later call without arguments removes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"

namespace vok {

// The window left open, kept for the whole run (at most one).
struct TextWindowState {
  std::optional<SavedRect> cH_TextfeF;  // screen under the window
  double nH_TextfeO = 0, nH_TextfeL = 0, nH_TextfeU = 0, nH_TextfeR = 0;
  std::optional<double> nH_TextfeZ;     // hint row
  std::optional<SavedRect> cH_TextfeH;  // the whole hint row
};

struct TextWindowArgs {
  std::optional<double> top, left, bottom, right;  // 100 = automatic
  std::optional<bool> centred;                     // absent: true
  std::optional<double> wait;  // > 0 (not 100): seconds, then removed; 100: stays; else kept open
  std::optional<double> hintRow;
  std::optional<std::string> hint;
  std::optional<std::string> color;
};

// Returns 0, -3 when the section has no line with a character, or the
// section reader's negative result.
int H_TEXTFE(Context& ctx, TextWindowState& state, int handle, std::string_view section,
             const TextWindowArgs& args);
// Closes the window left open (does nothing without one); returns 0.
int H_TEXTFE(Context& ctx, TextWindowState& state);

}  // namespace vok
