/*
 * Collects tones and played samples as one stream at kOutputRate, either in memory or in a WAV
 * file. Both classes render tones with renderTone() and convert foreign rates with atOutputRate().
 * The file variant must be opened first, and samples arriving without an open file are dropped.
 * Its write errors are remembered in failed_ and reported by finish(), which also completes the
 * header.
 */
#include "sound/wav_sound.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/little_endian.h"
#include "sound/cone.h"
#include "sound/tone.h"
#include "sound/wav.h"

namespace vok {

void WavSound::tone(double hertz, double ticks) {
  std::vector<int16_t> t = renderTone(hertz, ticks, kOutputRate);
  pcm_.insert(pcm_.end(), t.begin(), t.end());
}

namespace {

// Samples of another rate at kOutputRate; linear interpolation is enough
// for the rare foreign rate.
std::vector<int16_t> atOutputRate(std::span<const int16_t> samples, int rate) {
  // A rate of 0 or less cannot be converted, so such samples are taken as they are.
  if (rate == kOutputRate || rate <= 0) {
    return {samples.begin(), samples.end()};
  }
  std::vector<int16_t> out;
  // The distance in input samples between two output samples: 24000 Hz gives 0.5, so 100 samples
  // become 200 and every second one lies midway between neighbours.
  double step = static_cast<double>(rate) / kOutputRate;
  std::size_t n = static_cast<std::size_t>(std::floor(samples.size() / step));
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double pos = i * step;
    std::size_t k = static_cast<std::size_t>(pos);
    double f = pos - k;
    double a = samples[k];
    // The last sample has no right neighbour and is held.
    double b = k + 1 < samples.size() ? samples[k + 1] : a;
    out.push_back(static_cast<int16_t>(std::lround(a + (b - a) * f)));
  }
  return out;
}

constexpr std::size_t kBufferSamples = 1 << 15;

}  // namespace

void WavSound::play(std::span<const int16_t> samples, int rate) {
  if (rate == kOutputRate || rate <= 0) {
    pcm_.insert(pcm_.end(), samples.begin(), samples.end());
    return;
  }
  std::vector<int16_t> converted = atOutputRate(samples, rate);
  pcm_.insert(pcm_.end(), converted.begin(), converted.end());
}

int WavSound::rate() const { return kOutputRate; }

double WavSound::seconds() const { return static_cast<double>(pcm_.size()) / kOutputRate; }

std::vector<uint8_t> WavSound::wavBytes() const { return encodeWav(pcm_, kOutputRate); }

bool WavSound::save(const std::string& path) const { return writeWavFile(path, pcm_, kOutputRate); }

WavFileSound::~WavFileSound() {
  // finish() clears file_, so only an unfinished file is removed here.
  if (file_ != nullptr) {
    std::fclose(file_);
    std::remove(path_.c_str());
  }
}

bool WavFileSound::open(const std::string& path) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    return false;
  }
  // The header of an empty file; finish() fills in the sizes.
  std::vector<uint8_t> header = encodeWav({}, kOutputRate);
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  buffer_.reserve(kBufferSamples);
  return !failed_;
}

void WavFileSound::tone(double hertz, double ticks) {
  append(renderTone(hertz, ticks, kOutputRate));
}

void WavFileSound::play(std::span<const int16_t> samples, int rate) {
  if (rate == kOutputRate || rate <= 0) {
    append(samples);
  } else {
    append(atOutputRate(samples, rate));
  }
}

void WavFileSound::append(std::span<const int16_t> samples) {
  if (file_ == nullptr) {
    return;
  }
  count_ += samples.size();
  while (!samples.empty()) {
    // The buffer is emptied as soon as it is full, so there is room here on each round and the
    // loop advances.
    std::size_t n = std::min(samples.size(), kBufferSamples - buffer_.size());
    buffer_.insert(buffer_.end(), samples.begin(), samples.begin() + static_cast<long>(n));
    samples = samples.subspan(n);
    if (buffer_.size() == kBufferSamples) {
      // The result can be ignored here because failed_ keeps it for finish().
      writeBuffer();
    }
  }
}

bool WavFileSound::writeBuffer() {
  std::vector<uint8_t> bytes(buffer_.size() * 2);
  for (std::size_t i = 0; i < buffer_.size(); ++i) {
    le::put16(&bytes[2 * i], static_cast<uint16_t>(buffer_[i]));
  }
  buffer_.clear();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
  }
  return !failed_;
}

bool WavFileSound::finish() {
  if (file_ == nullptr) {
    return false;
  }
  writeBuffer();
  const uint64_t dataBytes = count_ * 2;
  // Both sizes are 32-bit fields, which limits the file to 2147483629 samples, about 12.4 hours at
  // 48000 Hz.
  if (dataBytes + wav::kHeaderBytes - 8 > std::numeric_limits<uint32_t>::max()) {
    failed_ = true;
  }
  uint8_t size[4];
  le::put32(size, static_cast<uint32_t>(dataBytes + wav::kHeaderBytes - 8));
  // Once something has failed, the remaining seeks and writes are skipped. For 48000 samples the
  // two sizes become 96036 and 96000.
  failed_ = failed_ || std::fseek(file_, wav::kRiffSizeOffset, SEEK_SET) != 0 ||
            std::fwrite(size, 1, 4, file_) != 4;
  le::put32(size, static_cast<uint32_t>(dataBytes));
  failed_ = failed_ || std::fseek(file_, wav::kDataSizeOffset, SEEK_SET) != 0 ||
            std::fwrite(size, 1, 4, file_) != 4;
  // The file is closed whatever happened before, and a failing close also discards it, since
  // buffered data may be lost.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !closed) {
    std::remove(path_.c_str());
    return false;
  }
  return true;
}

}  // namespace vok
