// Fuzzes the KVTML reader (expat builds the tree, then versions 1 and 2
// are walked).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "word_list_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok::exchange;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Expat hands on UTF-8 only.
  fuzzing::checkResult(readKvtml(bytes, {}), true);
  return 0;
}
