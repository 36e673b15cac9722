// Spelling: a text spoken character by character.
#include <algorithm>

#include "speech/engine.h"
#include "speech/inventory.h"
#include "speech/tables.h"
#include "text.h"

namespace vok::speech {

std::string SpeechEngine::V_APACK(std::string_view pstring) {
  if (!started()) {
    return {};
  }
  const std::string s = text::upper(text::trimRight(pstring));
  // One period is a decimal point; the periods of an abbreviation are silent.
  const bool onePoint = std::count(s.begin(), s.end(), '.') == 1;
  const char pause = static_cast<char>(phoneme::kPause);
  std::string codes;
  for (char c : s) {
    if (c == '.') {
      if (onePoint) {
        codes += kPointCodes.str();
      }
    } else if (c >= 'A' && c <= 'Z') {
      codes += s_.letterNames[c - 'A'];
      codes += pause;
    } else if (kSpelledCharacters.find(c) != std::string_view::npos) {
      codes += s_.characterSounds[s_.characterList.find(c)];
      codes += pause;
    }
  }
  if (!codes.empty()) {
    codes.pop_back();
  }
  return codes;
}

bool SpeechEngine::needsSpelling(std::string_view pstring) const {
  return pstring.find_first_of(kSpelledCharacters) != std::string_view::npos;
}

}  // namespace vok::speech
