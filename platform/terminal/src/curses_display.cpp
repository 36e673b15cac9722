#include "curses_display.h"

#include <curses.h>
#include <term.h>  // tputs; its capability macros stay unused here
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "terminal/cell_style.h"
#include "terminal/size_notice.h"

namespace vok {
namespace {

// Unchanged cells between two changed ones on a row are written again
// when there are at most this many: fewer bytes than moving the cursor.
constexpr int kMaxGap = 4;

// A terminfo string, or "" when the entry has none.
std::string stringCapability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is no string capability.
  if (s == nullptr || reinterpret_cast<std::intptr_t>(s) == -1) {
    return {};
  }
  return s;
}

// Where vid_puts sends the bytes it would write; nullptr drops them.
std::string* gSink = nullptr;
int toSink(int ch) {
  if (gSink != nullptr) {
    gSink->push_back(static_cast<char>(ch));
  }
  return ch;
}

void appendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) {
    out.push_back(digits[--len]);
  }
}

void writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

CursesDisplay::CursesDisplay(CursesSession& session) : session_(session) { out_.reserve(8192); }

void CursesDisplay::invalidate() {
  valid_ = false;
  small_ = false;
  shape_ = -1;
}

// Read once the session is open: the entry and the colour mode are known.
void CursesDisplay::readOutput() {
  output_.ready = true;
  output_.address = stringCapability("cup");
  output_.ansiAddress = output_.address == "\033[%i%p1%d;%p2%dH";
  // With the newline glitch (xenl) the cursor waits at the margin after
  // the last column: nothing scrolls.
  output_.autoMargin = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  output_.marginOff = stringCapability("rmam");
  output_.marginOn = stringCapability("smam");
  moveInStandout_ = tigetflag("msgr") > 0;
  const bool utf8 = session_.utf8();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    std::array<char, 4>& g = glyphs_[static_cast<std::size_t>(b)];
    uint8_t len = 1;
    if (!utf8) {
      g[0] = terminal::asciiGlyph(byte);
    } else {
      const char32_t u = cp437::toUnicode(byte);
      if (u < 0x80) {
        g[0] = static_cast<char>(u);
      } else if (u < 0x800) {
        g[0] = static_cast<char>(0xC0 | (u >> 6));
        g[1] = static_cast<char>(0x80 | (u & 0x3F));
        len = 2;
      } else {
        g[0] = static_cast<char>(0xE0 | (u >> 12));
        g[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        g[2] = static_cast<char>(0x80 | (u & 0x3F));
        len = 3;
      }
    }
    glyphLength_[static_cast<std::size_t>(b)] = len;
    const terminal::CellStyle st = terminal::cellStyle(byte, session_.colorMode());
    invisible_[static_cast<std::size_t>(b)] = st.invisible;
    plain_[static_cast<std::size_t>(b)] = st.pair == 0 && !st.bold && !st.blink && !st.reverse;
  }
}

// curses clears the screen (and takes the terminal back first, after a
// stop); the cells are written on the cleared screen then.
void CursesDisplay::clearWhole() {
  werase(stdscr);
  clearok(curscr, TRUE);
  wrefresh(stdscr);
  row_ = -1;
  col_ = -1;
  // The attribute state curses left is the one the transitions start from.
  gSink = &out_;
  vid_puts(A_NORMAL, 0, nullptr, toSink);
  gSink = nullptr;
  attr_ = kPlain;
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
  if (!output_.ready) {
    readOutput();
  }
  termRows_ = rows;
  termCols_ = cols;
  out_.clear();
  const bool whole = !valid_;
  if (whole) {
    clearWhole();
  }
  for (int r = 0; r < kRows; ++r) {
    paintRow(screen, r, whole);
  }
  valid_ = true;
  version_ = screen.version();
  setAttr(kPlain);
  moveTo(screen.cursorRow(), screen.cursorCol());
  if (!out_.empty()) {
    writeAll(session_.outputFd(), out_);
  }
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
}

// Writes the row's changed cells (after a clear: those that are not blank)
// in runs, a run's small gaps of unchanged cells written again.
void CursesDisplay::paintRow(const Screen& screen, int row, bool whole) {
  Cell* shown = &shown_[static_cast<std::size_t>(row) * kCols];
  auto differs = [&](int c) {
    const Cell& cell = screen.cell(row, c);
    if (whole) {
      const auto a = static_cast<std::size_t>(cell.attr);
      const bool blank =
          invisible_[a] || (glyphLength_[cell.ch] == 1 && glyphs_[cell.ch][0] == ' ');
      return !(blank && plain_[a]);
    }
    return cell != shown[c];
  };
  int c = 0;
  while (c < kCols) {
    while (c < kCols && !differs(c)) {
      ++c;
    }
    if (c == kCols) {
      break;
    }
    const int start = c;
    int end = c;  // the last changed cell of the run
    for (int next = c + 1; next < kCols && next - end - 1 <= kMaxGap; ++next) {
      if (differs(next)) {
        end = next;
      }
    }
    moveTo(row, start);
    for (int i = start; i <= end; ++i) {
      put(row, i, screen.cell(row, i));
    }
    c = end + 1;
  }
  for (int i = 0; i < kCols; ++i) {
    shown[i] = screen.cell(row, i);
  }
}

void CursesDisplay::put(int row, int col, const Cell& cell) {
  setAttr(cell.attr);
  const std::size_t g = invisible_[cell.attr] ? static_cast<std::size_t>(' ') : cell.ch;
  const char* glyph = glyphs_[g].data();
  const std::size_t len = glyphLength_[g];
  const bool lastColumn = col == termCols_ - 1;
  if (lastColumn && row == termRows_ - 1 && output_.autoMargin) {
    // The bottom right cell would scroll the screen unless the margin is
    // switched off around it; where it cannot be, the cell stays empty.
    if (!output_.marginOff.empty() && !output_.marginOn.empty()) {
      emit(output_.marginOff.c_str());
      out_.append(glyph, len);
      emit(output_.marginOn.c_str());
    }
  } else {
    out_.append(glyph, len);
  }
  if (lastColumn) {
    row_ = -1;  // the cursor waits at the margin or has wrapped
    col_ = -1;
  } else {
    col_ = col + 1;
  }
}

void CursesDisplay::moveTo(int row, int col) {
  if (row == row_ && col == col_) {
    return;
  }
  if (!moveInStandout_ && attr_ != kPlain) {
    setAttr(kPlain);
  }
  if (output_.ansiAddress) {
    out_ += "\033[";
    appendNumber(out_, row + 1);
    out_.push_back(';');
    appendNumber(out_, col + 1);
    out_.push_back('H');
  } else {
    emit(tiparm(output_.address.c_str(), row, col));
  }
  row_ = row;
  col_ = col;
}

// A terminfo string as curses sends it: its padding taken care of.
void CursesDisplay::emit(const char* s) {
  if (s == nullptr) {
    return;
  }
  gSink = &out_;
  tputs(s, 1, toSink);
  gSink = nullptr;
}

void CursesDisplay::setAttr(int attr) {
  if (attr == attr_) {
    return;
  }
  out_ += transition(attr_, attr);
  attr_ = attr;
}

// The bytes that take the terminal from one attribute state to another,
// as curses makes them; curses is left believing in the plain state, as
// the terminal is after every update.
const std::string& CursesDisplay::transition(int from, int to) {
  const int key = (from + 1) << 9 | (to + 1);
  auto it = transitions_.find(key);
  if (it != transitions_.end()) {
    return it->second;
  }
  auto set = [this](int attr) {
    if (attr == kPlain) {
      vid_puts(A_NORMAL, 0, nullptr, toSink);
      return;
    }
    const terminal::CellStyle st =
        terminal::cellStyle(static_cast<uint8_t>(attr), session_.colorMode());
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
    vid_puts(a, static_cast<short>(st.pair), nullptr, toSink);
  };
  std::string bytes;
  set(from);
  gSink = &bytes;
  set(to);
  gSink = nullptr;
  set(kPlain);
  return transitions_.emplace(key, std::move(bytes)).first->second;
}

void CursesDisplay::drawTooSmall(int rows, int cols) {
  small_ = true;
  smallRows_ = rows;
  smallCols_ = cols;
  valid_ = false;
  std::vector<std::wstring> notice =
      terminal::wrapWords(terminal::sizeNoticeText(rows, cols, session_.utf8()), cols);
  werase(stdscr);
  const int count = std::min(rows, static_cast<int>(notice.size()));
  const int top = std::max(0, (rows - count) / 2);
  for (int i = 0; i < count; ++i) {
    const std::wstring& line = notice[static_cast<std::size_t>(i)];
    const int width = static_cast<int>(line.size());
    mvwaddnwstr(stdscr, top + i, (cols - width) / 2, line.c_str(), width);
  }
  curs_set(0);
  shape_ = 0;
  // curses does not know what was written past it: the notice goes on a
  // cleared screen.
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

}  // namespace vok
