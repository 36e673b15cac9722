// Fuzzes the reader of pasted lists and Anki's text export, and the format
// detection in front of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "word_list_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok::exchange;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)detectFormat(bytes);
  ReadResult r = readTextList(bytes, {});
  // A list that was read was UTF-8 throughout.
  fuzzing::checkResult(r, true);
  ReadOptions o;
  o.englishField = "2";
  o.germanField = "English";
  fuzzing::checkResult(readTextList(bytes, o), true);
  return 0;
}
