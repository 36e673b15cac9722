// Tones: the program's beeps, as the PC loudspeaker makes them.
#include "sound/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "platform/sound.h"
#include "playback.h"

namespace vok {
namespace {

struct ToneCase {
  double hertz;
  double ticks;
};
// Test listings show the case by what it is.
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.hertz << " Hz, " << c.ticks << " ticks";
}

class ToneSound : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneSound, LastsItsTicksAndSoundsAtItsFrequency) {
  auto [hertz, ticks] = GetParam();
  std::vector<int16_t> pcm = renderTone(hertz, ticks);
  EXPECT_NEAR(static_cast<double>(pcm.size()), ticks / kTicksPerSecond * kOutputRate, 1);
  double f = test::frequencyOf(pcm, kOutputRate, pcm.size() / 5, pcm.size() * 4 / 5);
  EXPECT_NEAR(f, hertz, hertz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(ProgramTones, ToneSound,
                         ::testing::Values(ToneCase{220, 3}, ToneCase{2200, 1}, ToneCase{2220, 1},
                                           ToneCase{1000, 18.2}));

TEST(Tone, ZeroFrequencyIsARestOfTheSameLength) {
  std::vector<int16_t> pcm = renderTone(0, 2);
  EXPECT_NEAR(static_cast<double>(pcm.size()), 2 / kTicksPerSecond * kOutputRate, 1);
  EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == 0; }));
}

TEST(Tone, NoTicksNoSound) {
  EXPECT_TRUE(renderTone(440, 0).empty());
  EXPECT_TRUE(renderTone(440, -3).empty());
}

TEST(Tone, EndsQuietly) {
  // The last samples are near the rest position, so stopping there does not
  // click.
  std::vector<int16_t> pcm = renderTone(220, 3);
  ASSERT_GT(pcm.size(), 10u);
  EXPECT_LT(std::abs(pcm.back()), 2000);
}

}  // namespace
}  // namespace vok
