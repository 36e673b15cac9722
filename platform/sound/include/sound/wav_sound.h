// Sounds that record instead of playing: WavSound into a buffer (for
// tests and the bench), WavFileSound straight into a WAV file
// (voktaris-speak --wav), so that a long text needs no more memory than a
// short one.
//
// Everything played or toned is appended in order at kOutputRate (PCM of
// another rate is converted); nothing is heard, and every call returns at
// once. audible() is false, since no one hears it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace vok {

class WavSound : public Sound {
 public:
  void tone(double hertz, double ticks) override;
  void play(std::span<const int16_t> samples, int rate) override;
  bool audible() override { return false; }

  const std::vector<int16_t>& samples() const { return pcm_; }
  int rate() const;
  double seconds() const;
  std::vector<uint8_t> wavBytes() const;
  // False when the file cannot be written.
  bool save(const std::string& path) const;

 private:
  std::vector<int16_t> pcm_;
};

// Writes the header with sizes still open, the samples as they come through
// a small buffer, and the sizes at finish(). A file that was not finished
// is removed when the object goes.
class WavFileSound : public Sound {
 public:
  WavFileSound() = default;
  ~WavFileSound() override;
  WavFileSound(const WavFileSound&) = delete;
  WavFileSound& operator=(const WavFileSound&) = delete;

  // Creates (or empties) the file; false when it cannot be written.
  bool open(const std::string& path);
  void tone(double hertz, double ticks) override;
  void play(std::span<const int16_t> samples, int rate) override;
  bool audible() override { return false; }

  uint64_t sampleCount() const { return count_; }
  // Writes what is buffered and the sizes and closes the file; false when
  // any write failed (or the data outgrew a WAV file's 4 GB).
  bool finish();

 private:
  void append(std::span<const int16_t> samples);
  bool writeBuffer();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<int16_t> buffer_;
  uint64_t count_ = 0;
  bool failed_ = false;
};

}  // namespace vok
