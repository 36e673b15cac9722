// WAV files of 16-bit PCM: writing (mono) and reading (any channel count,
// mixed down to mono), for `voktaris-speak --wav` and the sample generator.
//
// Layout written (all numbers little-endian), 44 bytes of header:
//   0 "RIFF"  4 file size - 8  8 "WAVE"
//  12 "fmt "  16 16 (format chunk size)  20 1 (PCM)  22 1 (channels)
//  24 rate   28 rate x 2 (bytes per second)  32 2 (block align)  34 16 (bits)
//  36 "data"  40 data size  44 samples
// Reading skips chunks it does not know and accepts only 16-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vok {

namespace wav {
inline constexpr std::size_t kHeaderBytes = 44;
inline constexpr std::size_t kRiffSizeOffset = 4;
inline constexpr std::size_t kChannelsOffset = 22;
inline constexpr std::size_t kRateOffset = 24;
inline constexpr std::size_t kByteRateOffset = 28;
inline constexpr std::size_t kBitsOffset = 34;
inline constexpr std::size_t kDataSizeOffset = 40;
}  // namespace wav

struct Pcm {
  int rate = 0;
  std::vector<int16_t> samples;  // mono
};

std::vector<uint8_t> encodeWav(std::span<const int16_t> samples, int rate);
// False when the file cannot be written completely.
bool writeWavFile(const std::string& path, std::span<const int16_t> samples, int rate);

// Empty when the bytes are not a 16-bit PCM WAV.
std::optional<Pcm> decodeWav(std::span<const uint8_t> bytes);
std::optional<Pcm> readWavFile(const std::string& path);

}  // namespace vok
