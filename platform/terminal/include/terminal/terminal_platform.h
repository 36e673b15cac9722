// TerminalPlatform: the whole Context on a real terminal.
//
// Owns the curses session (the alternate screen, raw keys, colours, mouse
// reports), the Screen shown on it, the Keyboard reading it, the real clock,
// the POSIX files, a seeded random source, and the sound, speaker port and
// printer the caller hands in (quiet stand-ins when none are given).
// Opening is quick: nothing is drawn until the program first waits for a
// key or presents the screen. Closing (or destroying) gives the terminal
// back as it was, also when the program ends by exit() or a fatal signal
// (TERM, HUP, INT, QUIT, ABRT, SEGV, BUS, FPE, ILL: the terminal is
// restored, then the signal takes its course). A terminal that goes away
// ends the program as a hang-up does.
//
// While the terminal is smaller than 80 x 25 a notice stands in place of
// the screen and every key and mouse report is swallowed; once it is large
// enough the screen is drawn anew and keys count again. An xterm-like
// terminal that small is asked once, at opening, to grow to 80 x 25. A
// terminal without an alternate screen is cleared when the session ends,
// so the shell's prompt lands on an empty screen at the top left.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/context.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "platform/speaker.h"

namespace vok {

// Where the session runs: standard input and output unless others are
// given. Only a session on the standard streams handles the process's exit
// and fatal signals; one on other streams (a pseudo terminal in a test, a
// pipe of bytes in the key fuzzer) leaves the process alone.
struct TerminalStreams {
  FILE* in = stdin;
  FILE* out = stdout;
  std::string term;             // terminfo name; empty: $TERM
  bool requireTerminal = true;  // false: a pipe will do (keys only, no real screen)
};

struct TerminalOptions {
  std::unique_ptr<Sound> sound;          // none: QuietSound
  std::unique_ptr<SpeakerPort> speaker;  // none: QuietSpeaker
  std::unique_ptr<Printer> printer;      // none: NoPrinter (never ready)
  std::string programPath;               // Context::programPath
  TerminalStreams streams;
};

class TerminalPlatform {
 public:
  // Opens the terminal; nullptr and a German one-line message in `error`
  // when standard input and output are not a usable terminal.
  static std::unique_ptr<TerminalPlatform> open(TerminalOptions options, std::string& error);
  // The platform without the terminal yet: its files, clock and devices
  // work, nothing is shown and no key comes (a wait for ever gets Esc), so
  // a program can check its files first and print why it cannot start on
  // the console as it is. start() then takes the terminal.
  static std::unique_ptr<TerminalPlatform> prepare(TerminalOptions options);
  // Takes the terminal for a prepared platform; false and the message open()
  // would give in `error` when the streams are not a usable terminal.
  bool start(std::string& error);
  ~TerminalPlatform();
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  Context& context();
  Screen& screen();
  Keyboard& keyboard();
  Mouse& mouse();

  // Gives the terminal back now (before printing a fatal message on the
  // console, say); afterwards nothing is shown, no key comes, and a wait
  // for ever gets Esc. Safe to call twice; the destructor calls it.
  void close();

 private:
  struct Impl;
  explicit TerminalPlatform(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vok
