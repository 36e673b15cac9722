// TerminalKeys: the keyboard's key source on a terminal.
//
// Reads what the terminal reports (TerminalInput: curses in the program, a
// list of events in tests), decodes it into program keys (key_decoder.h),
// refuses characters code page 437 lacks with a beep, and feeds mouse
// reports to the mouse driver. Before every wait the screen is presented,
// so what the user sees is current whenever the program waits. A mere look
// for a key (no wait) presents it only once a frame (kFrame) has passed
// since the last key or showing: work that draws and looks for Esc row by
// row goes out as one screen when it is done, and work that takes longer
// is still seen going on. Such looks ask the terminal at most once within
// kLookGap while it has nothing.
//
// After the mouse handler ran, read() returns nullopt at once: the key the
// handler placed (if any) is in the keyboard buffer, and the Keyboard takes
// it from there before it waits again.
//
// An Esc directly followed by a character (other than another Esc) is an
// Alt combination or a sequence the terminal does not name; all of it is
// swallowed, so it never arrives as Esc and stray letters.
//
// While the screen cannot be shown (the terminal is too small: the hidden
// hook says so) keys and mouse reports are swallowed, since they would act
// on a screen nobody sees; waits still end when their time is up.
#pragma once

#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_mouse.h"

namespace vok {

// One thing the terminal reported.
struct TerminalEvent {
  enum Kind {
    kNothing,    // the wait ran out
    kKeyCode,    // a curses key code in `code`
    kCharacter,  // a typed Unicode character in `code`
    kPointer,    // a mouse report
    kResize,     // the terminal changed its size
    kOther,      // something to pass over
  };
  Kind kind = kNothing;
  int code = 0;
  PointerReport pointer;
};

class TerminalInput {
 public:
  virtual ~TerminalInput() = default;
  // Waits at most timeoutMs milliseconds for the next event; a negative
  // timeout waits for ever, 0 only looks.
  virtual TerminalEvent next(int timeoutMs) = 0;
};

class TerminalKeys : public KeySource {
 public:
  struct Hooks {
    std::function<void()> beep;     // a refused character
    std::function<void()> resized;  // repaint everything
    std::function<bool()> hidden;   // the screen is not shown (none: always shown)
    // After every event read: where the program was asked to end, the
    // platform ends it there (none: never).
    std::function<void()> endWhenAsked;
  };

  TerminalKeys(TerminalInput& input, Clock& clock, Screen& screen, TerminalMouse& mouse,
               terminal::ExtendedKeys extended, Hooks hooks);

  std::optional<int> read(std::optional<double> timeout) override;
  // The terminal's extended keys, once the session has found them.
  void setExtendedKeys(terminal::ExtendedKeys extended) { extended_ = std::move(extended); }

  // Seconds between two showings while the program only looks for keys.
  static constexpr double kFrame = 0.04;
  // Seconds within which a look for a key after one that found nothing
  // finds nothing without asking the terminal again: work that looks for
  // Esc after every row it draws asks once, not once a row.
  static constexpr double kLookGap = 0.001;

 private:
  TerminalEvent nextEvent(int timeoutMs);
  int delivered(int key);
  bool hidden() const;
  // Swallows the rest of an escape sequence or Alt combination.
  void skipSequence(const TerminalEvent& first);

  TerminalInput& input_;
  Clock& clock_;
  Screen& screen_;
  TerminalMouse& mouse_;
  terminal::ExtendedKeys extended_;
  Hooks hooks_;
  std::optional<TerminalEvent> pending_;  // looked at behind an Esc, not yet used
  double shownAt_ = -1;                   // the clock at the last showing or key
  double emptyLookAt_ = -1;               // the clock at the last look that found nothing
};

}  // namespace vok
