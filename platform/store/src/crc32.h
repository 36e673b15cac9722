// CRC-32C (Castagnoli) of a byte range, for the pages of the index files.
// Slicing by eight: a few gigabytes a second, portable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::store {

uint32_t crc32c(const void* data, std::size_t n, uint32_t crc = 0);

}  // namespace vok::store
