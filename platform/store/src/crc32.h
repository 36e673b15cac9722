// CRC-32C (Castagnoli) of a byte range, for the pages of the index files.
// The processor's instruction where there is one (x86-64 with SSE 4.2),
// else slicing by eight.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::store {

uint32_t crc32c(const void* data, std::size_t n, uint32_t crc = 0);

}  // namespace vok::store
