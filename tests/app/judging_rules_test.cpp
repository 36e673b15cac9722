// The three judging settings over one table of answers.
#include <gtest/gtest.h>

#include "app/judging.h"
#include "app/settings.h"
#include "platform/cp437.h"

using namespace vok;

namespace {

struct RuleCase {
  const char* answer;    // UTF-8
  const char* solution;  // UTF-8, blank-filled as a field would be
  Judgement exactly;
  Judgement umlauts;
  Judgement typo;
};

constexpr Judgement R = Judgement::kRight;
constexpr Judgement P = Judgement::kPartly;
constexpr Judgement W = Judgement::kWrong;

const RuleCase kRuleCases[] = {
    {"Bär", "Bär      ", R, R, R},
    {"baer", "Bär      ", W, R, R},
    {"BAER", "bär", W, R, R},
    {"strasse", "Straße   ", W, R, R},
    {"Ueber", "über", W, R, R},
    {"oel", "Öl", W, R, R},
    {"Straße", "Strasse", W, R, R},  // the stored word written out, the answer not
    {"house", "house, home", P, P, P},
    {"hous", "house", P, P, P},     // contained, as before
    {"huose", "house", W, W, P},    // neighbours swapped
    {"hoose", "house", W, W, P},    // one replaced
    {"housse", "house", W, W, P},   // one inserted
    {"houe", "house", W, W, W},     // deleted, but only 4 characters typed
    {"hxuxe", "house", W, W, W},    // two edits
    {"strase", "Straße", W, W, P},  // umlauts written out, then one deleted
    {"", "house", W, W, W},
    {"ho", "house, home", W, W, W},
};

TEST(JudgingRules, EachSettingForgivesWhatItNamesAndNothingMore) {
  for (const RuleCase& c : kRuleCases) {
    std::string a = cp437::fromUtf8(c.answer);
    std::string s = cp437::fromUtf8(c.solution);
    EXPECT_EQ(judge(a, s, kJudgeExactly), c.exactly) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s, kJudgeUmlauts), c.umlauts) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s, kJudgeTypo), c.typo) << c.answer << " / " << c.solution;
    EXPECT_EQ(judge(a, s), c.exactly) << "the default is exactly";
    EXPECT_EQ(judge(a, s, 7), c.typo) << "above 3 acts as 3";
  }
}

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
  EXPECT_EQ(config[kConfigJudging], Value(3));
  EXPECT_EQ(Settings::fromConfig(config), s);
  // A configuration written before the setting existed: the filler stands
  // where the value would be.
  config.erase(config.begin() + static_cast<long>(kConfigJudging));
  config.back() = Value(std::string(".........."));
  EXPECT_EQ(Settings::fromConfig(config).NBEWERT, kJudgeExactly);
}

}  // namespace
