// English text to codes: the word rules, splitting and punctuation.
#include "speech/input.h"
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

struct Said {
  const char* text;
  const char* names;
};

class TextRules : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ASSERT_EQ(engine_.V_INIT(), kInitOk);
  }
  void expectAll(std::initializer_list<Said> cases) {
    for (const auto& c : cases) {
      EXPECT_EQ(phoneme::describe(engine_.V_WPACK(c.text)), c.names) << '"' << c.text << '"';
    }
  }
};

TEST_F(TextRules, FinalELengthensTheVowelBeforeOneOrTwoConsonants) {
  expectAll({
      {"make", "M A EE K _"},
      {"wine", "W I N _"},
      {"note", "N OH T _"},
      {"pete", "P EE T _"},
      {"cube", "K OO B _"},
      {"waste", "W A EE S T _"},
      {"little", "L IH T L _"},  // L T T: no lengthening, the Ts collapse
      {"e", "EH _"},             // nothing before the E: it is spoken
  });
}

TEST_F(TextRules, FinalELeavingNoVowelGetsEE) { expectAll({{"the cat", "TH EE _ K AE T _"}}); }

TEST_F(TextRules, AreGivesALongAButOrIsTakenFirst) {
  expectAll({
      {"care", "K A R _"},
      {"more", "M AW R _"},
      {"car", "K AH R _"},
  });
}

TEST_F(TextRules, TionBecomesShunAndLengthensTheVowelBefore) {
  expectAll({
      {"nation", "N A SH UH N _"},
      {"question", "K W EH S SH UH N _"},
  });
}

TEST_F(TextRules, PluralsAndEndingsComeBackAfterTheRules) {
  expectAll({
      {"boxes", "B AH K S EH Z _"},
      {"classes", "K L AE S EH Z _"},
      {"tables", "T UH B L S _"},
      {"statement", "S T A EE T M EH N T _"},
      {"statements", "S T A EE T M EH N T S _"},
      {"happily", "H AE P EE L EE _"},
  });
}

TEST_F(TextRules, ShortWordsAreNotPlurals) {
  expectAll({
      {"is", "IH S _"},
      {"this", "TH IH S _"},  // the plural flag keeps the IH
      {"yes", "Y S _"},
  });
}

TEST_F(TextRules, LetterPairsAndPlaceholders) {
  expectAll({
      {"school", "S K OO L _"},
      {"phone", "F OH N _"},
      {"night", "N IH H T _"},
      {"quick", "K W IH K _"},
      {"accent", "AE K S EH N T _"},
  });
}

TEST_F(TextRules, PunctuationSeparatesWordsAndAddsPauses) {
  expectAll({
      {"hello, world.", "H EH L OH _ _ W AW R L D _"},
      {"hello-world", "H EH L OH _ W AW R L D _"},
      {"don't", "D AH N T _"},
      {"the  cat", "TH EE _ _ K AE T _"},
      {"cat   ", "K AE T _"},
      {"", ""},
      {"   ", ""},
      {"(cat)", "_ K AE T _"},
      {"cat*dog\\pig", "K AE T _ D AH G _ P IH G _"},
  });
}

TEST_F(TextRules, AbbreviationsAndNumbersAreSpelled) {
  expectAll({
      {"U.S.A.", "Y OO _ EH S _ A EE _"},
      {"e.g.", "EE _ P AW EE N T _ J EE _"},
      {"2nd", "T OO _ EH N _ D EE _"},
      {"1990s", "W UH N _ N AH EE N _ N AH EE N _ Z EE R OH _"},
      {"and/or", "A EE _ EH N _ D EE _ S L AE SH _ OH _ AH R _"},
      {"50%", "F AH EE V _ Z EE R OH _ P U R S EH N T _"},
  });
}

TEST_F(TextRules, UpperAndLowerCaseReadAlike) {
  EXPECT_EQ(engine_.V_WPACK("The Cat"), engine_.V_WPACK("the cat"));
  EXPECT_EQ(engine_.V_WPACK("THE CAT"), engine_.V_WPACK("the cat"));
}

TEST_F(TextRules, CodesNeverHoldPlaceholders) {
  for (const char* w : {"xerox", "cycle", "accident", "excess", "fix", "xx", "cc", "c", "x"}) {
    for (char c : engine_.V_WPACK(w)) {
      EXPECT_LE(static_cast<uint8_t>(c), phoneme::kSampledCodes) << w;
    }
  }
}

// "caжts" was spoken "K UH _ T S _": the conversion from UTF-8 made ж a "?",
// which the rules read as a word break.
TEST_F(TextRules, CharactersWithoutASoundNeitherSplitNorChangeAWord) {
  struct Case {
    const char* utf8;
    const char* names;
  };
  for (const Case& c : {
           Case{"caжts", "K AE T S _"},       // not in code page 437
           Case{"ca\u4e2dts", "K AE T S _"},  // nor is a Chinese character
           Case{"catsé", "K AE T S _"},       // in code page 437, without a sound
           Case{"niceé ly", "N I S _ L EE _"}, Case{"friendlyä", "F R EE N D L EE _"},
           Case{"the \xff cat", "TH EE _ _ K AE T _"},  // a bad UTF-8 byte, as two blanks
           Case{"what? cat", "W H AE T _ _ K AE T _"},  // a real "?" still separates
       }) {
    Text text = speechInput(c.utf8);
    EXPECT_EQ(phoneme::describe(engine_.V_WPACK(text.bytes())), c.names) << '"' << c.utf8 << '"';
  }
}

}  // namespace
}  // namespace vok::speech::tests
