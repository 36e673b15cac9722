// The ncursesw session behind the terminal platform (private).
//
// CursesSession owns the one curses screen of the process: the locale, the
// terminal modes (raw, no echo, no signals, no flow control, keypad), the
// colour pairs, the extended keys, the mouse reports, and the way back: on
// close, and for the standard streams also at exit and on fatal signals,
// the terminal is restored (the alternate screen left, or the screen
// cleared where there is none; the cursor shown, the modes the shell had).
// CursesDisplay shows a Screen on it; CursesInput reads its events.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen.h"
#include "terminal/cell_style.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_platform.h"

namespace vok {

class CursesSession {
 public:
  // Opens the session on the streams; nullptr with a German message in
  // `error` when they are not a usable terminal.
  static std::unique_ptr<CursesSession> open(const TerminalStreams& streams, std::string& error);
  // A session not yet begun: nothing is shown, no key comes.
  static std::unique_ptr<CursesSession> closed();
  // Takes the terminal for a closed session (open() is closed() and this);
  // false with the message in `error` as open() gives it.
  bool begin(const TerminalStreams& streams, std::string& error);
  ~CursesSession();
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

  // Ends the session and restores the terminal; safe to call twice.
  void close();
  bool isOpen() const { return open_; }

  bool utf8() const { return utf8_; }
  terminal::ColorMode colorMode() const { return colorMode_; }
  const terminal::ExtendedKeys& extendedKeys() const { return extended_; }

  // Turns mouse reports (movement and both buttons) on or off; on answers
  // whether the terminal has a mouse. The requests go out as they are:
  // curses is never asked for the mouse, so it never reads a report itself
  // (CursesInput does).
  bool setMouseTracking(bool on);
  bool mouseTracking() const { return mouseOn_; }
  void beep();
  int inputFd() const { return inFd_; }
  // True once after the process was stopped and went on again: the
  // terminal was given back meanwhile, and the screen must be drawn anew.
  bool resumed();

 private:
  CursesSession() = default;
  void setUpColors();
  void setUpExtendedKeys();
  void prepareRestore();
  // Asks an xterm-like terminal smaller than 80 x 25 to grow, and waits a
  // moment for it to do so.
  void requestFullSize();

  bool open_ = false;
  bool utf8_ = true;
  terminal::ColorMode colorMode_ = terminal::ColorMode::kMonochrome;
  terminal::ExtendedKeys extended_;
  bool hasMouse_ = false;  // the terminal's entry tells of mouse reports
  bool mouseOn_ = false;
  bool signals_ = false;      // our fatal-signal handlers are in place
  bool stopHandler_ = false;  // our SIGTSTP handler is in place
  bool ownsProcess_ = false;  // on the standard streams: exit and signals are ours
  bool altScreen_ = true;     // the terminal has an alternate screen
  int inFd_ = -1;
  int outFd_ = -1;
  void* screen_ = nullptr;  // the curses SCREEN
};

class CursesDisplay : public Display {
 public:
  explicit CursesDisplay(CursesSession& session) : session_(session) {}
  void show(const Screen& screen) override;
  // Everything is drawn anew by the next show (after a resize).
  void invalidate();
  // The size notice stands instead of the screen.
  bool tooSmall() const { return small_; }

 private:
  void drawCell(int row, int col, const Cell& cell);
  void drawTooSmall(int rows, int cols);

  CursesSession& session_;
  std::array<Cell, static_cast<std::size_t>(kRows) * kCols> shown_{};
  bool valid_ = false;
  uint64_t version_ = 0;
  int shape_ = -1;  // curs_set state sent last; -1 unknown
  bool small_ = false;
  int smallRows_ = 0;
  int smallCols_ = 0;
};

// Reads bytes and key codes (wgetch) and assembles the characters itself:
// curses' own wide reading drops what follows a byte that is no UTF-8 and
// reports it as a wait that ran out. Mouse reports are read here as well,
// from the bytes (mouse_report.h): curses' own reading of them can be
// crashed by a malformed report. Reports that come while tracking is off
// are dropped.
class CursesInput : public TerminalInput {
 public:
  explicit CursesInput(CursesSession& session) : session_(session) {}
  TerminalEvent next(int timeoutMs) override;

 private:
  // The next byte or key code: one put back first, else curses' own; ERR
  // when none comes in time.
  int pull(int timeoutMs);
  // Puts a byte or key code back in front of the others.
  void putBack(int ch) { held_.push_front(ch); }
  // A typed character from its first byte; U+FFFD for bytes that are none.
  TerminalEvent character(int first);
  // After an Esc byte: the mouse report that follows, if one does (a
  // report that goes wrong comes as kOther); else nothing is used up.
  std::optional<TerminalEvent> mouseReport();

  CursesSession& session_;
  std::deque<int> held_;  // read ahead, not yet used
};

}  // namespace vok
