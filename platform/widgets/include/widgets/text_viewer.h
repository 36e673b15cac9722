// The read-only text viewer with a callback.
//
// Shows a text (lines ending in CR LF; a line longer than the formatted
// line length is cut at that length, not at a word) in a rectangle,
// scrolled by the cursor keys: Up and Down by line, Left and Right by
// column (the view scrolls sideways when lines are wider than the
// rectangle), PgUp and PgDn by page, Home and End
// to the start and end of the line, Ctrl+Home and Ctrl+End to the first and
// last line shown, Ctrl+PgUp and Ctrl+PgDn to the start and end of the
// text, Ctrl+Left and Ctrl+Right by word, Return to the next line. Esc ends
// the viewer. A key with a handler in the program-wide table runs its
// handler.
//
// The callback is called with (kind, line from 1, column from 0):
// kind 3 once at the start, kind 0 when no key is waiting (after each key),
// kind 1 for a key the viewer does not handle. The answer 0 lets the viewer
// go on with its own handling.
#pragma once

#include <functional>
#include <string_view>

#include "platform/context.h"

namespace vok {

using ViewerCallback = std::function<int(int kind, int line, int column)>;

struct ViewerOptions {
  int lineLength = 79;  // lines are formatted to at most this many characters
  int tabSize = 4;
};

void textViewer(Context& ctx, Rect area, std::string_view text, const ViewerCallback& callback,
                const ViewerOptions& options = {});

}  // namespace vok
