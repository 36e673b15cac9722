// Showing help-file text sections: painting one into a rectangle (the
// logo), the text window over a section, the scrollable help window, and
// the F1 context help.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"
#include "toolkit/text_window.h"

namespace vok {

struct TextArea {
  std::optional<double> top, left, bottom, right;  // absent: the whole screen
};

// Paints a section line by line into the rectangle, cut or filled to its
// width, and clears the rows below the text. Returns 0, or the section
// reader's negative result (nothing is drawn then).
int H_TEXT(Context& ctx, int handle, std::string_view section, const TextArea& area = {},
           std::optional<std::string_view> color = std::nullopt);

// H_TEXTFE over section `section` of the help file (toolkit/text_window.h).
// Returns 0, kTextWindowEmpty, or the section reader's negative result.
int H_TEXTFE(Context& ctx, TextWindowState& state, int handle, std::string_view section,
             const TextWindowArgs& args);

struct BrowserArgs {
  TextArea area;
  std::optional<double> keyHelpRow;
  std::optional<double> hintRow;
  std::optional<Text> hint;
  std::optional<std::string> color;
};

// Shows a section in a framed, scrollable, read-only window until the user
// closes it with Esc or Return. Returns 0, or -1 after a read error.
int H_TEXTBR(Context& ctx, int handle, std::string_view section, const BrowserArgs& args);

// The F1 handler: shows the help chapter of the innermost active function
// that has one, in the help window (rows 6 to 18, columns 9 to 70).
void ONLINE_HIL(Context& ctx, int handle, const std::string& color, const HandlerCall& call);

}  // namespace vok
