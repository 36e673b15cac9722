// FliteVoice: the clear voice (clear_voice.h) made by Flite, CMU's small
// synthesiser (Debian flite1-dev), with its 16 kHz diphone voice
// cmu_us_kal16, its CMU lexicon and its letter-to-sound rules.
//
// English text is read by Flite itself; the words the user taught are put
// before its lexicon for the one call, in the phones their codes stand for.
// Code strings (phonetic strings, spellings) are spoken as those phones.
// The delay's stretch becomes Flite's duration_stretch. The sound comes at
// 48 kHz, the rate of everything else the program plays.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "speech/clear_voice.h"

namespace vok::speech {

// The ARPAbet phones (lower case, as Flite's lexicon writes them) that a
// code string stands for: vowels with a stress digit (the first full vowel
// of a word 1, the others 0), the pause code as "pau". Pairs that the
// loudspeaker voice plays as two blocks are one phone here (A EE "ey",
// AH IH and I "ay", AE W "aw", AW IH "oy", OH W "ow", U R "er", N G "ng").
std::vector<std::string> phonesOfCodes(std::string_view codes);

class FliteVoice : public ClearVoice {
 public:
  FliteVoice();
  ~FliteVoice() override;
  FliteVoice(const FliteVoice&) = delete;
  FliteVoice& operator=(const FliteVoice&) = delete;

  ClearSpeech text(std::string_view text, const std::vector<TaughtWord>& taught,
                   double stretch) override;
  ClearSpeech codes(std::string_view codes, double stretch) override;

  // The phones Flite reads `text` with (its lexicon and rules, with the
  // taught words), for tests and the bench.
  std::vector<std::string> phonesOf(std::string_view text, const std::vector<TaughtWord>& taught);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vok::speech
