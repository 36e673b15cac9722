// The read-only text viewer with a callback.
//
// Shows a text (lines ending in CR LF; a line longer than the formatted
// line length is cut at that length, not at a word) in a rectangle,
// scrolled by the cursor keys: Up and Down by line, Left and Right by
// column (the view scrolls sideways when lines are wider than the
// rectangle), PgUp and PgDn by page, Home and End to the start and end of
// the line when the line is wider than the view and that scrolls it, else
// (and Ctrl+Home and Ctrl+End always) to the first and last line of the
// text, Ctrl+PgUp and Ctrl+PgDn to the start and end of the text, Ctrl+Left
// and Ctrl+Right by word, Return to the next line. Esc ends
// the viewer. A key with a handler in the program-wide table runs its
// handler.
//
// The callback is called with (kind, line from 1, column from 0), the kinds
// below. The answer 0 lets the viewer go on with its own handling.
#pragma once

#include <functional>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"

namespace vok {

// Why the callback is called.
enum ViewerCall : int {
  kViewerIdle = 0,        // no key is waiting (after each key)
  kViewerUnknownKey = 1,  // a key the viewer does not handle
  kViewerStart = 3,       // once, at the start
};

using ViewerCallback = std::function<int(ViewerCall kind, int line, int column)>;

struct ViewerOptions {
  int lineLength = 79;  // lines are formatted to at most this many characters
  int tabSize = 4;
};

void textViewer(Context& ctx, Rect area, TextView text, const ViewerCallback& callback,
                const ViewerOptions& options = {});

}  // namespace vok
