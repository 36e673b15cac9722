// VOKTARIS: the program's main function — start-up, main menu, shutdown.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/config_store.h"
#include "app/session.h"
#include "platform/context.h"
#include "speech/engine.h"

namespace vok {

// What the start-up needs besides the platform.
struct StartUp {
  // The fatal start-up messages go here, before any screen is drawn.
  std::ostream* console = nullptr;
  // Called once the fatal checks passed, right before the first screen is
  // drawn (the terminal program takes the terminal here); false ends the
  // start-up with exit code 1, the hook having said why.
  std::function<bool()> beforeFirstScreen;
  // The speech engine, started on a SpeechContext (which reads the samples
  // beside the program); none: no speech.
  speech::SpeechEngine* speech = nullptr;
  // The pronunciation dictionary files handed to the engine's start; a
  // missing file is no dictionary, a damaged one is left out.
  std::optional<std::string> mainDictionary;
  std::optional<std::string> customDictionary;
  // Makes the clear voice (speech/clear_voice.h) the first time the
  // settings choose it; empty: none.
  std::function<speech::ClearVoice*()> clearVoice;
  // The processor speed figure on the speech timing's scale (figure / 55 is
  // the speed value that suits this machine).
  std::function<long()> processorFigure;
  // Where changed settings go when the help file cannot be written.
  UserConfig userConfig;
  // Where the learning files go when the vocabulary's directory cannot be
  // written, or the learner keeps them for themselves.
  learning::LearningPlace learningPlace;
};

// Runs the whole program; returns the process exit code (1 after a fatal
// start-up error).
int VOKTARIS(Context& ctx, const StartUp& startUp);

// The speed value of the speech output after the calibration at start: the
// processor figure / 55, rounded, within 1..100; it replaces the stored
// value only when the two differ by 10 or more.
int calibratedDelay(long processorFigure, int storedDelay);

}  // namespace vok
