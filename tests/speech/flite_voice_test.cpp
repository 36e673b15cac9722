// The clear voice made by Flite: the phones a code string stands for, the
// phones Flite reads a text with (a taught word as taught), and the sound
// at the speed asked for.
#include "speech/flite_voice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

std::string joined(const std::vector<std::string>& phones) {
  std::string out;
  for (const auto& p : phones) {
    out += (out.empty() ? "" : " ") + p;
  }
  return out;
}

TEST(FliteVoice, CodesStandForFlitesPhones) {
  struct Case {
    const char* names;
    const char* phones;
  };
  const Case cases[] = {
      {"H AE W S", "hh aw1 s"},                    // AE W is one diphthong
      {"D A EE", "d ey1"},                         // so is A EE
      {"T AH IH M", "t ay1 m"},                    // and AH IH
      {"B AW IH", "b oy1"},                        // and AW IH
      {"S N OH W", "s n ow1"},                     // and OH W
      {"G U R L", "g er1 l"},                      // U R is ER
      {"W AW T U", "w ao1 t ah0"},                 // U is the schwa, unstressed
      {"U B AE W T", "ah0 b aw1 t"},               // the first full vowel is stressed
      {"S IH N G", "s ih1 ng"},                    // N G is NG at the end
      {"F IH N G U", "f ih1 ng g ah0"},            // and NG G before a vowel
      {"S EH R _ G OO T", "s eh1 r pau g uw1 t"},  // the pause between words
      {"TH TZ WH", "dh t s w"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(phonesOfCodes(codes(c.names))), c.phones) << c.names;
  }
  EXPECT_EQ(joined(phonesOfCodes(std::string(1, static_cast<char>(phoneme::kI)))), "ay1");
}

TEST(FliteVoice, ReadsByItsLexiconAndSaysATaughtWordAsTaught) {
  FliteVoice voice;
  EXPECT_EQ(joined(voice.phonesOf("house", {})), "pau hh aw s pau");
  EXPECT_EQ(joined(voice.phonesOf("the house", {{"house", codes("M AH IH S")}})),
            "pau dh ax m ay s pau");
  EXPECT_EQ(joined(voice.phonesOf("house", {})), "pau hh aw s pau") << "taught for one call only";
}

TEST(FliteVoice, SpeaksAt48KhzAndTheStretchLengthensIt) {
  FliteVoice voice;
  ClearSpeech plain = voice.text("good morning", {}, 1.0);
  ClearSpeech slow = voice.text("good morning", {}, 2.0);
  EXPECT_EQ(plain.rate, 48000) << "the rate of the rest, so ALSA is not opened anew";
  ASSERT_GT(plain.samples.size(), 24000u) << "half a second at least";
  EXPECT_NEAR(double(slow.samples.size()) / plain.samples.size(), 2.0, 0.3);
  ClearSpeech said = voice.codes(codes("S EH R _ G OO T"), 1.0);
  EXPECT_EQ(said.rate, 48000);
  EXPECT_GT(said.samples.size(), 12000u);
  EXPECT_TRUE(voice.codes("", 1.0).samples.empty());
}

}  // namespace
}  // namespace vok::speech::tests
