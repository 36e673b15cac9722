// Colour specifications: "W+/B,N/W" and the like.
//
// A specification is a list of colour pairs separated by commas: the first
// pair colours ordinary text (standard), the second the highlighted element
// (enhanced); further pairs are kept but unused. A pair is a foreground and a
// background colour joined by "/", each made of the letters n b g bg r rb gr w
// in either case; "+" makes the foreground bright, "*" makes it blink. A
// missing colour is black; a missing pair keeps its default.
//
// Cell attributes are the PC's text attribute byte: bits 0-3 foreground
// (bit 3 bright), bits 4-6 background, bit 7 blink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok {

struct ColorSpec {
  uint8_t standard = 0x07;  // white on black
  uint8_t enhanced = 0x70;  // black on white
  uint8_t unselected = 0x07;
};

// Parses a colour pair ("w+/b", "N/W*", "gr+") into an attribute byte.
uint8_t parseColorPair(std::string_view pair);

// Parses a whole specification; pairs that are absent keep the defaults
// above (an empty text gives the defaults).
ColorSpec parseColorSpec(std::string_view spec);

// Colour index 0-7 from a colour name ("bg" -> 3); -1 when it is not one.
int colorIndex(std::string_view name);

}  // namespace vok
