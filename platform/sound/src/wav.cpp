/*
 * Converts between 16-bit PCM samples and the bytes of a WAV file, in memory or on disk. The file
 * functions are thin layers over encodeWav() and decodeWav(), so the format is handled in those
 * two alone. Both hold the whole file in memory.
 */
#include "sound/wav.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/little_endian.h"

namespace vok {
namespace {

void put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) { le::put16(&b[at], v); }
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) { le::put32(&b[at], v); }
uint32_t get32(std::span<const uint8_t> b, std::size_t at) { return le::get32(&b[at]); }
uint16_t get16(std::span<const uint8_t> b, std::size_t at) { return le::get16(&b[at]); }

// The length check comes first, so a tag cut off by the end of the data counts as absent.
bool tagAt(std::span<const uint8_t> b, std::size_t at, const char* tag) {
  return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

std::vector<uint8_t> encodeWav(std::span<const int16_t> samples, int rate) {
  // Three samples give 6 data bytes, a file of 50 bytes and a RIFF size of 42.
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b(wav::kHeaderBytes + dataBytes);
  std::memcpy(&b[0], "RIFF", 4);
  put32(b, wav::kRiffSizeOffset, static_cast<uint32_t>(b.size() - 8));
  std::memcpy(&b[8], "WAVEfmt ", 8);
  put32(b, 16, 16);
  put16(b, 20, 1);
  put16(b, wav::kChannelsOffset, 1);
  put32(b, wav::kRateOffset, static_cast<uint32_t>(rate));
  put32(b, wav::kByteRateOffset, static_cast<uint32_t>(rate) * 2);
  put16(b, 32, 2);
  put16(b, wav::kBitsOffset, 16);
  std::memcpy(&b[36], "data", 4);
  put32(b, wav::kDataSizeOffset, dataBytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    put16(b, wav::kHeaderBytes + 2 * i, static_cast<uint16_t>(samples[i]));
  }
  return b;
}

bool writeWavFile(const std::string& path, std::span<const int16_t> samples, int rate) {
  std::vector<uint8_t> bytes = encodeWav(samples, rate);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) {
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  // Closing can still fail on buffered data, so its result counts too. It stands first so that the
  // file is closed even after a short write.
  return std::fclose(f.release()) == 0 && ok;
}

std::optional<Pcm> decodeWav(std::span<const uint8_t> bytes) {
  if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) {
    return std::nullopt;
  }
  int channels = 0;
  int bits = 0;
  Pcm pcm;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = get32(bytes, at + 4);
    std::size_t body = at + 8;
    // A chunk claiming more than the file holds is cut at the file's end, so a truncated recording
    // still yields its samples.
    std::size_t end = std::min<std::size_t>(bytes.size(), body + size);
    if (tagAt(bytes, at, "fmt ") && end - body >= 16) {
      if (get16(bytes, body) != 1) {
        return std::nullopt;
      }
      channels = get16(bytes, body + 2);
      pcm.rate = static_cast<int>(get32(bytes, body + 4));
      bits = get16(bytes, body + 14);
    } else if (tagAt(bytes, at, "data")) {
      // The format chunk has to come before the data; without it bits is still 0 and the file is
      // refused.
      if (bits != 16 || channels < 1) {
        return std::nullopt;
      }
      std::size_t frame = 2 * static_cast<std::size_t>(channels);
      // An incomplete last frame is dropped.
      for (std::size_t p = body; p + frame <= end; p += frame) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
          sum += static_cast<int16_t>(get16(bytes, p + 2 * static_cast<std::size_t>(c)));
        }
        // The channels are averaged, rounding toward zero: 100 and -33 give 33.
        pcm.samples.push_back(static_cast<int16_t>(sum / channels));
      }
      return pcm;
    }
    // Chunks start at even offsets, so a body of 5 bytes is followed by one padding byte.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

std::optional<Pcm> readWavFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  return decodeWav(bytes);
}

}  // namespace vok
