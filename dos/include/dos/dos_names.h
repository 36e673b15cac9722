// Linux names shown the way the DOS screens draw them.
//
// A name is UTF-8 as Linux has it; the screens show code page 437. A
// character that code page cannot show (or a control character, or one of
// the line-drawing characters the directory tree is drawn with) becomes the
// stand-in '?'. The shown name is for the eyes only: whoever needs the
// directory again keeps the real name beside it.
#pragma once

#include <string>
#include <string_view>

namespace vok::dos {

inline constexpr char kStandIn = '?';

// The code page 437 form of a real name, one character per character.
std::string shownName(std::string_view utf8);

}  // namespace vok::dos
