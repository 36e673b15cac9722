/*
 * Plays a block as one-bit sound by setting the port's data bit in a busy-wait loop.
 * resolutionStep gives the bit stride, and so how many bits of each byte are played. The port's
 * entry value is written back last.
 */
#include "speech/playback.h"

#include <cstdint>

namespace vok::speech {

namespace {

constexpr uint8_t kGateBit = 0x01;
constexpr uint8_t kDataBit = 0x02;

constexpr uint8_t rotateLeft(uint8_t b, unsigned n) {
  n &= 7;
  return static_cast<uint8_t>((b << n) | (b >> ((8 - n) & 7)));
}

}  // namespace

unsigned resolutionStep(unsigned resolution) {
  unsigned r = resolution & 0xFF;
  if (r == 0) {
    return 1;  // would divide by zero; never passed by the engine
  }
  if (r < 3) {
    return r;
  }
  if (r < 6) {
    return 4;
  }
  return 8;
}

void V_0009A(SpeakerPort& port, std::string_view block, unsigned delay, unsigned resolution,
             unsigned sound) {
  const uint8_t entry = port.read61();
  const uint8_t base = entry & static_cast<uint8_t>(~(kGateBit | kDataBit));
  const unsigned step = resolutionStep(resolution);
  const unsigned stepsPerByte = 8 / step;
  const unsigned wait = delay & 0xFFFF;
  const bool audible = (sound & 0xFF) != 0;

  for (std::size_t i = 0; i < kBlockSize; ++i) {
    // A short block is filled up with zeros and takes just as long.
    uint8_t b = i < block.size() ? static_cast<uint8_t>(block[i]) : 0;
    // Bit 0 goes first: one rotation brings it to the data bit's place.
    b = rotateLeft(b, 1);
    for (unsigned s = 0; s < stepsPerByte; ++s) {
      if (audible) {
        port.write61(static_cast<uint8_t>(base | (b & kDataBit)));
      } else {
        (void)port.read61();
      }
      port.busyWait(wait);
      // With step 2 the original bits 0, 6, 4 and 2 are played; step 8 rotates by nothing and
      // plays bit 0 only.
      b = rotateLeft(b, step);
    }
  }
  port.write61(entry);
}

}  // namespace vok::speech
