// ClearVoice: a second voice beside the loudspeaker's samples, a desktop
// synthesiser heard through the sound card.
//
// The engine hands it either English text, which it speaks by its own
// lexicon and rules, or a code string (a phonetic string packed by V_PACK,
// a spelling by V_APACK), which it speaks phoneme by phoneme. Words the
// user taught in the custom dictionary come with the text as codes, so the
// clear voice says them as taught too. It returns the sound; the engine
// plays it through the Context's sound, as the loudspeaker's is played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::speech {

struct ClearSpeech {
  std::vector<int16_t> samples;  // mono PCM
  int rate = 0;
};

// A word of the text with the codes the user taught for it.
struct TaughtWord {
  std::string word;   // lower case, as it stands in the text
  std::string codes;  // phoneme codes, no pause
};

class ClearVoice {
 public:
  virtual ~ClearVoice() = default;
  // `text` in plain ASCII; `stretch` scales every duration (1 as the voice
  // speaks, 2 twice as long).
  virtual ClearSpeech text(std::string_view text, const std::vector<TaughtWord>& taught,
                           double stretch) = 0;
  // Codes 0 to 36 as the packers make them; the pause code between words.
  virtual ClearSpeech codes(std::string_view codes, double stretch) = 0;
};

}  // namespace vok::speech
