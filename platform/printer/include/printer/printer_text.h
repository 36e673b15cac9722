// The bytes a printer gets for code page 437 text: UTF-8, so that umlauts and
// the PC's other characters print right on whatever printer CUPS drives.
//
// Tab, line feed, carriage return and form feed stay themselves: they move
// the paper. Every other byte becomes the character the PC shows for it,
// control bytes included (0x1B as its arrow, never as an escape sequence
// that a raw printer would obey).
#pragma once

#include <string>
#include <string_view>

namespace vok {

std::string printerUtf8(std::string_view cp437);

}  // namespace vok
