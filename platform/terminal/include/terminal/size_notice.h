// The notice shown in place of the screen while the terminal is smaller
// than 80 x 25, laid out for the terminal's width.
//
// The notice is German, in Unicode (or ASCII with umlauts spelt out, for a
// terminal that cannot show Unicode). It says how large the terminal must
// be, how large it is, and what to do by hand. Wrapping never breaks a
// word or a size ("80 × 25") unless the word alone is wider than the
// terminal; every sentence starts a line of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vok::terminal {

// The notice for a terminal of rows x cols: sentences separated by '\n',
// U+00A0 where a line must not break.
std::wstring sizeNoticeText(int rows, int cols, bool unicode);

// Text wrapped into lines of at most `width` characters: broken at blanks,
// at '\n' always, never at U+00A0 (shown as a blank); a word wider than the
// line is cut. No line carries leading or trailing blanks. Nothing for a
// width below 1.
std::vector<std::wstring> wrapWords(std::wstring_view text, int width);

}  // namespace vok::terminal
