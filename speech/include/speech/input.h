// Outside text (UTF-8: a command line, a file) as the speech rules read it.
//
// The rules work on code page 437. A character code page 437 lacks is left
// out instead of becoming "?", which the rules read as a word break: a
// letter of another script never splits or changes the words around it.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace vok::speech {

Text speechInput(std::string_view utf8);

}  // namespace vok::speech
