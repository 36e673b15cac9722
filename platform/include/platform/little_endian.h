// Little-endian numbers in file bytes (DBF headers, index pages, WAV
// headers): reading and writing 16, 32 and 64 bits at a byte address.
#pragma once

#include <cstdint>

namespace vok::le {

// Builds and splits numbers byte by byte with shifts, so neither the host's byte order nor the
// address's alignment matters: bytes 34 12 (hex) read as 0x1234. The caller must provide the full
// 2, 4 or 8 bytes.
inline uint16_t get16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t get32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  // Widened before shifting: as an int, a top byte of 0x80 or more would reach the sign bit.
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
inline uint64_t get64(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint64_t>(get32(b)) | static_cast<uint64_t>(get32(b + 4)) << 32;
}
inline void put16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v & 0xFF);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    b[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  }
}
inline void put64(void* p, uint64_t v) {
  auto* b = static_cast<uint8_t*>(p);
  put32(b, static_cast<uint32_t>(v));
  put32(b + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace vok::le
