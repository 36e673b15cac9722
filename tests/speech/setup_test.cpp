// Starting and closing the engine, and the three playback settings.
#include <filesystem>

#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

using SpeechSetup = SpeechTest;

TEST_F(SpeechSetup, StartsWithDefaultSettingsAndNoDictionaries) {
  EXPECT_EQ(engine_.V_INIT(), kInitOk);
  const auto& s = engine_.state();
  EXPECT_EQ(s.start, EngineStart::kStarted);
  EXPECT_EQ(s.delay, 20);
  EXPECT_EQ(s.resolution, 1);
  EXPECT_EQ(s.spacing, 1);
  EXPECT_EQ(s.sound, 1);
  EXPECT_FALSE(s.mainDictionaryOpen);
  EXPECT_FALSE(s.customDictionaryOpen);
  ASSERT_EQ(s.samples.size(), 36u);
  // Codes count from 1 and the vector from 0, so the block of code k is samples[k - 1]: the last
  // one, at index 35, is filled with 36, or 0x24.
  EXPECT_EQ(s.samples[0], std::string(575, '\x01'));
  EXPECT_EQ(s.samples[35], std::string(575, '\x24'));
}

// An empty optional stands for an argument that is not given. The arguments are doubles so that a
// fraction such as 2.5 can be tried.
struct InitCase {
  std::optional<double> res, delay, spc;
  long wantRes, wantDelay, wantSpc;
};

// A resolution that is not accepted becomes 1, while the delay is clamped to 1 to 100 and the
// spacing to 1 to 10: 500 gives 100, 25 gives 10 and -3 gives 1. The same engine is started again
// for each case, and settings not given return to their defaults, so the delay of 37 in one case
// is 20 again in the next.
TEST_F(SpeechSetup, ClampsOrRejectsItsSettingArguments) {
  const InitCase cases[] = {
      {3, {}, {}, 1, 20, 1},    {0, {}, {}, 1, 20, 1},   {7, {}, {}, 1, 20, 1},
      {6, {}, {}, 6, 20, 1},    {8, {}, {}, 8, 20, 1},   {2.5, {}, {}, 1, 20, 1},
      {{}, 500, {}, 1, 100, 1}, {{}, 0, {}, 1, 1, 1},    {{}, 37, {}, 1, 37, 1},
      {{}, {}, 0, 1, 20, 1},    {{}, {}, 25, 1, 20, 10}, {{}, {}, 4, 1, 20, 4},
      {{}, -3, -3, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "res " << c.res.value_or(-99) << " delay "
                                      << c.delay.value_or(-99) << " spc " << c.spc.value_or(-99));
    EXPECT_EQ(engine_.V_INIT({}, {}, c.res, c.delay, c.spc), kInitOk);
    EXPECT_EQ(engine_.state().resolution, c.wantRes);
    EXPECT_EQ(engine_.state().delay, c.wantDelay);
    EXPECT_EQ(engine_.state().spacing, c.wantSpc);
  }
}

// The calls form a chain, since each return value confirms what the call before it stored; they
// cannot be reordered. The limits differ from those of V_INIT: a spacing of 0 is kept here where
// V_INIT raises it to 1, and a delay of 500 is kept where V_INIT cuts it to 100.
TEST_F(SpeechSetup, SettersReturnTheOldValueAndHaveNoUpperBound) {
  engine_.V_INIT();
  EXPECT_EQ(engine_.V_SETSPACE(0), 1);
  EXPECT_EQ(engine_.state().spacing, 0);
  EXPECT_EQ(engine_.V_SETSPACE(-5), 0);
  EXPECT_EQ(engine_.state().spacing, 0);
  EXPECT_EQ(engine_.V_SETDELAY(500), 20);
  EXPECT_EQ(engine_.state().delay, 500);
  EXPECT_EQ(engine_.V_SETDELAY(0), 500);
  EXPECT_EQ(engine_.state().delay, 1);
  EXPECT_EQ(engine_.V_SETRES(5), 1);
  EXPECT_EQ(engine_.state().resolution, 1);
  EXPECT_EQ(engine_.V_SETRES(8), 1);
  EXPECT_EQ(engine_.V_SETRES(), 8);
  EXPECT_EQ(engine_.state().resolution, 8);
}

TEST_F(SpeechSetup, SettingsNotGivenLeaveTheValueAndReportIt) {
  engine_.V_INIT({}, {}, 4, 33, 3);
  EXPECT_EQ(engine_.V_SETDELAY(), 33);
  EXPECT_EQ(engine_.V_SETRES(), 4);
  EXPECT_EQ(engine_.V_SETSPACE(), 3);
  EXPECT_EQ(engine_.state().delay, 33);
}

TEST_F(SpeechSetup, EveryOperationAnswersAtOnceBeforeInitAndAfterClose) {
  // The first round runs on an engine never started and ends by starting and closing it, so the
  // second round meets a closed one. The setters answer -1, which cannot be mistaken for an old
  // value because no setting goes below 0.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "never started" : "closed");
    EXPECT_EQ(engine_.V_SETDELAY(5), -1);
    EXPECT_EQ(engine_.V_SETRES(2), -1);
    EXPECT_EQ(engine_.V_SETSPACE(2), -1);
    EXPECT_EQ(engine_.V_PACK("G-OO-T"), "");
    EXPECT_EQ(engine_.V_WPACK("good"), "");
    EXPECT_EQ(engine_.V_APACK("ABC"), "");
    EXPECT_FALSE(engine_.V_PKSPEAK(codes("G OO T")));
    EXPECT_FALSE(engine_.V_SPEAK("G-OO-T"));
    EXPECT_TRUE(platform_.speaker().log.empty());
    EXPECT_EQ(platform_.speaker().flushes, 0);
    engine_.V_INIT();
    EXPECT_FALSE(engine_.V_CLOSE());
  }
  EXPECT_EQ(engine_.state().start, EngineStart::kClosed);
  EXPECT_TRUE(engine_.state().samples.empty());
  EXPECT_EQ(engine_.V_INIT(), kInitOk) << "a closed engine can be started again";
  // The old value is the default 20, not 5, so the delay offered while the engine was closed was
  // not kept.
  EXPECT_EQ(engine_.V_SETDELAY(5), 20);
}

// A short sample file used to start with blanks for the missing blocks, and
// a zero-length one played nothing but blanks as if they were samples.
TEST_F(SpeechSetup, ASampleFileShorterThan36BlocksIsRefused) {
  // The sizes go up to one byte short of the full 36 * 575 = 20700. With 35 whole blocks on disk
  // the engine still keeps none, so there is no partly filled inventory.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, 35 * kBlockSize, 36 * kBlockSize - 1}) {
    writeSamples(size);
    EXPECT_EQ(engine_.V_INIT(), kInitShortSampleFile) << size;
    EXPECT_TRUE(engine_.started()) << "the setters and packers still work";
    EXPECT_TRUE(engine_.state().samples.empty()) << size;
    EXPECT_EQ(engine_.V_PACK("B"), codes("B"));
    EXPECT_FALSE(engine_.V_SPEAK("B")) << size << ": nothing that is not a sample is played";
    EXPECT_TRUE(platform_.speaker().log.empty()) << size;
  }
}

// The first start fails and the second succeeds on the same engine, so a failed start does not
// stand in the way of another. The file name is the sixth argument, hence the five empty ones
// before it.
TEST_F(SpeechSetup, TheSampleFileCanBeNamed) {
  std::filesystem::rename(dir_ + "/MV.BIN", dir_ + "/VOKTARIS.BIN");
  EXPECT_EQ(engine_.V_INIT(), kInitNoSampleFile) << "by default only MV.BIN is read";
  EXPECT_EQ(engine_.V_INIT(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           dir_ + "/VOKTARIS.BIN"),
            kInitOk);
  ASSERT_EQ(engine_.state().samples.size(), 36u);
  EXPECT_EQ(engine_.state().samples[35], std::string(575, '\x24'));
  EXPECT_TRUE(engine_.V_SPEAK("G-OO-T"));
}

TEST_F(SpeechSetup, ASampleFileLongerThan36BlocksLoadsTheFirst36) {
  // Gives 23017 bytes: 40 whole blocks and 17 bytes over. The block at index 35 still holds 36, so
  // the blocks are taken from the front and the rest is ignored without an error.
  writeSamples(40 * 575 + 17);
  EXPECT_EQ(engine_.V_INIT(), kInitOk);
  EXPECT_EQ(engine_.state().samples.size(), 36u);
  EXPECT_EQ(engine_.state().samples[35], std::string(575, '\x24'));
}

// The result of V_INIT and started() answer different questions: a missing file gives an error
// code, yet the engine is running with its default settings. Only speaking depends on the samples.
TEST_F(SpeechSetup, WithoutASampleFileTheEngineStartsButCannotSpeak) {
  std::filesystem::remove(dir_ + "/MV.BIN");
  EXPECT_EQ(engine_.V_INIT(), kInitNoSampleFile);
  EXPECT_TRUE(engine_.started());
  EXPECT_EQ(engine_.V_SETDELAY(7), 20) << "the setters work";
  EXPECT_EQ(engine_.V_PACK("G-OO-T"), codes("G OO T")) << "packing works";
  EXPECT_FALSE(engine_.V_PKSPEAK(codes("G OO T")));
  EXPECT_TRUE(platform_.speaker().log.empty());
}

// V_INIT reads the blocks into memory and speaking plays them from there, so the file is not
// needed again until the next start.
TEST_F(SpeechSetup, TheSampleFileMayBeDeletedOnceStarted) {
  ASSERT_EQ(engine_.V_INIT(), kInitOk);
  std::filesystem::remove(dir_ + "/MV.BIN");
  EXPECT_TRUE(engine_.V_SPEAK("G-OO-T"));
}

}  // namespace
}  // namespace vok::speech::tests
