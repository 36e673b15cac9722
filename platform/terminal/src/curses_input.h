// CursesInput: the events of the curses session's terminal (private).
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "curses_session.h"
#include "terminal/terminal_keys.h"

namespace vok {

// Reads the terminal's bytes itself, in blocks (curses reads one byte a
// read()), and makes key codes of them by the sequences curses knows
// (CursesSession::sequences) and characters of the rest: curses' own wide
// reading drops what follows a byte that is no UTF-8 and reports it as a
// wait that ran out. Mouse reports are read here as well,
// from the bytes (mouse_report.h): curses' own reading of them can be
// crashed by a malformed report. Reports that come while tracking is off
// are dropped.
class CursesInput : public TerminalInput {
 public:
  explicit CursesInput(CursesSession& session) : session_(session) {}
  TerminalEvent next(int timeoutMs) override;

 private:
  // The next byte or key code: one put back first, else from the bytes
  // read; ERR when none comes in time.
  int pull(int timeoutMs);
  // Waits up to timeoutMs for bytes and appends what one read() gives;
  // false when none came (interrupted_ set when a signal broke it off).
  bool fill(int timeoutMs);
  // Puts a byte or key code back in front of the others.
  void putBack(int ch) { held_.push_front(ch); }
  // A typed character from its first byte; U+FFFD for bytes that are none.
  TerminalEvent character(int first);
  // After an Esc byte: the mouse report that follows, if one does (a
  // report that goes wrong comes as kOther); else nothing is used up.
  std::optional<TerminalEvent> mouseReport();

  CursesSession& session_;
  std::deque<int> held_;  // read ahead, not yet used
  std::string bytes_;     // read, not yet made keys or characters
  bool interrupted_ = false;
};

}  // namespace vok
