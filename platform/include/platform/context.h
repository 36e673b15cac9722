// Context: everything that touches the world, handed to every screen.
//
// Nothing in the program reaches the screen, the keyboard, the clock, the
// files, the printer or the sound by itself; it receives a Context. The
// terminal program fills one with ncursesw, ALSA and CUPS; the tests with
// the headless platform (headless.h). Build one with designated
// initializers; it holds the platform and nothing of the program's state.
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

// The same platform with another printer (a test's, or the real one).
inline Context withPrinter(const Context& c, Printer& printer) {
  return Context{.screen = c.screen,
                 .keyboard = c.keyboard,
                 .clock = c.clock,
                 .files = c.files,
                 .sound = c.sound,
                 .printer = printer,
                 .mouse = c.mouse,
                 .speaker = c.speaker,
                 .programPath = c.programPath,
                 .random = c.random};
}

// The same platform over other files (a test's failing layer, a tool's
// mapping), with no file open by handle yet.
inline Context withFiles(const Context& c, Files& files) {
  return Context{.screen = c.screen,
                 .keyboard = c.keyboard,
                 .clock = c.clock,
                 .files = files,
                 .sound = c.sound,
                 .printer = c.printer,
                 .mouse = c.mouse,
                 .speaker = c.speaker,
                 .programPath = c.programPath,
                 .random = c.random};
}

}  // namespace vok
