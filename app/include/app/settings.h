// The program-wide settings of VOKTARIS, created by the main function and
// handed to every screen.
//
// ACONFIG is the configuration record as read from the help file's CONFIG
// section (colours 1-8, question order, speech choice, speech speed, then
// the filler line); only the setting screens change it, and they set
// LCONFIG so that it is written back at shutdown.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "dos/mouse.h"
#include "platform/value.h"
#include "speech/engine.h"
#include "toolkit/text_window.h"

namespace vok {

// Roles of the eight colour specifications in AFARBE (0-based here).
enum ColorRole : int {
  kColorEntry = 0,     // vocabulary entry screen
  kColorMenu = 1,      // menus and pick lists
  kColorMessage = 2,   // message boxes, prompts, work windows
  kColorQuestion = 3,  // the question word; words of the German search
  kColorInput = 4,     // answer and search fields
  kColorSolution = 5,  // the correct translation; words of the English search
  kColorHelp = 6,      // the help line on row 22 and the help browser
  kColorLogo = 7,      // the logo screen
};

// Indexes into ACONFIG (0-based; the record counts them from 1).
inline constexpr std::size_t kConfigModus = 8;
inline constexpr std::size_t kConfigVoice = 9;
inline constexpr std::size_t kConfigDelay = 10;

struct Settings {
  int NHANDLE = -1;
  List ACONFIG;
  bool LCONFIG = false;
  std::array<std::string, 8> AFARBE;
  int NMODUS = 1;  // 1 random once, 2 random with repetitions, 3 unit and number order
  int NVOICE = 2;  // 1 comments only, 2 words and comments, 3 no speech
  int NDELAY = 20;
  // Set by the menus for the screens they call.
  int NSPRACHE = 0;  // training: 0 German to English, 1 English to German
  int NSUCHE = 0;    // search: 0 a German word, 1 an English word

  // The speech engine; nullptr without speech output.
  speech::SpeechEngine* speech = nullptr;

  MausState maus;
  TextWindowState textWindow;

  const std::string& color(ColorRole role) const { return AFARBE[static_cast<std::size_t>(role)]; }
};

}  // namespace vok
