// Code page 437: the one character set inside the program.
//
// Every text in the program, in its tables and in its help file is a byte
// string in code page 437, one byte a character. Unicode exists only at the
// terminal edge. German literals are written in UTF-8 in the source and turned
// into code page 437 at compile time with the _cp suffix:
//
//   screen.write(22, 0, "Hilfe für alle"_cp);
//
// The literal is a TextView (text.h), the type the screen, the prompts, the
// help file and the store's messages take.
//
// A literal holding a character that code page 437 lacks fails to compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vok::cp437 {

// The Unicode character drawn for each byte, as the PC's screen font shows it:
// control bytes are shown as their glyphs (☺, ♥, ↑, ↓, ...).
inline constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

namespace detail {

// The bytes by code point, built from kGlyphs at compile time: every glyph
// lies below U+2700, in one of a few pages of 256 code points. A page
// number per page (0: no glyph in it) leads to the page's 256 bytes (0: no
// byte). Where two bytes show the same glyph, the lower one is taken.
inline constexpr std::size_t kReversePages = 0x27;
struct ReverseTable {
  std::array<uint8_t, kReversePages> pageOf{};
  std::array<std::array<uint8_t, 256>, 10> pages{};  // pages[0] stays empty
};

constexpr ReverseTable makeReverseTable() {
  ReverseTable t{};
  uint8_t used = 1;
  for (int b = 1; b < 256; ++b) {
    if (b == 0x20) {
      continue;  // byte 0 is shown as a blank too; the blank is 0x20
    }
    const char32_t c = kGlyphs[static_cast<std::size_t>(b)];
    uint8_t& page = t.pageOf.at(c >> 8);  // throws (fails to compile) past the pages
    if (page == 0) {
      page = used++;
    }
    uint8_t& slot = t.pages.at(page).at(c & 0xFF);
    if (slot == 0) {
      slot = static_cast<uint8_t>(b);
    }
  }
  return t;
}

inline constexpr ReverseTable kReverse = makeReverseTable();

}  // namespace detail

// The byte for a Unicode character, if code page 437 has one. Printable ASCII
// maps to itself; the glyphs of the control bytes map back to those bytes.
// ß finds 0xE1, which is also β.
constexpr std::optional<uint8_t> fromUnicode(char32_t c) {
  if (c < 0x7F) {
    return static_cast<uint8_t>(c);  // ASCII; control characters are their own bytes
  }
  if ((c >> 8) >= detail::kReversePages) {
    return std::nullopt;
  }
  const uint8_t b = detail::kReverse.pages[detail::kReverse.pageOf[c >> 8]][c & 0xFF];
  if (b == 0) {
    return std::nullopt;
  }
  return b;
}

constexpr char32_t toUnicode(uint8_t b) { return kGlyphs[b]; }

// The end of the run of printable ASCII that starts at s[from]: those
// characters are themselves in code page 437, so a conversion can take
// them a run at a time.
constexpr std::size_t printableAsciiEnd(std::string_view s, std::size_t from) {
  while (from < s.size() && static_cast<unsigned char>(s[from]) - 0x20U < 0x5FU) {
    ++from;
  }
  return from;
}

// Decodes one UTF-8 character at s[i], advancing i. Bad bytes give U+FFFD.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) {
    return b0;
  }
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) {
    return 0xFFFD;
  }
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      return 0xFFFD;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

// UTF-8 text to code page 437; characters it lacks become '?'.
std::string fromUtf8(std::string_view utf8);
// Code page 437 text to UTF-8, control bytes as their glyphs.
std::string toUtf8(std::string_view cp437);
// Appends the UTF-8 form of one Unicode character.
void appendUtf8(std::string& out, char32_t c);

// Upper case as the program knows it: a-z and ä ö ü; nothing else changes.
constexpr uint8_t upper(uint8_t c) {
  if (c >= 'a' && c <= 'z') {
    return static_cast<uint8_t>(c - 32);
  }
  switch (c) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    default:
      return c;
  }
}
std::string upper(std::string_view s);

namespace detail {
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) {
      text[i] = s[i];
    }
  }
};

template <std::size_t N>
struct Converted {
  char bytes[N]{};
  std::size_t size = 0;
};

template <Utf8Literal L>
consteval auto convert() {
  constexpr std::size_t n = sizeof(L.text);
  Converted<n> out;
  std::string_view in(L.text, n - 1);
  std::size_t i = 0;
  while (i < in.size()) {
    char32_t c = decodeUtf8(in, i);
    auto b = fromUnicode(c);
    if (!b) {
      throw "character not in code page 437";  // makes the literal ill-formed
    }
    out.bytes[out.size++] = static_cast<char>(*b);
  }
  return out;
}

template <Utf8Literal L>
inline constexpr auto kConverted = convert<L>();
}  // namespace detail

}  // namespace vok::cp437

namespace vok::literals {
// "Größe"_cp is the code page 437 form of the UTF-8 literal, made at compile time.
template <cp437::detail::Utf8Literal L>
constexpr TextView operator""_cp() {
  return TextView::ofBytes({cp437::detail::kConverted<L>.bytes, cp437::detail::kConverted<L>.size});
}
}  // namespace vok::literals

static_assert(vok::cp437::kGlyphs[0xFE] == 0x25A0 && vok::cp437::kGlyphs[0xFF] == 0x00A0,
              "code page 437 table must have 256 entries");
