// Settings: the trainer's configuration, typed.
//
// The CONFIG section of the help file keeps it as a record list, one value
// a line: the eight colour specifications (by ColorRole), the question
// order, the speech choice, the speech speed, the judging of answers, the
// voice, where the learning files live, the desired retention, and a filler
// line of dots that is replaced on every rewrite.
// fromConfig reads such a list (a value that is missing or of the wrong type
// takes its default; a question order outside 1 to 4 is taken as 3, the
// order every other number has always asked in); toConfig gives the list
// that H_ARTEXT writes back. The setting screens change a Settings and
// nothing else, and it is written back only when it differs from the one
// read (Session::LCONFIG).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/value.h"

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

// Indexes into the CONFIG record (0-based; the record counts them from 1).
inline constexpr std::size_t kConfigModus = 8;
inline constexpr std::size_t kConfigVoice = 9;
inline constexpr std::size_t kConfigDelay = 10;
inline constexpr std::size_t kConfigJudging = 11;
inline constexpr std::size_t kConfigVoiceKind = 12;
inline constexpr std::size_t kConfigLearningPlace = 13;
inline constexpr std::size_t kConfigRetention = 14;
inline constexpr std::size_t kConfigFiller = 15;
inline constexpr std::size_t kConfigValues = 16;  // with the filler line

// Where the learning files live (learning/learning_place.h).
inline constexpr int kLearningBesideVocabulary = 1;
inline constexpr int kLearningPerUser = 2;
// The desired retention in percent: the chance of recall a review is
// planned for.
inline constexpr int kMinRetention = 70;
inline constexpr int kMaxRetention = 97;

// The colours of a monochrome display, by role; also the default of a
// colour the record lacks.
inline const std::array<std::string, 8> kMonochromeColors = {
    "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "n+/w", "n+/n"};

struct Settings {
  // The colour specifications as configured (a monochrome display shows
  // others, Session::color, but keeps these).
  std::array<std::string, 8> AFARBE = kMonochromeColors;
  // Question order (learning/question_order.h): 1 random once, 2 random with
  // repetitions, 3 unit and number order, 4 due words first.
  int NMODUS = 1;
  int NVOICE = 2;   // 1 comments only, 2 words and comments, 3 no speech
  int NDELAY = 20;  // speech speed, 1 (fast) to 100
  // Judging of answers: 1 exactly, 2 umlauts also as ae, oe, ue, ss,
  // 3 that and one typing error (judging.h).
  int NBEWERT = 1;
  // The voice: 1 the PC loudspeaker's (the samples), 2 the clear one
  // through the sound card (speech/clear_voice.h).
  int NSTIMME = 1;
  // The learning files: 1 beside the vocabulary, 2 the learner's own.
  int NLERNORT = kLearningBesideVocabulary;
  // The desired retention in percent, 70 to 97.
  int NBEHALTEN = 90;

  static Settings fromConfig(const List& ACONFIG);
  // Sixteen values; the last stands for the filler line, which H_ARTEXT
  // writes anew.
  List toConfig() const;

  const std::string& color(ColorRole role) const { return AFARBE[static_cast<std::size_t>(role)]; }
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace vok
