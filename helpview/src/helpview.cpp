/*
 * Draws help sections on the text screen and handles the help key. H_TEXT paints a section
 * straight into a rectangle, H_TEXTFE passes one on to the text window, and H_TEXTBR runs a viewer
 * in a framed window and then puts the screen back. ONLINE_HIL gathers the names of the active
 * functions, lets H_TEXTKO pick the first that has a section, and opens it with H_TEXTBR. A
 * BrowserState lives for one H_TEXTBR call and carries the line surplus to the key callback
 * XMEMFUNC.
 */
#include "helpview/helpview.h"

#include <algorithm>
#include <vector>

#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/geometry.h"
#include "toolkit/prompts.h"
#include "widgets/text_viewer.h"

namespace vok {
using namespace vok::literals;

namespace {

struct Box {
  int top, left, bottom, right;
};

Box boxOf(const TextArea& a) {
  return {cellOf(a.top.value_or(0)), cellOf(a.left.value_or(0)),
          cellOf(a.bottom.value_or(kLastRow)), cellOf(a.right.value_or(kLastCol))};
}

// Viewer width of the help lines: wider than the window, so the view
// scrolls sideways.
constexpr int kHelpLineLength = 124;
constexpr int kCountedLineLength = 79;

// The help browser's state, seen by its key callback.
struct BrowserState {
  int lineSurplus = 0;
  int repeatCount = 0;
};

// Past lineSurplus, or on Return, discard is called each time. For Left and Right it is called
// five times, then the sixth call leaves it out and restarts the count; other keys do not reset
// the count.
int XMEMFUNC(Context& ctx, BrowserState& s, ViewerCall kind, int line, int /*column*/) {
  if (kind == kViewerStart) {
    return 0;
  }
  int last = ctx.keyboard.lastKey();
  if (line > s.lineSurplus || last == key::kReturn) {
    ctx.keyboard.discard();
  } else if (last == key::kRight || last == key::kLeft) {
    if (s.repeatCount < 5) {
      ctx.keyboard.discard();
      ++s.repeatCount;
    } else {
      s.repeatCount = 0;
    }
  }
  return 0;
}

}  // namespace

int H_TEXT(Context& ctx, int handle, std::string_view section, const TextArea& area,
           std::optional<std::string_view> color) {
  Text sectionText;
  int n = XTEXTBLOCK(ctx, handle, section, sectionText);
  if (n < 0) {
    return n;
  }
  std::string_view text = sectionText.bytes();
  std::optional<ColorGuard> guard;
  if (color) {
    guard.emplace(ctx.screen, ctx.screen.isColor() ? *color : "w/n");
  }
  Box b = boxOf(area);
  int width = b.right - b.left + 1;
  int row = b.top;
  std::size_t pos = 0;
  for (; row <= b.bottom; ++row) {
    auto end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      break;
    }
    std::string line(text.substr(pos, end - pos));
    pos = end + 2;
    // The max keeps a rectangle whose right edge lies left of its left edge from turning into a
    // huge unsigned size.
    line.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    ctx.screen.write(row, b.left, TextView::ofBytes(line));
  }
  if (row <= b.bottom) {
    ctx.screen.clear({row, b.left, b.bottom, b.right});
  }
  return 0;
}

int H_TEXTBR(Context& ctx, int handle, std::string_view section, const BrowserArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_TEXTBR");
  Box b = boxOf(args.area);
  // Gives no row when the argument is absent or lies within the window, where the message would
  // overwrite the frame or the text.
  auto given = [&](const std::optional<double>& row) -> std::optional<int> {
    if (!row || (*row >= b.top && *row <= b.bottom)) {
      return std::nullopt;
    }
    return cellOf(*row);
  };
  std::optional<int> keyRow = given(args.keyHelpRow), hintRow = given(args.hintRow);
  std::optional<ColorGuard> guard;
  if (args.color) {
    guard.emplace(ctx.screen, ctx.screen.isColor() ? *args.color : "w/n");
  }

  Rect win{b.top, b.left, b.bottom, b.right};
  SavedRect under = ctx.screen.save(win);
  ctx.screen.clear(win);
  ctx.screen.frame(win);
  std::optional<SavedRect> keySaved, hintSaved;
  if (keyRow) {
    keySaved = ctx.screen.saveRow(*keyRow);
    ctx.screen.clearRow(*keyRow);
    H_CENTS(ctx, *keyRow,
            "Beenden: <Return> oder <Escape>  Scrollen: <Cursor>  Blättern: <Bild>"_cp);
  }
  if (hintRow) {
    hintSaved = ctx.screen.saveRow(*hintRow);
    ctx.screen.clearRow(*hintRow);
    if (args.hint) {
      H_CENTS(ctx, *hintRow, args.hint->view().substr(0, kCols));
    }
  }

  Text sectionText;
  int result = 0;
  int n = XTEXTBLOCK(ctx, handle, section, sectionText);
  // Both failures appear as text in the window, but only a read error changes the return value; a
  // missing section still returns 0.
  if (n == kHelpReadError) {
    sectionText = "Es ist ein Fehler beim Lesen\r\naus der Datei aufgetreten!\r\n"_cp;
    result = -1;
  } else if (n < 0) {
    sectionText = "Zu diesem Kapitel sind keine\r\nHilfe-Informationen vorhanden!\r\n"_cp;
  }

  // Text behind the section's last line end is never shown.
  std::string_view text = sectionText.bytes();
  auto lastEnd = text.rfind("\r\n");
  text = text.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 2);

  BrowserState state;
  int lines = 0;
  for (std::size_t pos = 0;;) {
    auto end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      break;
    }
    int len = static_cast<int>(end - pos);
    // A long line counts as several rows of 79: 80 characters give (80 + 78) / 79 = 2. An empty
    // line gives 0 and is raised to 1.
    lines += std::max(1, (len + kCountedLineLength - 1) / kCountedLineLength);
    pos = end + 2;
  }
  state.lineSurplus = lines - (b.bottom - b.top - 2);

  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  KeySavePair pair =
      keyPair({key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd, key::kPgUp,
               key::kPgDn, key::kCtrlLeft, key::kCtrlRight, key::kCtrlHome, key::kCtrlEnd,
               key::kCtrlPgUp, key::kCtrlPgDn, key::kEsc, key::kReturn});
  // An early return between here and the end would skip the second H_KEY call and leave the cursor
  // and the saved screen parts unrestored.
  H_KEY(ctx, pair);
  ViewerOptions options;
  options.lineLength = kHelpLineLength;
  textViewer(
      ctx, {b.top + 1, b.left + 1, b.bottom - 1, b.right - 1}, TextView::ofBytes(text),
      [&](ViewerCall kind, int line, int column) {
        int answer = XMEMFUNC(ctx, state, kind, line, column);
        // The key help names Return as a way out: close on it.
        if (kind != kViewerStart && ctx.keyboard.lastKey() == key::kReturn) {
          // Comes after XMEMFUNC, which calls discard on Return; in the other order that call
          // would follow the Esc put in here.
          ctx.keyboard.putKey(key::kEsc);
        }
        return answer;
      },
      options);
  H_KEY(ctx, pair);
  ctx.screen.setCursor(cursorRow, cursorCol);
  ctx.screen.setCursorShape(shape);
  guard.reset();
  // Restores in the reverse order of saving. If both rows are the same, the hint's copy holds the
  // key help, so the older copy in keySaved must come last.
  if (hintSaved) {
    ctx.screen.restore(*hintSaved);
  }
  if (keySaved) {
    ctx.screen.restore(*keySaved);
  }
  ctx.screen.restore(under);
  return result;
}

void ONLINE_HIL(Context& ctx, int handle, const std::string& color, const HandlerCall& call) {
  if (call.function == "ONLINE_HIL" || call.function == "H_TEXTBR") {
    return;
  }
  List candidates;
  // Collected before ActiveFunction enters this handler's own name, so that it does not become a
  // candidate.
  for (const std::string& name : ctx.keyboard.trace().innermostFirst()) {
    candidates.emplace_back(name);
  }
  ActiveFunction active(ctx.keyboard.trace(), "ONLINE_HIL");
  Text found;
  Value list(std::move(candidates));
  // The result is not needed: without a match found stays empty, and H_TEXTBR shows its own
  // message when it cannot get the section.
  H_TEXTKO(ctx, handle, list, found);
  BrowserArgs args;
  args.area = {6, 9, 18, 70};
  args.keyHelpRow = 24;
  args.hintRow = 23;
  args.hint = "VOKTARIS Hilfefunktion"_cp;
  args.color = color;
  H_TEXTBR(ctx, handle, found.bytes(), args);
}

int H_TEXTFE(Context& ctx, TextWindowState& state, int handle, std::string_view section,
             const TextWindowArgs& args) {
  Text text;
  int n = XTEXTBLOCK(ctx, handle, section, text);
  if (n < 0) {
    return n;
  }
  return H_TEXTFE(ctx, state, text, args);
}

}  // namespace vok
