// The ncursesw session behind the terminal platform (private).
//
// CursesSession owns the one curses screen of the process: the locale, the
// terminal modes (raw, no echo, no signals, no flow control, keypad), the
// colour pairs, the extended keys, the mouse reports, and the way back: on
// close, and for the standard streams also at exit and on fatal signals,
// the terminal is restored (the alternate screen left, or the screen
// cleared where there is none; the cursor shown, the modes the shell had).
// CursesDisplay (curses_display.h) shows a Screen on it; CursesInput
// (curses_input.h) reads its events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "terminal/cell_style.h"
#include "terminal/key_decoder.h"
#include "terminal/key_sequences.h"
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
  int outputFd() const { return outFd_; }
  // True once after the process was stopped and went on again: the
  // terminal was given back meanwhile, and the screen must be drawn anew.
  bool resumed();
  // The hang-up or termination signal (SIGHUP, SIGTERM) that asked the
  // program to end, 0 while none came. Such a signal only marks the
  // request, so that the program can keep what it must at its next read of
  // keys; a second one ends it at once, with the terminal given back.
  int endRequested() const;
  // Gives the terminal back and ends the process by `sig`, as the signal
  // would have without our handler.
  [[noreturn]] void endBySignal(int sig);
  // True once after the terminal changed its size (curses knows the new
  // one then). `interrupted`: a wait was just broken off by a signal.
  bool resized(bool interrupted);
  // The byte sequences of the terminal's keys, with their curses codes.
  const terminal::KeySequences& sequences() const { return sequences_; }

 private:
  CursesSession() = default;
  void setUpColors();
  void setUpExtendedKeys();
  void collectSequences();
  void prepareRestore();
  // Asks an xterm-like terminal smaller than 80 x 25 to grow, and waits a
  // moment for it to do so.
  void requestFullSize();

  bool open_ = false;
  bool utf8_ = true;
  terminal::ColorMode colorMode_ = terminal::ColorMode::kMonochrome;
  terminal::ExtendedKeys extended_;
  terminal::KeySequences sequences_;
  // Key codes of our own for sequences curses has no code for.
  static constexpr int kOwnCodes = 0x3000;  // far above ncurses' own codes
  int ownCodesEnd_ = kOwnCodes;
  // The sequences setUpExtendedKeys looked at or added, for collectSequences.
  std::vector<std::string> looked_;
  bool hasMouse_ = false;  // the terminal's entry tells of mouse reports
  bool mouseOn_ = false;
  bool signals_ = false;      // our fatal-signal handlers are in place
  bool stopHandler_ = false;  // our SIGTSTP and SIGWINCH handlers are in place
  bool ownsProcess_ = false;  // on the standard streams: exit and signals are ours
  bool altScreen_ = true;     // the terminal has an alternate screen
  int inFd_ = -1;
  int outFd_ = -1;
  void* screen_ = nullptr;  // the curses SCREEN
};

}  // namespace vok
