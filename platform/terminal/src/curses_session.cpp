#include "curses_session.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>  // strnames; its capability macros stay unused here
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
struct sigaction gPreviousWinch;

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

// The hang-up or termination signal that asked the program to end.
volatile sig_atomic_t gEndSignal = 0;

// SIGHUP and SIGTERM: marked for the next read of keys (endRequested); the
// signal's fatal handler is put back, so that a second one ends at once.
void onEndSignal(int sig) {
  int saved = errno;
  gEndSignal = sig;
  struct sigaction sa {};
  sa.sa_handler = onFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(sig, &sa, nullptr);
  errno = saved;
}

// Set by the stop handler once the process goes on again.
volatile sig_atomic_t gResumed = 0;
// Set when the terminal changed its size.
volatile sig_atomic_t gResized = 0;

void onResize(int) { gResized = 1; }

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
  // Only the character set is the user's: numbers (a DBF field's decimal
  // point), dates and sorting stay the same everywhere.
  std::setlocale(LC_CTYPE, "");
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
    // The input reads the terminal itself, never through curses, which
    // would notice a new size only there.
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = 0;
    ::sigaction(SIGWINCH, &winch, &gPreviousWinch);
    stopHandler_ = true;
  }
  const char* envTerm = std::getenv("TERM");
  std::string term = !streams.term.empty() ? streams.term : envTerm != nullptr ? envTerm : "";
  SCREEN* screen =
      newterm(streams.term.empty() ? nullptr : streams.term.c_str(), streams.out, streams.in);
  if (screen == nullptr) {
    if (stopHandler_) {
      ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
      ::sigaction(SIGWINCH, &gPreviousWinch, nullptr);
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
  collectSequences();
  // curses never reads a mouse report: "Esc [ M" and "Esc [ <" come as
  // bytes, for CursesInput to read (mousemask is never called either).
  keyok(KEY_MOUSE, FALSE);
  hasMouse_ =
      !capability("kmous").empty() || !capability("XM").empty() || term.rfind("xterm", 0) == 0;
  requestFullSize();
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
  struct sigaction ask {};
  ask.sa_handler = onEndSignal;
  sigemptyset(&ask.sa_mask);
  for (int sig : {SIGHUP, SIGTERM}) {
    ::sigaction(sig, &ask, nullptr);
  }
  gEndSignal = 0;
  signals_ = true;
  gRestore.armed = 1;
  return true;
}

CursesSession::~CursesSession() { close(); }

int CursesSession::endRequested() const { return signals_ ? static_cast<int>(gEndSignal) : 0; }

void CursesSession::endBySignal(int sig) {
  close();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  ::_exit(128 + sig);  // the signal was blocked
}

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
    ::sigaction(SIGWINCH, &gPreviousWinch, nullptr);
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
  int ownCode = kOwnCodes;
  for (const terminal::ExtendedKeyName& n : terminal::extendedKeyNames()) {
    int code = 0;
    if (!n.capability.empty()) {
      std::string seq = capability(n.capability.c_str());
      if (!seq.empty()) {
        looked_.push_back(seq);
        int k = key_defined(seq.c_str());
        if (k > 0) {
          code = k;
        } else if (k == 0 && define_key(seq.c_str(), ownCode) == OK) {
          code = ownCode++;
        }
      }
    }
    looked_.push_back(n.xterm);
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
  ownCodesEnd_ = ownCode;
  // The plain keys' usual sequences; one the terminfo entry gave a name of
  // its own (Linux's "\033[Z") means the plain key all the same.
  for (const terminal::KeySequence& k : terminal::commonKeySequences()) {
    looked_.push_back(k.sequence);
    int had = key_defined(k.sequence.c_str());
    if (had == 0) {
      define_key(k.sequence.c_str(), k.code);
    } else if (had > KEY_MAX && extended_.count(had) == 0) {
      extended_[had] = terminal::decodeKeyCode(k.code, {}).key;
    }
  }
}

// Every sequence curses would turn into a key, for the input's own reading:
// the terminfo entry's keys and those looked at or added above, each with
// the code curses has for it. Mouse reports are read apart. (Asking curses
// for the sequences of every key code instead walks its whole key table
// once a code.)
void CursesSession::collectSequences() {
  auto collect = [this](const char* sequence) {
    if (sequence == nullptr || reinterpret_cast<std::intptr_t>(sequence) == -1 ||
        *sequence == '\0') {
      return;
    }
    const int code = key_defined(sequence);
    if (code > 0 && code != KEY_MOUSE) {
      sequences_.add(sequence, code);
    }
  };
  for (int i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] == 'k') {  // the key_* capabilities
      collect(tigetstr(strnames[i]));
    }
  }
  for (const std::string& s : looked_) {
    collect(s.c_str());
  }
  looked_.clear();
  looked_.shrink_to_fit();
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

bool CursesSession::resized(bool interrupted) {
  if (!open_) {
    return false;
  }
  if (stopHandler_) {
    if (!gResized) {
      return false;
    }
    gResized = 0;
  } else if (!interrupted) {
    return false;  // curses' own handler: only a broken-off wait tells
  }
  winsize ws{};
  if (::ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return stopHandler_;
  }
  if (ws.ws_row == getmaxy(stdscr) && ws.ws_col == getmaxx(stdscr)) {
    return stopHandler_;  // drawn anew all the same: the signal said so
  }
  resize_term(ws.ws_row, ws.ws_col);
  return true;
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

}  // namespace vok
