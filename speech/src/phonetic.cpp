// Phonetic strings to codes, and playing a code string.
#include <algorithm>

#include "speech/engine.h"
#include "speech/inventory.h"
#include "speech/playback.h"
#include "text.h"

namespace vok::speech {

namespace {

// The clear voice keeps the samples' tempo: a block lasts in proportion to
// the delay, and at the usual delay the voice speaks at its own pace.
double clearStretch(long delay) {
  constexpr double kUsualDelay = 20;
  return std::clamp(static_cast<double>(delay) / kUsualDelay, 0.25, 5.0);
}

}  // namespace

std::string SpeechEngine::V_PACK(std::string_view pstring) {
  if (!started()) {
    return {};
  }
  std::string rest = text::upper(text::trimRight(pstring)) + " ";
  std::string codes;
  while (text::hasContent(rest)) {
    std::string word = takeToken(rest, ' ');
    while (!word.empty()) {
      codes += codeOfName(takeToken(word, '-'));
    }
    codes += static_cast<char>(phoneme::kPause);
  }
  if (!codes.empty()) {
    codes.pop_back();
  }
  return codes;
}

std::string SpeechEngine::codeOfName(std::string_view phoneme) const {
  phoneme = text::trimRight(phoneme);
  if (phoneme == "I") {
    return std::string(1, static_cast<char>(phoneme::kI));
  }
  // An empty name matches the pause's single blank.
  for (std::size_t i = 0; i < s_.phonemeNames.size(); ++i) {
    if (text::trimRight(s_.phonemeNames[i]) == phoneme) {
      return std::string(1, static_cast<char>(i + 1));
    }
  }
  return {};
}

bool SpeechEngine::V_PKSPEAK(std::string_view word) {
  if (clear_ != nullptr && started() && s_.sound != 0) {
    return speakClear(clear_->codes(word, clearStretch(s_.delay)));
  }
  if (!started() || s_.samples.empty() || s_.sound == 0) {
    return false;
  }
  ctx_.screen.present();
  for (char c : word) {
    speakCode(static_cast<uint8_t>(c));
  }
  ctx_.speaker.flush();
  return true;
}

bool SpeechEngine::V_SPEAK(std::string_view pstring) { return V_PKSPEAK(V_PACK(pstring)); }

bool SpeechEngine::speakText(std::string_view text) {
  if (clear_ == nullptr) {
    return V_PKSPEAK(V_WPACK(text));
  }
  if (!started() || s_.sound == 0) {
    return false;
  }
  // The synthesiser reads plain ASCII; a letter of code page 437 beyond it
  // ends a word, as it does for the rules.
  std::string ascii;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    ascii += b >= 32 && b < 127 ? c : ' ';
  }
  return speakClear(clear_->text(ascii, taughtWords(text), clearStretch(s_.delay)));
}

bool SpeechEngine::speakClear(const ClearSpeech& speech) {
  ctx_.screen.present();
  if (!speech.samples.empty()) {
    ctx_.sound.play(speech.samples, speech.rate);
  }
  return true;
}

void SpeechEngine::speakCode(uint8_t phoneme) {
  if (phoneme == phoneme::kPause) {
    for (long i = 0; i < s_.spacing; ++i) {
      play(phoneme::kPause, 0);
    }
  } else if (phoneme == phoneme::kI) {
    play(phoneme::kAH, s_.sound);
    play(phoneme::kEE, s_.sound);
  } else if (phoneme <= phoneme::kSampledCodes) {
    play(phoneme, s_.sound);
  }
  // Codes above 36 have no sample block; they never come from the packers
  // and are passed over without a sound.
}

void SpeechEngine::play(uint8_t code, int sound) {
  V_0009A(ctx_.speaker, s_.samples[code - 1], static_cast<unsigned>(s_.delay),
          static_cast<unsigned>(s_.resolution), static_cast<unsigned>(sound));
}

}  // namespace vok::speech
