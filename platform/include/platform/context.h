// Context: everything that touches the world, handed to every screen.
//
// Nothing in the program reaches the screen, the keyboard, the clock, the
// files, the printer or the sound by itself; it receives a Context. The
// terminal program fills one with ncursesw, ALSA and CUPS; the tests with
// the headless platform (headless.h).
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
#include "platform/trace.h"

namespace vok {

// Program-wide settings of the form-field entry.
struct EntrySettings {
  bool insert = false;        // insert mode (toggled with Ins)
  bool exitOnUpDown = false;  // Up and Down end an entry
  bool statusLine = false;    // the insert indicator on row 0
};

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
  CallTrace trace;
  EntrySettings entry;
  // The program file's full path (readlink of /proc/self/exe on Linux).
  std::string programPath;
  // Pseudo-random whole numbers 0 to 65535.
  std::function<int()> random;
};

}  // namespace vok
