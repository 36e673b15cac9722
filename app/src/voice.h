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
      say(english);
    }
  }
  // A word to write down: spoken whatever the speech choice, which only
  // says what the learner wants to hear besides.
  bool canDictate() const { return engine_ != nullptr; }
  void dictate(std::string_view english) const {
    if (canDictate()) {
      say(english);
    }
  }
  // Whether two English texts are spoken alike (their, there); the blanks
  // around them do not count.
  bool soundAlike(std::string_view a, std::string_view b) const {
    return engine_ != nullptr && engine_->V_WPACK(trimmed(a)) == engine_->V_WPACK(trimmed(b));
  }
  // A comment or verdict given as a phonetic string.
  void remark(std::string_view phonetic) const {
    if (remarksSpoken()) {
      engine_->V_SPEAK(phonetic);
    }
  }

 private:
  static std::string_view trimmed(std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view()
                                           : t.substr(first, t.find_last_not_of(' ') - first + 1);
  }
  void say(std::string_view english) const { engine_->speakText(english); }

  speech::SpeechEngine* engine_;
  int choice_;
};

}  // namespace vok
