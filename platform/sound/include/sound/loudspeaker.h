// The PC loudspeaker behind port 0x61, emulated and made audible.
//
// The port keeps whatever is written (bit 0, the tone generator's gate, and
// the bits of other hardware are kept as they are; a read returns the last
// value written). Bit 1 drives the cone. Every busyWait(count) lets
// count x kDelayUnitSeconds of emulated time pass (timing.h) with the drive
// line as it stands; reads and writes take no time. The drive over time is
// turned into sound through the cone model (cone.h) as it happens, and
// flush() hands what has sounded since the last flush to the Sound, which
// plays it and returns when it has been played (at once where no sound
// device is open).
//
// Flush once per utterance: each flush is played as one piece, and the cone
// carries on from where the previous piece ended.
#pragma once

#include <cstdint>

#include "platform/sound.h"
#include "platform/speaker.h"
#include "sound/cone.h"

namespace vok {

class LoudspeakerPort : public SpeakerPort {
 public:
  explicit LoudspeakerPort(Sound& sound, const ConeModel& model = {});

  uint8_t read61() override;
  void write61(uint8_t value) override;
  void busyWait(unsigned count) override;
  void flush() override;

  // What a test can look at.
  uint8_t value() const { return port_; }
  bool driveLine() const { return (port_ & 0x02) != 0; }
  uint64_t reads() const { return reads_; }
  uint64_t writes() const { return writes_; }
  // Emulated time since construction, in busy-wait loop iterations and in
  // seconds.
  uint64_t waitedUnits() const { return units_; }
  double emulatedSeconds() const;

 private:
  void closeRun();

  Sound& sound_;
  ConeRenderer renderer_;
  uint8_t port_ = 0x4C;  // what a PC typically shows: other bits set, speaker off
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
  uint64_t units_ = 0;
  uint64_t runUnits_ = 0;  // time the drive line has held its level unrendered
  bool runLevel_ = false;
};

}  // namespace vok
