/*
 * Adds up busy-wait time while the drive bit keeps its level, and renders each such run through
 * the cone at a level change or a flush.
 */
#include "sound/loudspeaker.h"

#include "sound/timing.h"

namespace vok {

LoudspeakerPort::LoudspeakerPort(Sound& sound, const ConeModel& model)
    : sound_(sound), renderer_(model) {}

uint8_t LoudspeakerPort::read61() {
  ++reads_;
  return port_;
}

void LoudspeakerPort::write61(uint8_t value) {
  ++writes_;
  port_ = value;
  bool level = (value & 0x02) != 0;
  if (level != runLevel_) {
    // The time so far belongs to the old level, so it is rendered before runLevel_ changes.
    closeRun();
    runLevel_ = level;
  }
}

void LoudspeakerPort::busyWait(unsigned count) {
  units_ += count;
  runUnits_ += count;
}

void LoudspeakerPort::closeRun() {
  if (runUnits_ > 0) {
    renderer_.hold(runLevel_, static_cast<double>(runUnits_) * kDelayUnitSeconds);
    runUnits_ = 0;
  }
}

void LoudspeakerPort::flush() {
  closeRun();
  std::vector<int16_t> pcm = renderer_.take();
  if (!pcm.empty()) {
    sound_.play(pcm, renderer_.rate());
  }
}

double LoudspeakerPort::emulatedSeconds() const {
  return static_cast<double>(units_) * kDelayUnitSeconds;
}

}  // namespace vok
