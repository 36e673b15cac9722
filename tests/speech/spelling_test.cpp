// Spelling: letters by name, digits and symbols as words, the decimal point.
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

struct Spelled {
  const char* text;
  const char* names;
};

TEST_F(SpeechTest, SpellingTable) {
  ASSERT_EQ(engine_.V_INIT(), kInitOk);
  const Spelled cases[] = {
      {"U.S.A", "Y OO _ EH S _ A EE"},  // two periods: none spoken
      {"3.5", "TH R EE _ P AW EE N T _ F AH EE V"},
      {"A&B", "A EE _ A N D _ B EE"},
      {"a b", "A EE _ B EE"},  // the blank adds nothing
      {"   ", ""},
      {"!?,", ""},
      {"5.", "F AH EE V _ P AW EE N T"},  // the point ends it, no pause after
      {"hiy", "A EE CH _ I EE _ W I EE"},
      {"w", "D UH B U L Y OO"},
      {"$1", "D AH L U R _ W UH N"},
      {"#=+@", "N UH M B U R _ EE K W U L Z _ P L UH S _ AE T"},
      {"4 6 7 8 9", "F AW R _ S IH K S _ S EH V EH N _ A Y T _ N AH EE N"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(phoneme::describe(engine_.V_APACK(c.text)), c.names) << '"' << c.text << '"';
  }
}

TEST_F(SpeechTest, EveryLetterHasAName) {
  ASSERT_EQ(engine_.V_INIT(), kInitOk);
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::string codes = engine_.V_APACK(std::string(1, c));
    EXPECT_FALSE(codes.empty()) << c;
    EXPECT_EQ(codes.find(static_cast<char>(phoneme::kPause)), std::string::npos) << c;
    EXPECT_EQ(codes, engine_.V_APACK(std::string(1, static_cast<char>(c + 32)))) << c;
  }
}

}  // namespace
}  // namespace vok::speech::tests
