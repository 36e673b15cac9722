// The delivered phoneme sample file and the speed figure that goes with it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/clock.h"
#include "sound/timing.h"

namespace vok {
namespace {

class SampleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(VOK_SOURCE_DIR "/data/VOKTARIS.BIN", std::ios::binary);
    ASSERT_TRUE(in) << "data/VOKTARIS.BIN missing";
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const uint8_t* block(int code) {
    // Codes count from 1, so block 3 starts 2 * kBlockBytes into the file. Nothing is checked
    // here; the tests that call it first assert that the file is long enough.
    return bytes.data() + static_cast<std::ptrdiff_t>(code - 1) * kBlockBytes;
  }
  std::vector<uint8_t> bytes;
};

TEST_F(SampleFile, HoldsExactlyThirtySixBlocks) { EXPECT_EQ(bytes.size(), 36u * 575u); }

TEST_F(SampleFile, PauseBlockIsSilent) {
  ASSERT_GE(bytes.size(), 3u * kBlockBytes);
  for (int i = 0; i < kBlockBytes; ++i) {
    ASSERT_EQ(block(3)[i], 0) << "byte " << i;
  }
}

TEST_F(SampleFile, EveryOtherBlockMovesTheCone) {
  // An assertion that ends the test, since the loop would otherwise read past the end of a short
  // file.
  ASSERT_EQ(bytes.size(), 36u * kBlockBytes);
  for (int code = 1; code <= 36; ++code) {
    if (code == 3) {
      continue;
    }
    // Counts set bits, as each bit is one step of the drive line.
    int ones = 0;
    for (int i = 0; i < kBlockBytes; ++i) {
      ones += __builtin_popcount(block(code)[i]);
    }
    // Sound, not a line held at one level.
    EXPECT_GT(ones, kBlockSteps / 10) << "block " << code;
    EXPECT_LT(ones, kBlockSteps * 9 / 10) << "block " << code;
  }
}

TEST(SpeedFigure, StartUpTurnsItIntoTheDefaultDelay) {
  VirtualClock clock;
  int figure = processorSpeedFigure(clock);
  // Rounds to the nearest whole number, halves upward. The clamp to 1 and 100 is not applied here,
  // so the two bounds below check that it would not touch this figure.
  int delay = static_cast<int>(std::floor(static_cast<double>(figure) / kSpeedFigureDivisor + 0.5));
  EXPECT_EQ(delay, kDefaultDelay);
  EXPECT_GE(figure, 83);    // would clamp to 1
  EXPECT_LT(figure, 5528);  // would clamp to 100
}

}  // namespace
}  // namespace vok
