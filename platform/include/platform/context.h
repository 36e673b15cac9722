// Context: everything that touches the world, handed to every screen.
//
// Nothing in the program reaches the screen, the keyboard, the clock, the
// files, the printer or the sound by itself; it receives a Context. The
// terminal program fills one with ncursesw, ALSA and CUPS; the tests with
// the headless platform (headless.h). A platform builds one with designated
// initializers; it holds the platform and nothing of the program's state.
// A Context with some parts replaced (a test's printer, a failing file
// layer, the speech engine's loudspeaker) is derived from another by
// derive(), which carries every other member, the open file handles
// included.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/speaker.h"

namespace vok {

struct Context {
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Files& files;
  Sound& sound;
  Printer& printer;
  Mouse& mouse;
  SpeakerPort& speaker;
  FileHandles handles;
  // The program file's full path (readlink of /proc/self/exe on Linux).
  std::string programPath;
  // Pseudo-random whole numbers 0 to 65535.
  std::function<int()> random;
};

// The parts derive() may replace; a part left null is the base's.
struct ContextChanges {
  Screen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Files* files = nullptr;
  Sound* sound = nullptr;
  Printer* printer = nullptr;
  Mouse* mouse = nullptr;
  SpeakerPort* speaker = nullptr;
};

// The base's platform with the changed parts. Every member is carried:
// the handles are shared (a file open in one is open in both), the program
// path and the random numbers are the base's.
// REQUIRES: the base's parts and the changed ones outlive the result.
inline Context derive(const Context& base, const ContextChanges& changes) {
  auto pick = [](auto* changed, auto& kept) -> decltype(kept) {
    return changed != nullptr ? *changed : kept;
  };
  return Context{.screen = pick(changes.screen, base.screen),
                 .keyboard = pick(changes.keyboard, base.keyboard),
                 .clock = pick(changes.clock, base.clock),
                 .files = pick(changes.files, base.files),
                 .sound = pick(changes.sound, base.sound),
                 .printer = pick(changes.printer, base.printer),
                 .mouse = pick(changes.mouse, base.mouse),
                 .speaker = pick(changes.speaker, base.speaker),
                 .handles = base.handles,
                 .programPath = base.programPath,
                 .random = base.random};
}

// The same platform with another printer (a test's, or the real one).
inline Context withPrinter(const Context& c, Printer& printer) {
  return derive(c, {.printer = &printer});
}

// The same platform over other files (a test's failing layer, a tool's
// mapping); files opened by handle before stay open in both.
inline Context withFiles(const Context& c, Files& files) { return derive(c, {.files = &files}); }

}  // namespace vok
