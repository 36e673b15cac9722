// The ncursesw session behind the terminal platform (private).
//
// CursesSession owns the one curses screen of the process: the locale, the
// terminal modes (raw, no echo, no signals, no flow control, keypad), the
// colour pairs, the extended keys, the mouse reports, and the way back: on
// close, at exit and on fatal signals the terminal is restored (the
// alternate screen left, the cursor shown, the modes the shell had).
// CursesDisplay shows a Screen on it; CursesInput reads its events.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/screen.h"
#include "terminal/cell_style.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

namespace vok {

class CursesSession {
 public:
  // Opens the session on standard input and output; nullptr with a German
  // message in `error` when they are not a usable terminal.
  static std::unique_ptr<CursesSession> open(std::string& error);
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
  // whether the terminal has a mouse.
  bool setMouseTracking(bool on);
  void beep();

 private:
  CursesSession() = default;
  void setUpColors();
  void setUpExtendedKeys();
  void prepareRestore();

  bool open_ = false;
  bool utf8_ = true;
  terminal::ColorMode colorMode_ = terminal::ColorMode::kMonochrome;
  terminal::ExtendedKeys extended_;
  bool anyMotionNeeded_ = true;
  bool mouseOn_ = false;
  bool signals_ = false;    // our fatal-signal handlers are in place
  void* screen_ = nullptr;  // the curses SCREEN
};

class CursesDisplay : public Display {
 public:
  explicit CursesDisplay(CursesSession& session) : session_(session) {}
  void show(const Screen& screen) override;
  // Everything is drawn anew by the next show (after a resize).
  void invalidate();

 private:
  void drawCell(int row, int col, const Cell& cell);
  void drawTooSmall(int rows, int cols);

  CursesSession& session_;
  std::array<Cell, kRows * kCols> shown_{};
  bool valid_ = false;
  uint64_t version_ = 0;
  int shape_ = -1;  // curs_set state sent last; -1 unknown
  bool small_ = false;
  int smallRows_ = 0;
  int smallCols_ = 0;
};

class CursesInput : public TerminalInput {
 public:
  explicit CursesInput(CursesSession& session) : session_(session) {}
  TerminalEvent next(int timeoutMs) override;

 private:
  CursesSession& session_;
};

}  // namespace vok
