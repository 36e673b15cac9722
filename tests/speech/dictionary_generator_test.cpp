// The dictionary generator's pieces: ARPAbet with stress in the engine's
// codes, and the codes stored under the key the rules search.
#include "mkdict/arpabet.h"
#include "mkdict/spellings.h"
#include "mkdict/word_key.h"
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

using mkdict::codesOf;
using mkdict::parsePhones;

TEST(DictionaryMapping, GivesEachCommonWordItsCodes) {
  struct Case {
    const char* word;
    const char* arpabet;
    const char* names;
  };
  const Case cases[] = {
      {"house", "HH AW1 S", "H AE W S"},
      {"water", "W AO1 T ER0", "W AW T U"},  // an unstressed ER is the schwa alone
      {"dinner", "D IH1 N ER0", "D IH N U"},
      {"book", "B UH1 K", "B UH K"},          // no sample of its own: UH
      {"sing", "S IH1 NG", "S IH N G"},       // NG as N G
      {"thank", "TH AE1 NG K", "TH AE N K"},  // before K only N
      {"girl", "G ER1 L", "G U R L"},         // ER as U R
      {"day", "D EY1", "D A EE"},             // the diphthongs of two codes
      {"time", "T AY1 M", "T AH IH M"},
      {"boy", "B OY1", "B AW IH"},  // the glide to IH, as in AY
      {"snow", "S N OW1", "S N OH W"},
      {"mother", "M AH1 DH ER0", "M UH TH U"},
      {"monday", "M AH1 N D IY0", "M UH N D EE"},  // a stressed AH is UH (AH: no better)
      {"about", "AH0 B AW1 T", "U B AE W T"},      // unstressed AH is the schwa
      {"measure", "M EH1 ZH ER0", "M EH ZH U"},
      {"word", "W ER1 D", "W U R D"},
      {"judge", "JH AH1 JH", "J UH J"},
      {"bookcase", "B UH1 K K EY2 S", "B UH K A EE S"},  // one block for the two Ks
  };
  for (const auto& c : cases) {
    auto got = codesOf(parsePhones(c.arpabet));
    ASSERT_TRUE(got) << c.word;
    EXPECT_EQ(phoneme::describe(*got), c.names) << c.word;
  }
  EXPECT_FALSE(codesOf(parsePhones("B XX1 K"))) << "a phone that is not ARPAbet";
}

TEST(DictionaryKeys, StoreTheCodesThatTheRulesEndingsCompleteToTheWord) {
  struct Case {
    const char* word;
    const char* key;
    const char* wanted;
    const char* stored;  // "" when the word cannot be stored
    bool exact;
  };
  const Case cases[] = {
      {"house", "HOUSE", "H AE W S", "H AE W S", true},
      {"cats", "CAT", "K AE T S", "K AE T", true},
      {"dogs", "DOG", "D AW G Z", "D AW G", false},  // the rules add S, not Z
      {"boxes", "BOXE", "B AH K S U Z", "B AH K S", false},
      {"bus", "BU", "B UH S", "B UH", true},
      {"this", "THI", "TH IH S", "TH IH", true},
      {"glass", "GLASS", "G L AE S", "G L AE S", true},  // SS is no plural
      {"happily", "HAPPI", "H AE P U L EE", "H AE P U", true},
      {"capable", "CAP", "K A EE P U B U L", "K A EE P", false},
      {"table", "T", "T A EE B U L", "T A EE", false},
      {"statements", "STATE", "S T A EE T M U N T S", "S T A EE T", false},
      {"don't", "DONT", "D OH N T", "D OH N T", true},
      {"fly", "F", "F L AH EE", "", false},  // the rules' LY is not in it
      {"corps", "CORP", "K AW R", "", false},
      {"able", "", "A EE B U L", "", false},  // nothing left to search
  };
  for (const auto& c : cases) {
    mkdict::WordKey key = mkdict::keyOf(c.word);
    EXPECT_EQ(key.key, c.key) << c.word;
    auto stored = mkdict::codesToStore(codes(c.wanted), key);
    if (std::string(c.stored).empty()) {
      EXPECT_FALSE(stored) << c.word;
      continue;
    }
    ASSERT_TRUE(stored) << c.word;
    EXPECT_EQ(phoneme::describe(stored->codes), c.stored) << c.word;
    EXPECT_EQ(stored->exact, c.exact) << c.word;
    if (c.exact) {
      EXPECT_EQ(mkdict::spokenFrom(stored->codes, key), codes(c.wanted)) << c.word;
    }
  }
}

// The word list's words with a capital (all days and months but three,
// English, German) were left out of the dictionary.
TEST(DictionaryWordList, KeepsWordsInLowerCaseAndWithACapitalButNoAbbreviations) {
  struct Case {
    const char* line;
    const char* kept;  // "" left out
  };
  const Case cases[] = {
      {"house", "house"}, {"Monday", "monday"}, {"English", "english"}, {"German", "german"},
      {"don't", "don't"}, {"ABC", ""},          {"McDonald", ""},       {"B", ""},
      {"", ""},           {"a", "a"},           {"Zürich", ""},
  };
  for (const auto& c : cases) {
    auto kept = mkdict::keptWord(c.line);
    EXPECT_EQ(kept.value_or(""), c.kept) << c.line;
  }
}

// "colour", "neighbour" and "colourful" were spoken by the rules.
TEST(DictionaryWordList, MakesTheBritishSpellingsOfAnAmericanWord) {
  using List = std::vector<std::string>;
  struct Case {
    const char* american;
    List british;
  };
  const Case cases[] = {
      {"color", {"colour"}},
      {"colorful", {"colourful"}},
      {"neighborhood", {"neighbourhood"}},
      {"favorite", {"favourite"}},
      {"center", {"centre"}},
      {"theaters", {"theatres"}},
      {"realize", {"realise"}},
      {"organization", {"organisation"}},
      {"analyze", {"analyse"}},
      {"catalog", {"catalogue"}},
      {"traveled", {"travelled"}},
      {"traveling", {"travelling"}},
      {"defense", {"defence"}},
      {"gray", {"grey"}},
      {"program", {"programme"}},
      {"door", {}},     // a vowel before OR
      {"feeling", {}},  // and before ELING
      {"or", {}},
      {"house", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mkdict::britishSpellings(c.american), c.british) << c.american;
  }
}

}  // namespace
}  // namespace vok::speech::tests
