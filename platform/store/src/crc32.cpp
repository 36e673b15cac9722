/*
 * Two routes give the same result: a processor instruction, tested for once and then kept in
 * kHardware, or tables built at compile time. Both invert the running value on entry and on exit,
 * so passing one call's result as crc together with the next bytes gives the checksum of the
 * joined range.
 */
#include "crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace vok::store {
namespace {

struct Tables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  constexpr Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      }
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      // Row s holds the effect of a byte followed by s zero bytes; each row builds on the one
      // before and on a finished row 0.
      for (int s = 1; s < 8; ++s) {
        t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
      }
    }
  }
};
constexpr Tables kTables;

#if defined(__x86_64__)
// The processor's own CRC-32C instruction (SSE 4.2): several times faster
// than the tables, which matters for the checksum of a whole table.
__attribute__((target("sse4.2"))) uint32_t hardwareCrc(const unsigned char* p, std::size_t n,
                                                       uint32_t crc) {
  uint64_t c = ~crc;
  while (n >= 8) {
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
    p += 8;
    n -= 8;
  }
  auto c32 = static_cast<uint32_t>(c);
  while (n-- > 0) {
    c32 = __builtin_ia32_crc32qi(c32, *p++);
  }
  return ~c32;
}

const bool kHardware = __builtin_cpu_supports("sse4.2");
#endif

}  // namespace

uint32_t crc32c(const void* data, std::size_t n, uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (kHardware) {
    return hardwareCrc(p, n, crc);
  }
#endif
  const auto& t = kTables.t;
  crc = ~crc;
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    // The tables want the first byte in memory in the low bits, so a big-endian machine swaps both
    // words.
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    // The first of the eight bytes has seven behind it and takes row 7, the last takes row 0.
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) {
    crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
  }
  return ~crc;
}

}  // namespace vok::store
