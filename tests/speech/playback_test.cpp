// V_0009A against a recording port: bit order, resolution, silent mode and
// the port left as found.
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

// Plays one block on a fresh speaker, so the log holds this call alone. An ASSERT cannot be used
// in a function that returns a value, so a missing call is reported and an empty PortCall goes
// back.
PortCall playOnce(const std::string& block, unsigned delay, unsigned res, unsigned sound,
                  uint8_t port = 0x4C) {
  RecordingSpeaker speaker;
  speaker.port = port;
  V_0009A(speaker, block, delay, res, sound);
  auto calls = portCalls(speaker.log);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(speaker.port, port) << "the port ends with its entry value";
  return calls.empty() ? PortCall{} : calls.front();
}

std::string blockOf(uint8_t first, uint8_t rest = 0) {
  std::string b(kBlockSize, static_cast<char>(rest));
  b[0] = static_cast<char>(first);
  return b;
}

// Bits are recorded for audible calls only, so there may be fewer than n; the smaller count keeps
// the copy within the vector.
std::vector<int> firstBits(const PortCall& c, std::size_t n) {
  return {c.bits.begin(), c.bits.begin() + static_cast<long>(std::min(n, c.bits.size()))};
}

struct BitOrder {
  uint8_t byte;
  unsigned res;
  std::vector<int> bits;
};

// The playing order is b0, b7, b6 down to b1, and the resolution is the stride through it.
// Resolution 2 takes b0, b6, b4, b2, so 0x45 (0100 0101) gives 1, 1, 0, 1. Only the first byte of
// the block is compared.
TEST(SpeakerPlayback, BitsOfABytePlayFromB0ThenDownwards) {
  const BitOrder cases[] = {
      {0x01, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
      {0x80, 1, {0, 1, 0, 0, 0, 0, 0, 0}},
      {0x02, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
      {0x40, 1, {0, 0, 1, 0, 0, 0, 0, 0}},
      {0x45, 2, {1, 1, 0, 1}},  // b0 b6 b4 b2
      {0xAA, 2, {0, 0, 0, 0}},
      {0x10, 4, {0, 1}},  // b0 b4
      {0x11, 4, {1, 1}},
      {0x01, 8, {1}},  // b0 only
      {0xFE, 8, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << int(c.byte) << " res " << c.res);
    PortCall call = playOnce(blockOf(c.byte), 1, c.res, 1);
    EXPECT_EQ(firstBits(call, c.bits.size()), c.bits);
  }
}

// Dividing 8 by the resolution does not give the count for every value: 3 and 5 both play two
// steps, as 4 does, and anything from 6 to 200 in the table plays one. 257 plays eight because
// only its low 8 bits count, which makes it 1.
TEST(SpeakerPlayback, ResolutionSetsTheStepsPerByte) {
  const std::pair<unsigned, std::size_t> cases[] = {
      {1, 8}, {2, 4}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 1}, {200, 1}, {257, 8},
  };
  for (auto [res, steps] : cases) {
    PortCall call = playOnce(blockOf(0x5A, 0x3C), 3, res, 1);
    EXPECT_EQ(call.written.size(), kBlockSize * steps) << "res " << res;
  }
}

TEST(SpeakerPlayback, ResolutionSixPlaysExactlyAsEightAndThreeOrFiveAsFour) {
  std::string block;
  // 37 is odd, so the first 256 bytes take every byte value once. Two resolutions that picked
  // different bits would therefore give different results.
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    block += static_cast<char>(i * 37 + 11);
  }
  EXPECT_EQ(playOnce(block, 2, 6, 1).bits, playOnce(block, 2, 8, 1).bits);
  EXPECT_EQ(playOnce(block, 2, 3, 1).bits, playOnce(block, 2, 4, 1).bits);
  EXPECT_EQ(playOnce(block, 2, 5, 1).bits, playOnce(block, 2, 4, 1).bits);
}

TEST(SpeakerPlayback, AllZeroAndAllOneBlocksHoldTheCone) {
  PortCall zeros = playOnce(std::string(kBlockSize, '\0'), 1, 1, 1);
  PortCall ones = playOnce(std::string(kBlockSize, '\xFF'), 1, 1, 1);
  EXPECT_EQ(zeros.bits, std::vector<int>(kBlockSize * 8, 0));
  EXPECT_EQ(ones.bits, std::vector<int>(kBlockSize * 8, 1));
}

// 0xF3 is 1111 0011. Each step clears bit 0 and puts the sample bit in bit 1, so a one is written
// as 0xF2; the entry value returns only with the last write.
TEST(SpeakerPlayback, WritesKeepTheOtherBitsAndGateTheTimerOff) {
  PortCall call = playOnce(std::string(kBlockSize, '\xFF'), 1, 8, 1, 0xF3);
  EXPECT_EQ(call.entry, 0xF3);
  for (uint8_t w : call.written) {
    ASSERT_EQ(w, 0xF2);  // bits 2-7 kept, gate 0, data 1
  }
  EXPECT_EQ(call.restored, 0xF3);
}

TEST(SpeakerPlayback, SilentModeOnlyReadsAndTakesTheSameTime) {
  std::string block(kBlockSize, '\xA5');
  RecordingSpeaker loud;
  RecordingSpeaker quiet;
  V_0009A(loud, block, 9, 2, 1);
  V_0009A(quiet, block, 9, 2, 0);
  // A pause must last as long as a sounding block, so the silent call waits just as often: 9 per
  // step, 575 bytes, four steps per byte at resolution 2, 20700 in all.
  EXPECT_EQ(quiet.waited, loud.waited);
  EXPECT_EQ(quiet.waited, 9u * kBlockSize * 4);
  int writes = 0;
  for (const auto& a : quiet.log) {
    writes += a.kind == RecordingSpeaker::Access::kWrite;
  }
  EXPECT_EQ(writes, 1) << "only the final restore writes";
  EXPECT_EQ(quiet.log.back().kind, RecordingSpeaker::Access::kWrite);
  EXPECT_EQ(quiet.log.back().value, 0x4Cu);
  EXPECT_EQ(playOnce(block, 9, 2, 256).audible, false) << "only the low 8 bits of sound count";
}

// At resolution 8 each byte is one step, so the number of bits equals the number of bytes played.
// The 0xFF tail would show up as ones if the call read past 575 bytes. For the short block only
// the length is checked, not what fills it.
TEST(SpeakerPlayback, ExactlyTheFirst575BytesArePlayed) {
  std::string longer = std::string(kBlockSize, '\0') + std::string(100, '\xFF');
  PortCall call = playOnce(longer, 1, 8, 1);
  EXPECT_EQ(call.bits, std::vector<int>(kBlockSize, 0));
  PortCall shorter = playOnce(std::string(10, '\xFF'), 1, 8, 1);
  EXPECT_EQ(shorter.bits.size(), kBlockSize) << "a short block still lasts a block";
}

TEST(SpeakerPlayback, TheDelayIsASixteenBitCount) {
  EXPECT_EQ(playOnce(blockOf(0), 100, 8, 1).waits.front(), 100u);
  // 65541 wraps to 5 in sixteen bits.
  EXPECT_EQ(playOnce(blockOf(0), 65536 + 5, 8, 1).waits.front(), 5u);
}

}  // namespace
}  // namespace vok::speech::tests
