// What the training and the search say, by the speech choice: English words
// only with choice 2 (words and comments), comments and verdicts with any
// choice below 3. Without an engine nothing is said.
#pragma once

#include <string_view>

#include "speech/engine.h"

namespace vok {

class Voice {
 public:
  Voice(speech::SpeechEngine* engine, int choice) : engine_(engine), choice_(choice) {}

  bool wordsSpoken() const { return engine_ != nullptr && choice_ == 2; }
  bool remarksSpoken() const { return engine_ != nullptr && choice_ < 3; }

  // An English word or phrase, by the pronunciation rules or the clear
  // voice.
  void word(std::string_view english) const {
    if (wordsSpoken()) {
      engine_->speakText(english);
    }
  }
  // A comment or verdict given as a phonetic string.
  void remark(std::string_view phonetic) const {
    if (remarksSpoken()) {
      engine_->V_SPEAK(phonetic);
    }
  }

 private:
  speech::SpeechEngine* engine_;
  int choice_;
};

}  // namespace vok
