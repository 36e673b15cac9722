// The three judging settings over one table of answers.
#include <gtest/gtest.h>

#include "app/judging.h"
#include "app/settings.h"
#include "platform/cp437.h"

using namespace vok;
using namespace vok::literals;

namespace {

// One answer with the judgement expected under each of the three settings, from the strictest to
// the most lenient. No row gets worse from left to right.
struct RuleCase {
  const char* answer;    // UTF-8
  const char* solution;  // UTF-8, blank-filled as a field would be
  Judgement exactly;
  Judgement umlauts;
  Judgement typo;
};

// One-letter names keep the two tables below in narrow columns.
constexpr Judgement R = Judgement::kRight;
constexpr Judgement P = Judgement::kPartly;
constexpr Judgement W = Judgement::kWrong;

// Rows W, R, R differ in how an umlaut or ß is written; rows W, W, P are one edit off. The row
// with strase shows both together: Straße is written out as strasse, and strase lacks one s of
// that. A word of 4 letters gets no such allowance, so hauss stays wrong for Haus while houe
// counts as partly right for house.
const RuleCase kRuleCases[] = {
    {"Bär", "Bär      ", R, R, R},
    {"baer", "Bär      ", W, R, R},
    {"BAER", "bär", W, R, R},
    {"strasse", "Straße   ", W, R, R},
    {"Ueber", "über", W, R, R},
    {"oel", "Öl", W, R, R},
    {"Straße", "Strasse", W, R, R},     // the stored word written out, the answer not
    {"house", "house, home", P, R, R},  // one of two meanings
    {"hous", "house", P, P, P},         // contained, as before
    {"huose", "house", W, W, P},        // neighbours swapped
    {"hoose", "house", W, W, P},        // one replaced
    {"housse", "house", W, W, P},       // one inserted
    {"houe", "house", W, W, P},         // one deleted from a word of 5 letters
    {"hauss", "Haus", W, W, W},         // one added, but to a word of 4 letters
    {"hxuxe", "house", W, W, W},        // two edits
    {"strase", "Straße", W, W, P},      // umlauts written out, then one deleted
    {"", "house", W, W, W},
    {"ho", "house, home", W, W, W},
};

TEST(JudgingRules, EachSettingForgivesWhatItNamesAndNothingMore) {
  for (const RuleCase& c : kRuleCases) {
    // Answers are judged as CP437 bytes, where an umlaut is one byte. In UTF-8 it takes two, which
    // would upset word lengths and the count of edits.
    std::string a = cp437::fromUtf8(c.answer);
    std::string s = cp437::fromUtf8(c.solution);
    EXPECT_EQ(judge(a, s, kJudgeExactly), c.exactly) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s, kJudgeUmlauts), c.umlauts) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s, kJudgeTypo), c.typo) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s), c.exactly) << "the default is exactly";
    EXPECT_EQ(judge(a, s, 7), c.typo) << "above 3 acts as 3";
  }
}

// Mistake and judgement are separate: kCase, kUmlaut, kOneMeaning and kOptional come with a right
// answer, so a note does not mean lost credit. The rule matters as much as the pair: recieve for
// receive is a swap under kJudgeTypo and plainly wrong under kJudgeUmlauts.
struct SlipCase {
  const char* answer;    // UTF-8
  const char* solution;  // UTF-8
  int rule;
  Judgement judgement;
  Mistake mistake;
  const char* note;  // UTF-8
};

// Slips learners make, each named as a teacher would.
const SlipCase kSlipCases[] = {
    {"Haus", "Haus", kJudgeTypo, R, Mistake::kNone, ""},
    {"haus", "Haus", kJudgeUmlauts, R, Mistake::kCase, "Groß- und Kleinschreibung beachten"},
    {"Strasse", "Straße", kJudgeUmlauts, R, Mistake::kUmlaut, "Umlaut oder ß anders geschrieben"},
    {"Straße", "Strasse", kJudgeTypo, R, Mistake::kUmlaut, "Umlaut oder ß anders geschrieben"},
    {"Haus", "Haus, Heim", kJudgeUmlauts, R, Mistake::kOneMeaning, "Auch: Heim"},
    {"heim", "Haus; Heim; Zuhause", kJudgeUmlauts, R, Mistake::kOneMeaning, "Auch: Haus, Zuhause"},
    {"Heim, Haus", "Haus, Heim", kJudgeUmlauts, R, Mistake::kNone, ""},
    {"erinnern", "(sich) erinnern", kJudgeUmlauts, R, Mistake::kOptional,
     "Vollständig: (sich) erinnern"},
    {"sich erinnern", "(sich) erinnern", kJudgeUmlauts, R, Mistake::kNone, ""},
    {"the house", "house", kJudgeUmlauts, P, Mistake::kArticle, "Ohne Artikel"},
    {"to go", "go", kJudgeUmlauts, P, Mistake::kArticle, "Ohne \"to\""},
    {"go", "to go", kJudgeUmlauts, P, Mistake::kArticle, "\"to\" fehlt"},
    {"Haus", "das Haus", kJudgeUmlauts, P, Mistake::kArticle, "Es fehlt der Artikel \"das\""},
    {"die Haus", "das Haus", kJudgeUmlauts, P, Mistake::kArticle, "Der Artikel ist \"das\""},
    {"morning good", "good morning", kJudgeUmlauts, P, Mistake::kOrder, "Die Wörter stehen anders"},
    {"recieve", "receive", kJudgeTypo, P, Mistake::kSwap, "Zwei Buchstaben vertauscht"},
    {"recieve", "receive", kJudgeUmlauts, W, Mistake::kOther, ""},
    {"Apfl", "Apfel", kJudgeTypo, P, Mistake::kTypo, "Ein Tippfehler"},
    {"Hauss", "Haus", kJudgeTypo, W, Mistake::kOther, ""},
    {"Schwester", "Schwster, Nonne", kJudgeTypo, P, Mistake::kTypo, "Ein Tippfehler"},
    {"hous", "house", kJudgeUmlauts, P, Mistake::kContained, "Nur ein Teil der Lösung"},
    {"xyz", "house", kJudgeTypo, W, Mistake::kOther, ""},
    // Judged exactly, nothing is named beyond right, a piece, or wrong.
    {"the house", "house", kJudgeExactly, W, Mistake::kOther, ""},
    {"hous", "house", kJudgeExactly, P, Mistake::kContained, ""},
    {"haus", "Haus", kJudgeExactly, R, Mistake::kNone, ""},
};

// Meanings left out are listed in the note, joined by commas even where the solution has
// semicolons: heim for "Haus; Heim; Zuhause" gives "Auch: Haus, Zuhause". Giving the meanings in
// another order is no mistake.
TEST(JudgingRules, SlipsAreNamedAndGradedAsATeacherWould) {
  for (const SlipCase& c : kSlipCases) {
    Assessment a = assess(cp437::fromUtf8(c.answer), cp437::fromUtf8(c.solution), c.rule);
    std::string context =
        std::string(c.answer) + " / " + c.solution + " rule " + std::to_string(c.rule);
    EXPECT_EQ(a.judgement, c.judgement) << context;
    EXPECT_EQ(a.mistake, c.mistake) << context;
    EXPECT_EQ(cp437::toUtf8(a.note.bytes()), c.note) << context;
    // judge() has to agree with assess(), or the same answer would be graded differently depending
    // on which one is called.
    EXPECT_EQ(judge(cp437::fromUtf8(c.answer), cp437::fromUtf8(c.solution), c.rule), a.judgement)
        << context;
  }
}

TEST(JudgingRules, ALongNoteIsCutToTheRowAndTheRunCountsEachKind) {
  Assessment a =
      assess("one"_cp.bytes(), "one, two, three, four, five, six, seven, eight, nine"_cp.bytes(),
             kJudgeUmlauts);
  EXPECT_EQ(a.mistake, Mistake::kOneMeaning);
  // Uncut, the note would be "Auch: " and the eight other meanings, 53 characters. It keeps 41 of
  // them and adds three dots, 44 in all.
  EXPECT_EQ(a.note.bytes().size(), 44U);
  EXPECT_EQ(a.note.bytes().substr(41), "...");

  Score score;
  score.add(assess("Strasse"_cp.bytes(), "Straße"_cp.bytes(), kJudgeUmlauts));
  score.add(assess("Apfl"_cp.bytes(), "Apfel"_cp.bytes(), kJudgeTypo));
  score.add(assess("Apfl"_cp.bytes(), "Apfel"_cp.bytes(), kJudgeTypo));
  EXPECT_EQ(score.asked, 3);
  // A right answer still counts its slip: Strasse adds to right and to kUmlaut, so three mistakes
  // are counted here although just two answers were not right.
  EXPECT_EQ(score.right, 1);
  EXPECT_EQ(score.partly, 2);
  EXPECT_EQ(score.mistakes[static_cast<std::size_t>(Mistake::kUmlaut)], 1);
  EXPECT_EQ(score.mistakes[static_cast<std::size_t>(Mistake::kTypo)], 2);
}

// Equal words pass too, so the test is for at most one edit. The refused pairs need two: HUOSX a
// swap and a replacement, HOU two deletions, BADC two swaps.
TEST(JudgingRules, OneEditApartCountsInsertionDeletionReplacementAndSwap) {
  EXPECT_TRUE(oneEditApart("HOUSE", "HOUSE"));
  EXPECT_TRUE(oneEditApart("HOUSE", "HOUS"));
  EXPECT_TRUE(oneEditApart("OUSE", "HOUSE"));
  EXPECT_TRUE(oneEditApart("HOUSE", "HOUZE"));
  EXPECT_TRUE(oneEditApart("HOUSE", "HOUES"));
  EXPECT_FALSE(oneEditApart("HOUSE", "HUOSX"));
  EXPECT_FALSE(oneEditApart("HOUSE", "HOU"));
  EXPECT_FALSE(oneEditApart("ABCD", "BADC"));
}

TEST(JudgingRules, TheSettingIsKeptInTheConfigurationAndMissingMeansExactly) {
  Settings s;
  EXPECT_EQ(s.NBEWERT, kJudgeExactly);
  s.NBEWERT = kJudgeTypo;
  List config = s.toConfig();
  ASSERT_EQ(config.size(), kConfigValues);
  // The setting is stored as a plain number, so renumbering the judging constants would change the
  // meaning of stored configurations.
  EXPECT_EQ(config[kConfigJudging], Value(3));
  EXPECT_EQ(Settings::fromConfig(config), s);
  // A configuration written before the setting existed: the filler stands
  // where the value would be.
  config.erase(config.begin() + static_cast<long>(kConfigJudging));
  // The list is now one entry short and ends in text, not a number. fromConfig has to take that as
  // the default instead of failing.
  config.back() = Value(std::string(".........."));
  EXPECT_EQ(Settings::fromConfig(config).NBEWERT, kJudgeExactly);
}

}  // namespace
