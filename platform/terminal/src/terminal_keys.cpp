#include "terminal/terminal_keys.h"

#include <cmath>

#include "platform/keys.h"

namespace vok {

TerminalKeys::TerminalKeys(TerminalInput& input, Clock& clock, Screen& screen, TerminalMouse& mouse,
                           terminal::ExtendedKeys extended, Hooks hooks)
    : input_(input),
      clock_(clock),
      screen_(screen),
      mouse_(mouse),
      extended_(std::move(extended)),
      hooks_(std::move(hooks)) {}

std::optional<int> TerminalKeys::read(std::optional<double> timeout) {
  const double deadline = timeout ? clock_.now() + std::max(0.0, *timeout) : 0;
  while (true) {
    const bool waits = !timeout || *timeout > 0;
    if (waits || shownAt_ < 0 || clock_.now() - shownAt_ >= kFrame) {
      screen_.present();
      shownAt_ = clock_.now();
    }
    if (!waits && !pending_ && emptyLookAt_ >= 0 && clock_.now() - emptyLookAt_ < kLookGap) {
      return std::nullopt;  // the terminal was asked a moment ago and had nothing
    }
    emptyLookAt_ = -1;
    int ms = -1;
    if (timeout) {
      double left = deadline - clock_.now();
      ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
    }
    TerminalEvent e = nextEvent(ms);
    switch (e.kind) {
      case TerminalEvent::kNothing:
        if (!waits) {
          emptyLookAt_ = clock_.now();
        }
        return std::nullopt;
      case TerminalEvent::kResize:
        if (hooks_.resized) {
          hooks_.resized();
        }
        shownAt_ = -1;  // drawn anew at once, a look for keys or not
        continue;
      case TerminalEvent::kPointer:
        if (hidden()) {
          continue;
        }
        if (mouse_.report(e.pointer)) {
          shownAt_ = clock_.now();
          return std::nullopt;  // the handler's key is in the keyboard buffer
        }
        continue;
      case TerminalEvent::kOther:
        continue;
      case TerminalEvent::kKeyCode:
      case TerminalEvent::kCharacter:
        if (hidden()) {
          continue;
        }
        break;
    }
    terminal::DecodedKey d = e.kind == TerminalEvent::kKeyCode
                                 ? terminal::decodeKeyCode(e.code, extended_)
                                 : terminal::decodeCharacter(static_cast<char32_t>(e.code));
    if (d.result == terminal::Decoded::kKey && d.key == key::kEsc) {
      TerminalEvent more = input_.next(0);
      if (more.kind != TerminalEvent::kCharacter || more.code == key::kEsc) {
        if (more.kind != TerminalEvent::kNothing) {
          pending_ = more;  // a second Esc or a key of its own
        }
        return delivered(d.key);
      }
      skipSequence(more);
      continue;
    }
    if (d.result == terminal::Decoded::kKey) {
      return delivered(d.key);
    }
    if (d.result == terminal::Decoded::kRefused && hooks_.beep) {
      hooks_.beep();
    }
  }
}

// What the program does with a key is its own frame's work.
int TerminalKeys::delivered(int key) {
  shownAt_ = clock_.now();
  return key;
}

bool TerminalKeys::hidden() const { return hooks_.hidden && hooks_.hidden(); }

TerminalEvent TerminalKeys::nextEvent(int timeoutMs) {
  if (pending_) {
    TerminalEvent e = *pending_;
    pending_.reset();
    return e;
  }
  TerminalEvent e = input_.next(timeoutMs);
  if (hooks_.endWhenAsked) {
    hooks_.endWhenAsked();  // a hang-up breaks the wait off: it comes here
  }
  return e;
}

// A CSI ("Esc [") or SS3 ("Esc O") sequence runs to its final byte, 0x40 to
// 0x7E; anything else after Esc is one Alt+key. Only bytes already there
// are taken: a sequence's bytes arrive together, a person's keys do not.
void TerminalKeys::skipSequence(const TerminalEvent& first) {
  if (first.code != '[' && first.code != 'O') {
    return;
  }
  bool csi = first.code == '[';
  while (true) {
    TerminalEvent e = input_.next(0);
    if (e.kind != TerminalEvent::kCharacter) {
      if (e.kind != TerminalEvent::kNothing) {
        pending_ = e;
      }
      return;
    }
    if (!csi || (e.code >= 0x40 && e.code <= 0x7E)) {
      return;  // SS3 has one byte after the O
    }
  }
}

}  // namespace vok
