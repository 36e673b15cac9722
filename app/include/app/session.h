// Session: the state of one run of the trainer, handed to every screen.
//
// It holds the settings in force (the only thing the setting screens
// change) beside the settings as last read from or written to the
// configuration, so that a changed configuration is a difference between
// the two (LCONFIG) and choosing the stored value again changes nothing.
// Everything else here lives for the run only: the open help file, what the
// display allows, the speech engine and its speed, the mouse, the text
// window left open, and the directions the menus set for the screens they
// call.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/settings.h"
#include "dos/directories.h"
#include "dos/drives.h"
#include "dos/mouse.h"
#include "learning/learning_place.h"
#include "speech/engine.h"
#include "toolkit/text_window.h"

namespace vok {

struct Session {
  int NHANDLE = -1;   // the open help file VOKTARIS.HLP
  Settings settings;  // in force
  Settings stored;    // as last read or written
  bool colorDisplay = true;
  // The speech speed of this run: settings.NDELAY, or the value the
  // start-up calibration found for this machine, which is not stored
  // unless the speed screen stores it.
  int speechDelay = 20;
  // Set by the menus for the screens they call.
  int NSPRACHE = 0;  // training: 0 German to English, 1 English to German, 2 dictation
  int NSUCHE = 0;    // search: 0 a German word, 1 an English word

  // The speech engine; nullptr without speech output.
  speech::SpeechEngine* speech = nullptr;
  // Makes the clear voice when it is first chosen (StartUp::clearVoice);
  // empty or nullptr: there is none, and the loudspeaker speaks.
  std::function<speech::ClearVoice*()> clearVoice;
  MausState maus;
  TextWindowState textWindow;
  // The drives with the current directory of each, made by the first drive
  // or directory screen; the mount table is read again by each of them,
  // like the directories, through the Context's files.
  std::optional<dos::DriveState> drives;
  // Where the learner's own learning files may go (learning_place.h); the
  // settings say whether they go there always.
  learning::LearningPlace learningPlace;

  // Whether a changed setting can be kept beyond the run (ConfigStore::
  // canStore); none: it can. Once the user was told it cannot,
  // unstorableSaid keeps the message from coming again.
  std::function<bool()> settingsStorable;
  bool unstorableSaid = false;

  // True when the settings must be written back at shutdown.
  bool LCONFIG() const { return settings != stored; }
  // The colour specification in use for a role: the configured one, or on
  // a monochrome display the monochrome one.
  const std::string& color(ColorRole role) const {
    return colorDisplay ? settings.color(role) : kMonochromeColors[static_cast<std::size_t>(role)];
  }
};

// Puts the voice of settings.NSTIMME in force on the speech engine.
void applyVoice(Session& s);

}  // namespace vok
