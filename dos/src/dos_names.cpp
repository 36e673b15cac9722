#include "dos/dos_names.h"

#include "platform/cp437.h"

namespace vok::dos {

namespace {

// The characters the tree is drawn with: a name holding one would confuse
// the reading of a tree line.
bool drawsTheTree(uint8_t b) {
  switch (b) {
    case 0xB3:  // │
    case 0xBF:  // ┐
    case 0xC0:  // └
    case 0xC2:  // ┬
    case 0xC3:  // ├
    case 0xC4:  // ─
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string shownName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 >= 0x20 && b0 < 0x7F) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    char32_t c = cp437::decodeUtf8(utf8, i);
    auto b = c < 0x20 || c == 0xFFFD ? std::nullopt : cp437::fromUnicode(c);
    out.push_back(b && !drawsTheTree(*b) ? static_cast<char>(*b) : kStandIn);
  }
  return out;
}

}  // namespace vok::dos
