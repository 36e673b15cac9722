// The PC loudspeaker's control port 0x61, emulated.
//
// Bit 0 gates the tone generator, bit 1 moves the cone; the other bits are
// kept. A one-bit sound is made by writing bit 1 step by step with a
// busy-wait between the writes. One busy-wait loop iteration lasts
// kDelayUnitSeconds of emulated time, so the step rate follows the delay
// count exactly as on the PC. flush() turns what the port did since the
// last flush into sound (a model of the cone) and returns when it has been
// played; where no sound device is open it returns at once.
#pragma once

#include <cstdint>
#include <vector>

namespace vok {

class SpeakerPort {
 public:
  virtual ~SpeakerPort() = default;
  virtual uint8_t read61() = 0;
  virtual void write61(uint8_t value) = 0;
  // Spends `count` busy-wait loop iterations.
  virtual void busyWait(unsigned count) = 0;
  virtual void flush() = 0;
};

// Keeps every port access, for tests: what was written, what was read, and
// the waits in between.
class RecordingSpeaker : public SpeakerPort {
 public:
  struct Access {
    enum Kind { kRead, kWrite, kWait } kind;
    unsigned value;  // the byte read or written, or the wait count
  };
  uint8_t read61() override {
    log.push_back({Access::kRead, port});
    return port;
  }
  void write61(uint8_t value) override {
    port = value;
    log.push_back({Access::kWrite, value});
  }
  void busyWait(unsigned count) override {
    log.push_back({Access::kWait, count});
    waited += count;
  }
  void flush() override { ++flushes; }

  uint8_t port = 0x4C;  // what a PC typically shows: other bits set, speaker off
  std::vector<Access> log;
  uint64_t waited = 0;
  int flushes = 0;
};

}  // namespace vok
