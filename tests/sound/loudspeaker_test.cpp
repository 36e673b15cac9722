// The emulated loudspeaker: what the port keeps, how long sound lasts, and
// what the cone makes of simple streams.
#include "sound/loudspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "playback.h"
#include "sound/cone.h"
#include "sound/timing.h"

namespace vok {
namespace {

class LoudspeakerTest : public ::testing::Test {
 protected:
  CapturedSound sound;
  LoudspeakerPort port{sound};

  std::vector<uint8_t> block(uint8_t fill) { return std::vector<uint8_t>(kBlockBytes, fill); }
  int peak(std::size_t from = 0) {
    int p = 0;
    for (std::size_t i = from; i < sound.pcm.size(); ++i) {
      p = std::max(p, std::abs(static_cast<int>(sound.pcm[i])));
    }
    return p;
  }
};

TEST_F(LoudspeakerTest, StartsWithTheSpeakerOffAndOtherBitsSet) {
  EXPECT_EQ(port.read61(), 0x4C);
  EXPECT_FALSE(port.driveLine());
}

TEST_F(LoudspeakerTest, KeepsEveryBitAsWritten) {
  for (uint8_t v : {0x4F, 0x01, 0xFE, 0x00}) {
    port.write61(v);
    EXPECT_EQ(port.read61(), v);
  }
  EXPECT_EQ(port.writes(), 4u);
  EXPECT_EQ(port.reads(), 4u);
}

TEST_F(LoudspeakerTest, ReadsAndWritesTakeNoTime) {
  port.write61(0x4E);
  port.read61();
  EXPECT_EQ(port.waitedUnits(), 0u);
  port.flush();
  EXPECT_TRUE(sound.pcm.empty());
}

TEST_F(LoudspeakerTest, AllZeroBlockIsSilence) {
  test::playBlock(port, block(0x00), kDefaultDelay);
  port.flush();
  ASSERT_FALSE(sound.pcm.empty());
  EXPECT_EQ(peak(), 0);
}

TEST_F(LoudspeakerTest, HeldDriveLineSettlesToSilence) {
  // Pushing the cone out is a thump, holding it there is quiet.
  test::playBlock(port, block(0xFF), kDefaultDelay);
  port.flush();
  int firstPart = peak();
  std::size_t lastPart = sound.pcm.size() - sound.pcm.size() / 10;
  EXPECT_GT(firstPart, 1000);
  EXPECT_LT(peak(lastPart), 50);
}

TEST_F(LoudspeakerTest, SilentBlockOnlyReadsThePortAndLastsAsLong) {
  test::playBlock(port, block(0xFF), kDefaultDelay, /*audible=*/false);
  EXPECT_EQ(port.writes(), 1u);  // the restore at the end
  EXPECT_EQ(port.value(), 0x4C);
  port.flush();
  EXPECT_EQ(peak(), 0);
  EXPECT_NEAR(sound.pcm.size(), kBlockSteps * kDefaultDelay * kDelayUnitSeconds * kOutputRate, 1);
}

TEST_F(LoudspeakerTest, PlaysThroughTheSoundAtTheOutputRate) {
  test::playBlock(port, block(0x5A), kDefaultDelay);
  port.flush();
  EXPECT_EQ(sound.pcmRate, kOutputRate);
}

class BlockLength : public ::testing::TestWithParam<unsigned> {};

TEST_P(BlockLength, BlockLastsStepsTimesDelayTimesUnit) {
  CapturedSound sound;
  LoudspeakerPort port(sound);
  unsigned delay = GetParam();
  test::playBlock(port, std::vector<uint8_t>(kBlockBytes, 0x37), delay);
  port.flush();
  double seconds = kBlockSteps * delay * kDelayUnitSeconds;
  EXPECT_DOUBLE_EQ(port.emulatedSeconds(), seconds);
  EXPECT_NEAR(static_cast<double>(sound.pcm.size()), seconds * kOutputRate, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Delays, BlockLength, ::testing::Values(1u, 7u, 20u, 37u, 100u, 1000u));

TEST(LoudspeakerTiming, DefaultDelayPlaysAtTheRecordingRate) {
  EXPECT_DOUBLE_EQ(1.0 / (kDefaultDelay * kDelayUnitSeconds), kRecordingRate);
}

TEST(LoudspeakerTiming, FlushingInPiecesLosesNoTime) {
  // A part-filled output sample must wait for the next piece, or every flush
  // would shorten or lengthen speech by up to a sample.
  CapturedSound whole, pieces;
  LoudspeakerPort a(whole), b(pieces);
  std::vector<uint8_t> data(kBlockBytes, 0x6B);
  for (int i = 0; i < 7; ++i) {
    test::playBlock(a, data, 13);
    test::playBlock(b, data, 13);
    b.flush();
  }
  a.flush();
  EXPECT_EQ(whole.pcm, pieces.pcm);
}

struct SquareCase {
  int half;        // steps up, then as many down
  unsigned delay;  // busy-wait per step
};
// Test listings show the case by what it is.
void PrintTo(const SquareCase& c, std::ostream* os) {
  *os << "half " << c.half << " delay " << c.delay;
}

class SquareTone : public ::testing::TestWithParam<SquareCase> {};

TEST_P(SquareTone, AlternatingDriveSoundsAtItsFrequency) {
  CapturedSound sound;
  LoudspeakerPort port(sound);
  auto [half, delay] = GetParam();
  double expected = 1.0 / (2 * half * delay * kDelayUnitSeconds);
  int periods = static_cast<int>(expected * 0.2);  // 0.2 s
  test::playSquare(port, half, delay, periods);
  port.flush();
  // Skip the start, where the cone finds its middle.
  double f = test::frequencyOf(sound.pcm, kOutputRate, sound.pcm.size() / 4, sound.pcm.size());
  EXPECT_NEAR(f, expected, expected * 0.005) << "half " << half << " delay " << delay;
}

INSTANTIATE_TEST_SUITE_P(Patterns, SquareTone,
                         ::testing::Values(SquareCase{50, 20}, SquareCase{10, 20},
                                           SquareCase{4, 20}, SquareCase{1, 100}, SquareCase{1, 40},
                                           SquareCase{3, 7}));

TEST(ConeModel, AlternatingBitsOfABlockPlayAtHalfTheStepRate) {
  // 0x55 plays 1 0 1 0 1 0 1 0 in playing order (bit 0, then 7 down to 1).
  CapturedSound sound;
  LoudspeakerPort port(sound);
  for (int i = 0; i < 4; ++i) {
    test::playBlock(port, std::vector<uint8_t>(kBlockBytes, 0x55), 100);
  }
  port.flush();
  double expected = kRecordingRate * kDefaultDelay / 100 / 2;
  double f = test::frequencyOf(sound.pcm, kOutputRate, sound.pcm.size() / 4, sound.pcm.size());
  EXPECT_NEAR(f, expected, expected * 0.005);
}

TEST(ConeModel, PassesTheSpeechBandAndDampsTheExtremes) {
  // The gain for a sine drive: about 1 in the middle of the band, small
  // below the cone's lowest note and above what its mass can follow.
  auto gain = [](double hertz) {
    double rate = 192000;
    ConeFilter cone(ConeModel{}, rate);
    cone.settle(0);
    double peak = 0;
    int n = static_cast<int>(rate * 0.5);
    for (int i = 0; i < n; ++i) {
      double y = cone.step(std::sin(2 * M_PI * hertz * i / rate));
      if (i > n / 2) {
        peak = std::max(peak, std::fabs(y));
      }
    }
    return peak;
  };
  EXPECT_NEAR(gain(1000), 1.0, 0.1);
  EXPECT_NEAR(gain(2000), 1.0, 0.1);
  EXPECT_LT(gain(50), 0.1);
  EXPECT_LT(gain(15000), 0.15);
}

}  // namespace
}  // namespace vok
