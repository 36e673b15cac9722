/*
 * Converts UTF-8 to code page 437 bytes, relying on decodeUtf8 to move i on even for dropped
 * characters.
 */
#include "speech/input.h"

#include "platform/cp437.h"

namespace vok::speech {

Text speechInput(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (auto b = cp437::fromUnicode(cp437::decodeUtf8(utf8, i))) {
      out.push_back(static_cast<char>(*b));
    }
  }
  return Text::ofBytes(std::move(out));
}

}  // namespace vok::speech
