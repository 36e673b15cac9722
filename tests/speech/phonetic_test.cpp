// Phonetic strings to codes, and what playing a code string sounds like.
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

// The expected codes are a std::string because code 0 is an ordinary element of it and counts
// towards its length. The braced lists in the table are read as characters, so {3, 2} is the two
// codes 3 and 2, not three copies of code 2.
struct Packed {
  const char* pstring;
  std::string codes;
};

TEST_F(SpeechTest, PackingTable) {
  ASSERT_EQ(engine_.V_INIT(), kInitOk);
  const Packed cases[] = {
      {"s-eh-r g-oo-t", {17, 27, 13, 3, 6, 28, 9}},
      {"S-EH-R G-OO-T   ", {17, 27, 13, 3, 6, 28, 9}},
      {"I", std::string(1, '\0')},
      {"X-Q", ""},             // unknown names add nothing
      {"A  B", {2, 3, 3, 4}},  // the doubled blank adds a pause
      {"-A", {3, 2}},          // the empty name is the pause
      {"A--B", {2, 3, 4}},
      {"A-", {2}},
      {"SH-I-TH", {32, 0, 33}},  // 32 and 0 are codes like any other
      {"", ""},
      {"TZ-ZH-CH-WH", {34, 35, 36, 31}},
      {"AHH", ""},  // names match whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_.V_PACK(c.pstring), c.codes) << '"' << c.pstring << '"';
  }
}

class Speaking : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ASSERT_EQ(engine_.V_INIT(), kInitOk);
  }
  // Decodes the whole log since it was last cleared. It relies on the fixture filling block k with
  // the byte k, and on resolution 1, where the first eight steps carry all the bits of that byte.
  std::string heardSoFar() { return heard(portCalls(platform_.speaker().log)); }
};

TEST_F(Speaking, EachCodePlaysItsBlockAndPausesFollowTheSpacing) {
  EXPECT_TRUE(engine_.V_SPEAK("G-OO-T G-OO-T"));
  EXPECT_EQ(heardSoFar(), "G OO T _ G OO T");
  // Without this the second phrase would be decoded behind the first.
  platform_.speaker().log.clear();
  engine_.V_SETSPACE(3);
  EXPECT_TRUE(engine_.V_SPEAK("G-OO-T G-OO-T"));
  EXPECT_EQ(heardSoFar(), "G OO T _ _ _ G OO T");
}

TEST_F(Speaking, WithSpacingZeroWordsRunTogether) {
  engine_.V_SETSPACE(0);
  EXPECT_TRUE(engine_.V_SPEAK("G-OO-T G-OO-T"));
  EXPECT_EQ(heardSoFar(), "G OO T G OO T");
}

TEST_F(Speaking, TheDiphthongIPlaysAsAHThenEE) {
  EXPECT_TRUE(engine_.V_PKSPEAK(codes("N I T")));
  EXPECT_EQ(heardSoFar(), "N AH EE T");
}

// The sample file has blocks for codes 1 to 36 only. Codes 37, 38 and 99 leave no trace, not even
// a silent block, and the call still succeeds.
TEST_F(Speaking, CodesWithoutASampleArePassedOver) {
  EXPECT_TRUE(engine_.V_PKSPEAK(std::string{6, 37, 38, 99, 28}));
  EXPECT_EQ(heardSoFar(), "G OO");
}

TEST_F(Speaking, AnEmptyCodeStringPlaysNothingAndSucceeds) {
  EXPECT_TRUE(engine_.V_PKSPEAK(""));
  EXPECT_TRUE(platform_.speaker().log.empty());
}

TEST_F(Speaking, EveryBlockGetsTheCurrentDelayAndResolution) {
  engine_.V_SETDELAY(37);
  engine_.V_SETRES(4);
  EXPECT_TRUE(engine_.V_SPEAK("B A"));
  // "B A" packs to three codes with the pause in the middle. Resolution 4 plays two steps per
  // byte, so each block has 575 * 2 = 1150 waits.
  auto calls = portCalls(platform_.speaker().log);
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.waits.size(), 575u * 2);
    EXPECT_EQ(c.waits.front(), 37u);
  }
  EXPECT_FALSE(calls[1].audible) << "the pause is played silently";
  EXPECT_EQ(calls[1].reads, 575 * 2);
}

TEST_F(Speaking, SpeakingShowsTheScreenFirstAndWaitsUntilHeard) {
  struct CountingDisplay : Display {
    RecordingSpeaker* speaker;
    // Starts at a value other than 0, so the check also fails if the screen is never shown.
    std::size_t portAccessesWhenShown = 99;
    void show(const Screen&) override { portAccessesWhenShown = speaker->log.size(); }
  } display;
  display.speaker = &platform_.speaker();
  platform_.screen().setDisplay(&display);
  EXPECT_TRUE(engine_.V_SPEAK("S-EH-R G-OO-T"));
  EXPECT_EQ(display.portAccessesWhenShown, 0u);
  EXPECT_EQ(platform_.speaker().flushes, 1);
  // The display is local and the platform outlives it, so it is detached here. The checks above
  // are EXPECTs because a failing ASSERT would return before this line.
  platform_.screen().setDisplay(nullptr);
}

// SetUp has already loaded the samples, so this also shows that a second V_INIT drops the earlier
// ones when the file is gone.
TEST_F(Speaking, NothingIsPlayedWithoutSampleData) {
  std::filesystem::remove(dir_ + "/MV.BIN");
  ASSERT_EQ(engine_.V_INIT(), kInitNoSampleFile);
  EXPECT_FALSE(engine_.V_SPEAK("G-OO-T"));
  EXPECT_TRUE(platform_.speaker().log.empty());
  EXPECT_EQ(platform_.speaker().flushes, 0);
}

TEST_F(Speaking, EnglishTextIsHeardWordByWord) {
  EXPECT_TRUE(engine_.V_PKSPEAK(engine_.V_WPACK("the cat")));
  EXPECT_EQ(heardSoFar(), "TH EE _ K AE T _");
}

}  // namespace
}  // namespace vok::speech::tests
