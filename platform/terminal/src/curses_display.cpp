#include "curses_display.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "terminal/cell_style.h"
#include "terminal/size_notice.h"

namespace vok {

void CursesDisplay::invalidate() {
  valid_ = false;
  small_ = false;
  shape_ = -1;
  if (session_.isOpen()) {
    clearok(curscr, TRUE);
  }
}

void CursesDisplay::show(const Screen& screen) {
  if (!session_.isOpen()) {
    return;
  }
  int rows = getmaxy(stdscr);
  int cols = getmaxx(stdscr);
  if (rows < kRows || cols < kCols) {
    if (!small_ || rows != smallRows_ || cols != smallCols_) {
      drawTooSmall(rows, cols);
    }
    return;
  }
  if (small_) {
    invalidate();
  }
  if (valid_ && screen.version() == version_) {
    return;
  }
  if (!valid_) {
    werase(stdscr);
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = screen.cell(r, c);
      Cell& shown = shown_[static_cast<std::size_t>(r) * kCols + static_cast<std::size_t>(c)];
      if (!valid_ || cell != shown) {
        drawCell(r, c, cell);
        shown = cell;
      }
    }
  }
  valid_ = true;
  version_ = screen.version();
  int shape = static_cast<int>(screen.cursorShape());
  if (shape != shape_) {
    // Some entries' "very visible" does not undo "invisible" (tmux: cvvis
    // lacks ?25h), so the insert shape goes through the normal one.
    if (shape == 2) {
      curs_set(1);
    }
    curs_set(shape);
    shape_ = shape;
  }
  wmove(stdscr, screen.cursorRow(), screen.cursorCol());
  wrefresh(stdscr);
}

void CursesDisplay::drawCell(int row, int col, const Cell& cell) {
  terminal::CellStyle st = terminal::cellStyle(cell.attr, session_.colorMode());
  attr_t a = A_NORMAL;
  if (st.bold) {
    a |= A_BOLD;
  }
  if (st.blink) {
    a |= A_BLINK;
  }
  if (st.reverse) {
    a |= A_REVERSE;
  }
  wchar_t glyph = session_.utf8() ? static_cast<wchar_t>(cp437::toUnicode(cell.ch))
                                  : static_cast<wchar_t>(terminal::asciiGlyph(cell.ch));
  if (st.invisible) {
    glyph = L' ';
  }
  wchar_t text[2] = {glyph, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, a, static_cast<short>(st.pair), nullptr);
  // The bottom right cell reports ERR (the cursor cannot go on) but is drawn.
  mvwadd_wch(stdscr, row, col, &cc);
}

void CursesDisplay::drawTooSmall(int rows, int cols) {
  small_ = true;
  smallRows_ = rows;
  smallCols_ = cols;
  valid_ = false;
  std::vector<std::wstring> lines =
      terminal::wrapWords(terminal::sizeNoticeText(rows, cols, session_.utf8()), cols);
  werase(stdscr);
  const int count = std::min(rows, static_cast<int>(lines.size()));
  const int top = std::max(0, (rows - count) / 2);
  for (int i = 0; i < count; ++i) {
    const std::wstring& line = lines[static_cast<std::size_t>(i)];
    const int width = static_cast<int>(line.size());
    mvwaddnwstr(stdscr, top + i, (cols - width) / 2, line.c_str(), width);
  }
  curs_set(0);
  shape_ = 0;
  wrefresh(stdscr);
}

}  // namespace vok
