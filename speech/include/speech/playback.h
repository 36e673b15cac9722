// V_0009A: plays one phoneme sample block through the loudspeaker port.
//
// Each byte of a block holds eight successive one-bit cone positions. The
// routine writes them to bit 1 of port 0x61, one output step at a time with
// a busy-wait of `delay` loop iterations after each, with the tone
// generator's gate (bit 0) off and the other bits as found. Played order of
// a byte's bits at resolution step r: step j plays bit (8 - j*r) mod 8, so
// b0 comes first (b0 b7 b6 ... b1 at step 1). Silent mode reads the port
// instead of writing it, so that it takes the same time. On return the port
// holds the value it had on entry.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/speaker.h"

namespace vok::speech {

// Bytes per sample block, and blocks in the sample file.
inline constexpr std::size_t kBlockSize = 575;
inline constexpr int kBlockCount = 36;

// The resolution step (1, 2, 4 or 8) for a resolution: below 3 as given, 3 to
// 5 act as 4, 6 and above as 8. Only the low 8 bits count; 0 plays as 1.
unsigned resolutionStep(unsigned resolution);

// Plays exactly the first kBlockSize bytes of `block` (a shorter block is
// played as if filled with zero bytes, so a call always lasts a block's
// time). `delay` is used as an unsigned 16-bit count; `resolution` and
// `sound` use their low 8 bits; `sound` 0 is silent.
void V_0009A(SpeakerPort& port, std::string_view block, unsigned delay, unsigned resolution,
             unsigned sound);

}  // namespace vok::speech
