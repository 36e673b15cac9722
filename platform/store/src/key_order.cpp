/*
 * Builds keys whose plain byte order, as memcmp sees it, is the sort order of the values. A text
 * key has two parts: weights in 2 * width bytes, where umlauts count as their base letter and ß as
 * SS, then the raw bytes in width more to separate texts of equal weight. compareText() compares
 * two such keys.
 */
#include "store/key_order.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vok::store {
namespace {

constexpr char kPad = ' ';
constexpr unsigned char kSharpS = 0xE1;

// The one weight of each byte (ß, the only expanding character, aside).
struct Weights {
  unsigned char w[256];
  constexpr Weights() : w() {
    for (int i = 0; i < 256; ++i) {
      w[i] = static_cast<unsigned char>(i);
    }
    w[0x8E] = 'A';  // Ä
    w[0x99] = 'O';  // Ö
    w[0x9A] = 'U';  // Ü
    w[0x84] = 'a';  // ä
    w[0x94] = 'o';  // ö
    w[0x81] = 'u';  // ü
  }
};
constexpr Weights kWeights;

// Appends the weights of `text` to out (at most 2 * text.size() bytes).
std::size_t weigh(std::string_view text, char* out) {
  std::size_t n = 0;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == kSharpS) {
      out[n++] = 'S';
      out[n++] = 'S';
    } else {
      out[n++] = static_cast<char>(kWeights.w[c]);
    }
  }
  return n;
}

}  // namespace

void textSortKey(std::string_view text, std::size_t width, char* out) {
  if (text.size() > width) {
    text = text.substr(0, width);
  }
  std::size_t n = weigh(text, out);
  // Blank padding in both parts gives "AB" and "AB " the same key.
  std::memset(out + n, kPad, 2 * width - n);
  char* raw = out + 2 * width;
  // "A" and "Ä" weigh the same; their raw bytes, 41 and 8E, put "A" first.
  std::memcpy(raw, text.data(), text.size());
  std::memset(raw + text.size(), kPad, width - text.size());
}

std::string primaryWeights(std::string_view text) {
  std::string out(2 * text.size(), '\0');
  out.resize(weigh(text, out.data()));
  return out;
}

void numberSortKey(double value, char* out) {
  if (value == 0) {
    value = 0;  // -0 and 0 are one key
  }
  auto bits = std::bit_cast<uint64_t>(value);
  // Setting the sign bit lifts positive values above negative ones; inverting the negatives puts
  // the larger magnitude first. -2 (C000...) becomes 3FFF..., -1 (BFF0...) becomes 400F... and 1
  // (3FF0...) becomes BFF0...
  bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
  // High byte first, so that byte order matches numeric order on any machine.
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  }
}

int compareText(std::string_view a, std::string_view b) {
  std::size_t width = std::max(a.size(), b.size());
  std::vector<char> ka(textSortKeyLength(width)), kb(textSortKeyLength(width));
  textSortKey(a, width, ka.data());
  textSortKey(b, width, kb.data());
  return std::memcmp(ka.data(), kb.data(), ka.size());
}

}  // namespace vok::store
