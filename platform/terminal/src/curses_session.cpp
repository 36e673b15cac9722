#include "curses_session.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "terminal/mouse_report.h"
#include "terminal/size_notice.h"

namespace vok {
namespace {

// What a signal handler needs to give the terminal back, prepared while the
// session opens: only write() and tcsetattr() run in the handler.
struct Restore {
  char bytes[512];
  std::size_t length = 0;
  termios modes{};
  bool haveModes = false;
  int inFd = STDIN_FILENO;
  int outFd = STDOUT_FILENO;
  volatile sig_atomic_t armed = 0;
};
Restore gRestore;
CursesSession* gLive = nullptr;  // the one open session, for exit()

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction gPrevious[std::size(kFatalSignals)];
struct sigaction gPreviousStop;

// Mouse reports of xterm-like terminals: buttons (1000), movement with a
// button down (1002) and without (1003; a terminal that lacks it keeps
// 1002), in the SGR form (1006) where the terminal has it, else as X10.
constexpr std::string_view kMouseOn = "\033[?1000h\033[?1002h\033[?1003h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1003l\033[?1002l\033[?1006l\033[?1000l";

// Writes all bytes or gives up; safe in a signal handler.
void writeAll(int fd, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, bytes + done, length - done);
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
}

void restoreTerminal() {
  if (!gRestore.armed) {
    return;
  }
  gRestore.armed = 0;
  writeAll(gRestore.outFd, gRestore.bytes, gRestore.length);
  if (gRestore.haveModes) {
    ::tcsetattr(gRestore.inFd, TCSANOW, &gRestore.modes);
  }
}

// Gives the terminal back, then lets the signal do what it would have done
// (SA_RESETHAND put the default action back; it fires on return).
void onFatalSignal(int sig) {
  int saved = errno;
  restoreTerminal();
  ::raise(sig);
  errno = saved;
}

// Set by the stop handler once the process goes on again.
volatile sig_atomic_t gResumed = 0;

// A stop (kill -TSTP; Ctrl+Z is a key here) gives the terminal back first,
// as the fatal signals do, and marks the return for CursesSession. Our own
// handler keeps curses from putting one in that it switches off and on
// around every refresh.
void onStop(int) {
  int saved = errno;
  if (gRestore.armed) {
    writeAll(gRestore.outFd, gRestore.bytes, gRestore.length);
    if (gRestore.haveModes) {
      ::tcsetattr(gRestore.inFd, TCSANOW, &gRestore.modes);
    }
  }
  ::kill(::getpid(), SIGSTOP);
  gResumed = 1;
  errno = saved;
}

void onExit() {
  if (gLive != nullptr) {
    gLive->close();
  }
}

// A terminfo string without its padding ("$<5>"), or "" when absent.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is no string capability.
  if (s == nullptr || reinterpret_cast<std::intptr_t>(s) == -1) {
    return {};
  }
  std::string out;
  for (std::size_t i = 0; s[i] != '\0'; ++i) {
    if (s[i] == '$' && s[i + 1] == '<') {
      const char* end = std::strchr(s + i, '>');
      if (end != nullptr) {
        i = static_cast<std::size_t>(end - s);
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool localeIsUtf8() {
  std::string_view cs = nl_langinfo(CODESET);
  return cs == "UTF-8" || cs == "utf8";
}

// What the terminal clears its screen with, the cursor going to the top left.
std::string clearScreen() {
  std::string clear = capability("clear");
  return clear.empty() ? capability("home") + capability("ed") : clear;
}

}  // namespace

std::unique_ptr<CursesSession> CursesSession::open(const TerminalStreams& streams,
                                                   std::string& error) {
  std::unique_ptr<CursesSession> s = closed();
  if (!s->begin(streams, error)) {
    return nullptr;
  }
  return s;
}

std::unique_ptr<CursesSession> CursesSession::closed() {
  return std::unique_ptr<CursesSession>(new CursesSession);
}

bool CursesSession::begin(const TerminalStreams& streams, std::string& error) {
  if (open_) {
    return true;
  }
  if (gLive != nullptr) {
    error = "Das Terminal ist schon in Gebrauch.";
    return false;
  }
  const int inFd = ::fileno(streams.in);
  const int outFd = ::fileno(streams.out);
  if (streams.requireTerminal && (!::isatty(inFd) || !::isatty(outFd))) {
    error = "Kein Terminal: Ein- und Ausgabe müssen ein Terminal sein.";
    return false;
  }
  inFd_ = inFd;
  outFd_ = outFd;
  ownsProcess_ = inFd == STDIN_FILENO && outFd == STDOUT_FILENO;
  std::setlocale(LC_ALL, "");
  if (!localeIsUtf8()) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  utf8_ = localeIsUtf8();

  if (ownsProcess_) {
    gRestore.haveModes = ::tcgetattr(inFd, &gRestore.modes) == 0;
    gRestore.inFd = inFd;
    gRestore.outFd = outFd;
    // Before newterm, which leaves a handler it finds in place alone.
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;  // a wait the stop broke off ends, so the return is seen
    ::sigaction(SIGTSTP, &stop, &gPreviousStop);
    stopHandler_ = true;
  }
  const char* envTerm = std::getenv("TERM");
  std::string term = !streams.term.empty() ? streams.term : envTerm != nullptr ? envTerm : "";
  SCREEN* screen =
      newterm(streams.term.empty() ? nullptr : streams.term.c_str(), streams.out, streams.in);
  if (screen == nullptr) {
    if (stopHandler_) {
      ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
      stopHandler_ = false;
    }
    error = "Das Terminal \"" + term + "\" ist unbekannt.";
    return false;
  }
  screen_ = screen;
  open_ = true;
  if (capability("cup").empty()) {
    close();
    error = "Das Terminal \"" + term +
            "\" kann den Cursor nicht setzen und keinen Vollbildschirm zeigen.";
    return false;
  }
  altScreen_ = !capability("smcup").empty();
  gLive = this;
  static bool exitHook = (std::atexit(onExit), true);
  (void)exitHook;

  raw();  // Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z are keys here, not signals
  noecho();
  nonl();  // Return is 13
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  set_escdelay(25);
  // A refresh goes out whole: curses would otherwise look for typed keys
  // while it writes, and write in pieces between the looks.
  typeahead(-1);
  termios t{};
  if (::tcgetattr(inFd, &t) == 0 && (t.c_iflag & (IXON | IXOFF)) != 0) {
    t.c_iflag &= ~(IXON | IXOFF);
    ::tcsetattr(inFd, TCSANOW, &t);
    def_prog_mode();
  }
  setUpColors();
  setUpExtendedKeys();
  // curses never reads a mouse report: "Esc [ M" and "Esc [ <" come as
  // bytes, for CursesInput to read (mousemask is never called either).
  keyok(KEY_MOUSE, FALSE);
  hasMouse_ =
      !capability("kmous").empty() || !capability("XM").empty() || term.rfind("xterm", 0) == 0;
  requestFullSize();
  // Until the first return from endwin, ncurses 6.4 flushes its output at
  // every cursor movement: a refresh went out as one write() a run of
  // cells. One round trip now (nothing is drawn yet) puts it in its
  // running state, where a refresh is written at once at its end.
  endwin();
  doupdate();
  if (!ownsProcess_) {
    return true;  // the process's exit and signals belong to its own terminal
  }
  prepareRestore();

  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    ::sigaction(kFatalSignals[i], &sa, &gPrevious[i]);
  }
  signals_ = true;
  gRestore.armed = 1;
  return true;
}

CursesSession::~CursesSession() { close(); }

void CursesSession::close() {
  if (!open_) {
    return;
  }
  open_ = false;
  setMouseTracking(false);
  endwin();
  if (!altScreen_) {
    // Nothing takes the program's screen away: the shell would go on below
    // the menu, on top of it.
    std::string clear = clearScreen();
    writeAll(outFd_, clear.data(), clear.size());
  }
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  gRestore.armed = 0;
  if (signals_) {
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
      ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
    }
    signals_ = false;
  }
  if (stopHandler_) {
    ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
    stopHandler_ = false;
  }
  if (gLive == this) {
    gLive = nullptr;
  }
}

void CursesSession::setUpColors() {
  using terminal::ColorMode;
  colorMode_ = ColorMode::kMonochrome;
  if (!has_colors() || start_color() != OK) {
    return;
  }
  if (COLORS >= 16 && COLOR_PAIRS >= terminal::pairCount(ColorMode::kColors16)) {
    colorMode_ = ColorMode::kColors16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= terminal::pairCount(ColorMode::kColors8)) {
    colorMode_ = ColorMode::kColors8;
  } else {
    return;
  }
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);  // pair 0: white on black
  for (int p = 1; p < terminal::pairCount(colorMode_); ++p) {
    terminal::PairColors c = terminal::pairColors(p, colorMode_);
    init_pair(static_cast<short>(p), static_cast<short>(c.foreground),
              static_cast<short>(c.background));
  }
}

// Gives each modified cursor-pad key a curses code: the one ncurses made
// from the terminal's terminfo name, else one of ours for the name's
// string, and the xterm sequence as well where nothing claims it yet.
void CursesSession::setUpExtendedKeys() {
  int ownCode = 0x3000;  // far above ncurses' own codes
  for (const terminal::ExtendedKeyName& n : terminal::extendedKeyNames()) {
    int code = 0;
    if (!n.capability.empty()) {
      std::string seq = capability(n.capability.c_str());
      if (!seq.empty()) {
        int k = key_defined(seq.c_str());
        if (k > 0) {
          code = k;
        } else if (k == 0 && define_key(seq.c_str(), ownCode) == OK) {
          code = ownCode++;
        }
      }
    }
    int k = key_defined(n.xterm.c_str());
    if (k > 0) {
      if (code == 0) {
        code = k;
      } else if (k != code) {
        extended_[k] = n.key;
      }
    } else if (k == 0) {
      if (code == 0) {
        code = ownCode++;
      }
      define_key(n.xterm.c_str(), code);
    }
    if (code != 0) {
      extended_[code] = n.key;
    }
  }
  // The plain keys' usual sequences; one the terminfo entry gave a name of
  // its own (Linux's "\033[Z") means the plain key all the same.
  for (const terminal::KeySequence& k : terminal::commonKeySequences()) {
    int had = key_defined(k.sequence.c_str());
    if (had == 0) {
      define_key(k.sequence.c_str(), k.code);
    } else if (had > KEY_MAX && extended_.count(had) == 0) {
      extended_[had] = terminal::decodeKeyCode(k.code, {}).key;
    }
  }
}

void CursesSession::prepareRestore() {
  std::string out = capability("sgr0") + capability("cnorm");
  if (hasMouse_) {
    out += kMouseOff;
  }
  out += capability("rmkx") + (altScreen_ ? capability("rmcup") : clearScreen());
  gRestore.length = std::min(out.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, out.data(), gRestore.length);
}

void CursesSession::requestFullSize() {
  const int rows = getmaxy(stdscr);
  const int cols = getmaxx(stdscr);
  if (rows >= kRows && cols >= kCols) {
    return;
  }
  // xterm's alternate screen marks the terminals that know xterm's window
  // operations (the others ignore them, but the Linux console and real
  // VT terminals cannot change their size anyway).
  std::string smcup = capability("smcup");
  if (smcup.find("\033[?1049h") == std::string::npos &&
      smcup.find("\033[?47h") == std::string::npos) {
    return;
  }
  std::string ask = "\033[8;" + std::to_string(std::max(rows, kRows)) + ";" +
                    std::to_string(std::max(cols, kCols)) + "t";
  writeAll(outFd_, ask.data(), ask.size());
  // A terminal that obliges does so within a few milliseconds; taking its
  // new size now saves showing the size notice for a moment.
  for (int i = 0; i < 25; ++i) {
    ::usleep(10000);
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != rows || ws.ws_col != cols)) {
      resize_term(ws.ws_row, ws.ws_col);
      return;
    }
  }
}

bool CursesSession::setMouseTracking(bool on) {
  if (on && (!open_ || !hasMouse_)) {
    return false;
  }
  if (on == mouseOn_) {
    return on;
  }
  if (open_) {
    doupdate();  // what curses holds goes out first
  }
  const std::string_view request = on ? kMouseOn : kMouseOff;
  writeAll(outFd_, request.data(), request.size());
  mouseOn_ = on;
  return on;
}

bool CursesSession::resumed() {
  if (!gResumed) {
    return false;
  }
  gResumed = 0;
  if (open_) {
    // curses takes the terminal back (alternate screen, keypad, modes) at
    // the next refresh; the caller has everything drawn anew.
    endwin();
    if (mouseOn_) {
      writeAll(outFd_, kMouseOn.data(), kMouseOn.size());
    }
  }
  return true;
}

void CursesSession::beep() {
  if (open_) {
    ::beep();
  }
}

// --- Display ---------------------------------------------------------------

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

// --- Input -----------------------------------------------------------------

TerminalEvent CursesInput::next(int timeoutMs) {
  TerminalEvent e;
  if (!session_.isOpen()) {
    // The session was given back: waits pass, and a wait for ever gets Esc
    // so that whatever still waits ends.
    if (timeoutMs < 0) {
      e.kind = TerminalEvent::kCharacter;
      e.code = 27;
    } else {
      ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    }
    return e;
  }
  const auto start = std::chrono::steady_clock::now();
  const int ch = pull(timeoutMs);
  if (session_.resumed()) {
    if (ch != ERR) {
      putBack(ch);
    }
    e.kind = TerminalEvent::kResize;  // drawn anew after the stop
    return e;
  }
  if (ch == ERR) {
    if (timeoutMs >= 0) {
      // A wait a signal broke off has not run out.
      const std::chrono::duration<double, std::milli> waited =
          std::chrono::steady_clock::now() - start;
      if (waited.count() < timeoutMs) {
        e.kind = TerminalEvent::kOther;
      }
      return e;
    }
    // For ever means for ever: an interrupted wait (a signal) is no
    // timeout. A terminal that is gone (end of input, hang-up) ends the
    // program as a hang-up signal does, with the terminal given back.
    pollfd p{session_.inputFd(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ::raise(SIGHUP);
    }
    e.kind = TerminalEvent::kOther;
    return e;
  }
  if (ch == 0x1B) {
    if (std::optional<TerminalEvent> report = mouseReport()) {
      return *report;
    }
  }
  if (ch < KEY_MIN) {
    return character(ch);
  }
  if (ch == KEY_RESIZE) {
    e.kind = TerminalEvent::kResize;
    return e;
  }
  if (ch == KEY_MOUSE) {
    e.kind = TerminalEvent::kOther;  // curses reads no reports; none should come
    return e;
  }
  e.kind = TerminalEvent::kKeyCode;
  e.code = static_cast<int>(ch);
  return e;
}

TerminalEvent CursesInput::character(int first) {
  TerminalEvent e;
  e.kind = TerminalEvent::kCharacter;
  if (!session_.utf8()) {
    e.code = first;  // a byte per character, taken as Latin-1
    return e;
  }
  terminal::Utf8Decoder decoder;
  terminal::Utf8Decoder::Result r = decoder.feed(static_cast<unsigned char>(first));
  // The rest of a character comes with its first byte.
  while (r.step == terminal::Utf8Decoder::Step::kMore) {
    int more = pull(0);
    if (more == ERR) {
      r = {terminal::Utf8Decoder::Step::kInvalid, 0, false};
      break;
    }
    if (more >= KEY_MIN) {
      putBack(more);
      r = {terminal::Utf8Decoder::Step::kInvalid, 0, false};
      break;
    }
    r = decoder.feed(static_cast<unsigned char>(more));
    if (r.again) {
      putBack(more);
    }
  }
  e.code = r.step == terminal::Utf8Decoder::Step::kCharacter ? static_cast<int>(r.c) : 0xFFFD;
  return e;
}

int CursesInput::pull(int timeoutMs) {
  if (!held_.empty()) {
    int ch = held_.front();
    held_.pop_front();
    return ch;
  }
  wtimeout(stdscr, timeoutMs);
  return wgetch(stdscr);
}

// curses has read what follows the Esc already, looking for a key it
// knows. A report's bytes come together; the pause curses allows inside a
// key's sequence is waited for each, no more, so a cut report ends soon.
std::optional<TerminalEvent> CursesInput::mouseReport() {
  int second = pull(0);
  if (second != '[') {
    if (second != ERR) {
      putBack(second);
    }
    return std::nullopt;
  }
  terminal::MouseReportDecoder decoder;
  int third = pull(0);
  if (third == ERR || third >= KEY_MIN || !decoder.begin(static_cast<unsigned char>(third))) {
    if (third != ERR) {
      putBack(third);
    }
    putBack(second);
    return std::nullopt;
  }
  const int gap = get_escdelay();
  TerminalEvent e;
  e.kind = TerminalEvent::kOther;
  while (true) {
    int ch = pull(gap);
    if (ch == ERR) {
      return e;  // cut short: dropped
    }
    if (ch >= KEY_MIN) {
      putBack(ch);
      return e;
    }
    terminal::MouseReportDecoder::Result r = decoder.feed(static_cast<unsigned char>(ch));
    if (r.step == terminal::MouseReportDecoder::Step::kMore) {
      continue;
    }
    if (r.again) {
      putBack(ch);
    }
    if (r.step == terminal::MouseReportDecoder::Step::kReport && session_.mouseTracking()) {
      e.kind = TerminalEvent::kPointer;
      e.pointer = r.report;
    }
    return e;
  }
}

}  // namespace vok
