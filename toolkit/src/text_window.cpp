/*
 * Shows a framed text window with an optional hint row and takes it down again. The first H_TEXTFE
 * splits the text into lines, works out the box, saves the screen under it and draws. Then the
 * wait argument decides: a timed window is removed here, a staying one is left for good, and
 * otherwise the saved screen goes into the state, from which the second H_TEXTFE restores it.
 */
#include "toolkit/text_window.h"

#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/prompts.h"

namespace vok {
namespace {

constexpr std::size_t kMaxLines = 23;
constexpr std::size_t kMaxWidth = 76;

}  // namespace

int H_TEXTFE(Context& ctx, TextWindowState& state, TextView text, const TextWindowArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_TEXTFE");
  double top = args.top.value_or(0), left = args.left.value_or(0);
  double bottom = args.bottom.value_or(kLastRow), right = args.right.value_or(kLastCol);
  bool centred = args.centred.value_or(true);
  std::optional<double> hintRow = args.hintRow;
  std::optional<ColorGuard> guard;
  if (args.color) {
    guard.emplace(ctx.screen, ctx.screen.isColor() ? *args.color : "w/n");
  }

  std::vector<std::string> lines;
  std::size_t longest = 0;
  bool anyCharacter = false;
  std::size_t pos = 0;
  while (lines.size() < kMaxLines) {
    // Only lines closed by CR LF count: "A\r\nB" shows just "A". A line that begins with the byte
    // 7 becomes an empty one but keeps its row.
    auto end = text.bytes().find("\r\n", pos);
    if (end == std::string::npos) {
      break;
    }
    std::string line(text.bytes().substr(pos, end - pos));
    pos = end + 2;
    if (!line.empty() && line[0] == '\x07') {
      line.clear();
    } else {
      if (line.size() > kMaxWidth) {
        line.resize(kMaxWidth);
      }
      longest = std::max(longest, line.size());
    }
    if (!line.empty()) {
      anyCharacter = true;
    }
    lines.push_back(std::move(line));
  }
  if (!anyCharacter) {
    return kTextWindowEmpty;
  }

  // One automatic row replaces both, even if the other was given. With kLastRow 24, the hint in
  // row 24 and 5 lines, the space is 0 to 23, s is 17 and the window runs from 8.5 to 14.5: five
  // lines and two frame rows.
  if (top == kAutomatic || bottom == kAutomatic) {
    top = hintRow && *hintRow < 4 ? *hintRow + 1 : 0;
    bottom = hintRow && *hintRow > kLastRow - 4 ? *hintRow - 1 : kLastRow;
    double s = bottom - top - static_cast<double>(lines.size()) - 1;
    if (s > 0) {
      top += s / 2;
      bottom -= s / 2;
    }
  }
  if (left == kAutomatic || right == kAutomatic) {
    if (left == kAutomatic) {
      left = 0;
    }
    if (right == kAutomatic) {
      right = kLastCol;
    }
    // A given side still bounds the space in which the window is centred. Left 10, right automatic
    // at 79 and a longest line of 20 give s = 46 and columns 33 to 56.
    double s = right - left - static_cast<double>(longest) - 3;
    if (s > 0) {
      left += s / 2;
      right -= s / 2;
    }
  }
  // The window would cover this row, so the hint is dropped.
  if (hintRow && *hintRow >= top && *hintRow <= bottom) {
    hintRow.reset();
  }

  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  Rect win{cellOf(top), cellOf(left), cellOf(bottom), cellOf(right)};
  SavedRect under = ctx.screen.save(win);
  ctx.screen.clear(win);
  ctx.screen.frame(win);
  std::optional<SavedRect> hintSaved;
  if (hintRow) {
    hintSaved = ctx.screen.saveRow(cellOf(*hintRow));
    ctx.screen.clearRow(cellOf(*hintRow));
    if (args.hint) {
      H_CENTS(ctx, cellOf(*hintRow), *args.hint);
    }
  }
  int inner = cellOf(right - left - 3);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int row = win.top + 1 + static_cast<int>(i);
    if (row > win.bottom - 1) {
      break;
    }
    std::string line = lines[i];
    if (inner >= 0 && static_cast<int>(line.size()) > inner) {
      line.resize(static_cast<std::size_t>(inner));
    }
    int col = win.left + 2;
    if (centred) {
      // Reckoned from the unrounded sides, so that halves are rounded only once, at the end.
      col = cellOf(left + 2 + (right - left - 3 - static_cast<double>(line.size())) / 2);
    }
    ctx.screen.write(row, col, TextView::ofBytes(line));
  }

  double wait = args.wait.value_or(0);
  if (wait > 0 && wait != kTextWindowStays) {
    // Keys typed earlier would otherwise close the window at once.
    ctx.keyboard.discard();
    waitForKey(ctx, wait);
    ctx.screen.restore(under);
    if (hintSaved) {
      ctx.screen.restore(*hintSaved);
    }
    state = {};
  } else if (wait == kTextWindowStays) {
    state = {};
  } else {
    // Overwrites what the state held, so a window still open in it must be taken down first or its
    // saved screen is lost.
    state.cH_TextfeF = std::move(under);
    state.nH_TextfeO = top;
    state.nH_TextfeL = left;
    state.nH_TextfeU = bottom;
    state.nH_TextfeR = right;
    state.nH_TextfeZ = hintRow;
    state.cH_TextfeH = std::move(hintSaved);
  }
  guard.reset();
  ctx.screen.setCursorShape(shape);
  ctx.screen.setCursor(cursorRow, cursorCol);
  return 0;
}

// Each saved part is dropped once restored, so a second call, or one with an empty state, changes
// nothing on the screen.
int H_TEXTFE(Context& ctx, TextWindowState& state) {
  if (state.cH_TextfeF) {
    ctx.screen.restore(*state.cH_TextfeF);
    state.cH_TextfeF.reset();
  }
  if (state.cH_TextfeH) {
    ctx.screen.restore(*state.cH_TextfeH);
    state.cH_TextfeH.reset();
    state.nH_TextfeZ.reset();
  }
  return 0;
}

}  // namespace vok
