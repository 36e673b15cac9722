// WAV files: the header voktaris-speak --wav writes, and reading back what
// sox and festival write.
#include "sound/wav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/cone.h"
#include "sound/tone.h"
#include "sound/wav_sound.h"

namespace vok {
namespace {

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  // Only the top byte needs the cast: shifted by 24 as an int, a value of 0x80 or more would not
  // fit. The bytes 80 3E 00 00 give 0x3E80, which is 16000.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag(const std::vector<uint8_t>& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

TEST(WavFile, HeaderDescribesSixteenBitMono) {
  std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
  std::vector<uint8_t> b = encodeWav(samples, 48000);
  ASSERT_EQ(b.size(), wav::kHeaderBytes + 10);
  EXPECT_EQ(tag(b, 0), "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 44 header bytes and 10 of data
  // give 46.
  EXPECT_EQ(le32(b, wav::kRiffSizeOffset), b.size() - 8);
  EXPECT_EQ(tag(b, 8), "WAVE");
  EXPECT_EQ(tag(b, 12), "fmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, wav::kChannelsOffset), 1);
  EXPECT_EQ(le32(b, wav::kRateOffset), 48000u);
  // 48000 frames a second of 2 bytes each.
  EXPECT_EQ(le32(b, wav::kByteRateOffset), 96000u);
  EXPECT_EQ(le16(b, 32), 2);  // bytes per frame
  EXPECT_EQ(le16(b, wav::kBitsOffset), 16);
  EXPECT_EQ(tag(b, 36), "data");
  EXPECT_EQ(le32(b, wav::kDataSizeOffset), 10u);
  // Samples start at byte 44 with two bytes each, so offset 6 is the fourth sample and offset 8
  // the fifth.
  EXPECT_EQ(le16(b, 44 + 6), 32767);
  EXPECT_EQ(le16(b, 44 + 8), 0x8000);  // little-endian two's complement
}

TEST(WavFile, EmptySoundIsAValidFile) {
  std::vector<uint8_t> b = encodeWav({}, 16000);
  EXPECT_EQ(b.size(), wav::kHeaderBytes);
  auto back = decodeWav(b);
  // No samples is a valid result and must stay distinct from the empty optional that means
  // refusal.
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->samples.empty());
}

TEST(WavFile, ReadsBackWhatItWrote) {
  std::vector<int16_t> samples;
  samples.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    // A ramp from -30000 to 999 * 61 - 30000 = 30939, so both signs occur and nothing overflows 16
    // bits.
    samples.push_back(static_cast<int16_t>(i * 61 - 30000));
  }
  auto back = decodeWav(encodeWav(samples, 38000));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rate, 38000);
  EXPECT_EQ(back->samples, samples);
}

TEST(WavFile, SkipsChunksItDoesNotKnowAndMixesStereoToMono) {
  // What other tools write: a LIST chunk of odd length before the data, two
  // channels.
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto put = [&](std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); };
  // Format 1 (PCM), 2 channels, rate 0x3E80 = 16000, byte rate 0xFA00 = 64000, 4 bytes per frame,
  // 16 bits.
  put({'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0x3E, 0, 0, 0, 0xFA, 0, 0, 4, 0, 16, 0});
  // The size says 3, but chunks are padded to an even length. A reader that forgets the extra zero
  // looks for the next tag one byte too early.
  put({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  // Two frames, (100, 200) and (-100, -200), whose channel means are 150 and -150.
  put({'d', 'a', 't', 'a', 8, 0, 0, 0, 100, 0, 200, 0, 0x9C, 0xFF, 0x38, 0xFF});
  auto pcm = decodeWav(b);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->rate, 16000);
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{150, -150}));
}

TEST(WavFile, RefusesWhatIsNotSixteenBitPcm) {
  std::vector<uint8_t> eightBit = encodeWav(std::vector<int16_t>(4, 0), 8000);
  // Only the bit depth is changed, so the refusal can come from nothing else.
  eightBit[wav::kBitsOffset] = 8;
  EXPECT_FALSE(decodeWav(eightBit));
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(decodeWav(text));
  std::vector<uint8_t> truncated = encodeWav(std::vector<int16_t>(4, 0), 8000);
  // Cuts right after the header of the fmt chunk: 12 bytes of RIFF header and 8 of tag and size,
  // with no format data behind them.
  truncated.resize(20);
  EXPECT_FALSE(decodeWav(truncated));
}

TEST(WavFile, WritesAndReadsFiles) {
  std::string path = ::testing::TempDir() + "/wav_test.wav";
  std::vector<int16_t> samples = {1, -2, 3};
  ASSERT_TRUE(writeWavFile(path, samples, 22050));
  auto back = readWavFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples, samples);
  std::remove(path.c_str());
  EXPECT_FALSE(writeWavFile("/nonexistent-dir/x.wav", samples, 22050));
  EXPECT_FALSE(readWavFile("/nonexistent-dir/x.wav"));
}

TEST(WavSound, CollectsPlayedSoundAndTonesInOrder) {
  WavSound wav;
  std::vector<int16_t> a(480, 7);
  wav.play(a, kOutputRate);
  wav.tone(2200, 1);
  std::size_t toneLength = renderTone(2200, 1).size();
  ASSERT_EQ(wav.samples().size(), 480 + toneLength);
  // The last sample before the tone is still 7, so the first piece was stored unchanged and ahead
  // of it.
  EXPECT_EQ(wav.samples()[479], 7);
  EXPECT_FALSE(wav.audible());
  auto back = decodeWav(wav.wavBytes());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rate, kOutputRate);
  EXPECT_EQ(back->samples, wav.samples());
}

TEST(WavSound, ConvertsOtherRatesToItsOwn) {
  WavSound wav;
  std::vector<int16_t> second(24000, 1000);
  wav.play(second, 24000);
  EXPECT_NEAR(wav.seconds(), 1.0, 0.001);
  // A constant signal must stay constant between its ends, whatever way the samples are
  // interpolated.
  EXPECT_EQ(wav.samples()[12345], 1000);
}

// The file written as the sound comes is byte for byte the file of the
// whole sound at once, across pieces larger and smaller than its buffer.
TEST(WavFileSound, WritesTheSameFileAsTheWholeSoundAtOnce) {
  const std::string path = ::testing::TempDir() + "/wav_stream_test.wav";
  WavSound whole;
  WavFileSound streamed;
  ASSERT_TRUE(streamed.open(path));
  // The empty piece in the middle must leave the stream as it was.
  for (std::size_t n : {std::size_t{3}, std::size_t{100000}, std::size_t{0}, std::size_t{40000}}) {
    std::vector<int16_t> piece(n);
    for (std::size_t i = 0; i < n; ++i) {
      // The remainder is unsigned, so the subtraction may wrap; the cast keeps the low 16 bits and
      // gives the signed value. For i = 1 and n = 3 it is 7922 - 32768 = -24846.
      piece[i] = static_cast<int16_t>((i * 7919 + n) % 65536 - 32768);
    }
    whole.play(piece, kOutputRate);
    streamed.play(piece, kOutputRate);
  }
  // A piece at another rate makes both sides convert, after pieces at the output rate.
  whole.play(std::vector<int16_t>(2400, 500), 24000);
  streamed.play(std::vector<int16_t>(2400, 500), 24000);
  whole.tone(880, 2);
  streamed.tone(880, 2);
  EXPECT_EQ(streamed.sampleCount(), whole.samples().size());
  // Must come before the file is read; a stream destroyed without finish() removes its file, as
  // the next test checks.
  ASSERT_TRUE(streamed.finish());
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, whole.wavBytes());
  std::remove(path.c_str());
}

TEST(WavFileSound, AnUnfinishedOrUnwritableFileIsNotLeftBehind) {
  const std::string path = ::testing::TempDir() + "/wav_unfinished_test.wav";
  {
    // The inner block destroys the stream without finish() before the file is looked for.
    WavFileSound streamed;
    ASSERT_TRUE(streamed.open(path));
    streamed.play(std::vector<int16_t>(10, 1), kOutputRate);
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "half a file would look like a whole one";
  WavFileSound nowhere;
  EXPECT_FALSE(nowhere.open("/nonexistent-dir/x.wav"));
  EXPECT_FALSE(nowhere.finish());
}

}  // namespace
}  // namespace vok
