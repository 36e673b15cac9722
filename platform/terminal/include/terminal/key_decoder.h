// Key decoding: what the terminal reports, turned into the program's keys.
//
// curses hands over either a key code (KEY_F(1), KEY_BTAB, the codes it gave
// the terminal's extended keys) or a typed character (a Unicode code point).
// These functions turn either into a program key (keys.h): the PC's INKEY
// code, or a code page 437 byte for a character. They know nothing of the
// terminal, so a table of cases tests them. Typed characters arrive as
// bytes; Utf8Decoder makes characters of them, so that a byte that is no
// UTF-8 is refused instead of confusing the wait.
//
// A typed character code page 437 lacks is refused (the terminal beeps and
// nothing is delivered); keys the program has no code for are ignored.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vok::terminal {

enum class Decoded { kKey, kRefused, kIgnored };

struct DecodedKey {
  Decoded result = Decoded::kIgnored;
  int key = 0;  // the program key when result is kKey
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The codes the running terminal gave its extended keys (Ctrl+Left and the
// like), each with its program key; 0 as the program key means "ignore".
// Filled when the session opens, from extendedKeyNames() below.
using ExtendedKeys = std::map<int, int>;

// A curses key code (get_wch returned KEY_CODE_YES).
DecodedKey decodeKeyCode(int code, const ExtendedKeys& extended);

// A typed character (get_wch returned OK). Control characters are their own
// codes (Ctrl+C is 3, which the program reads as PgDn); DEL is Backspace.
DecodedKey decodeCharacter(char32_t c);

// The bytes of typed characters, assembled from UTF-8 one byte at a time.
// A sequence that breaks off, an overlong form, a surrogate or a value
// above U+10FFFF is invalid; a byte that cannot go on a begun sequence
// ends it as invalid and is not used up (`again`: feed it once more).
class Utf8Decoder {
 public:
  enum class Step { kMore, kCharacter, kInvalid };
  struct Result {
    Step step = Step::kMore;
    char32_t c = 0;      // the character when step is kCharacter
    bool again = false;  // kInvalid: the byte begins something new
    friend bool operator==(const Result&, const Result&) = default;
  };
  Result feed(unsigned char byte);
  // Inside a begun sequence.
  bool inside() const { return need_ > 0; }

 private:
  int need_ = 0;  // continuation bytes still to come
  char32_t c_ = 0;
  char32_t least_ = 0;  // the smallest value the sequence's length may hold
};

// One extended key the terminal may have: its terminfo name, the sequence an
// xterm-like terminal sends for it (used where terminfo lacks the name) and
// the program key (0: swallowed, so its bytes never arrive as Esc and text).
struct ExtendedKeyName {
  std::string capability;  // "kLFT5"; empty where terminfo has no name
  std::string xterm;       // "\033[1;5D"
  int key = 0;             // 26
};

// Every modified cursor-pad key of an xterm-like terminal (arrows, Home,
// End, PgUp, PgDn, Ins, Del with Shift, Alt, Ctrl and their mixtures):
// Shift forms give the plain key, Ctrl and Ctrl+Shift forms the Ctrl codes
// of the key table where it has one, everything else nothing.
const std::vector<ExtendedKeyName>& extendedKeyNames();

// The sequences terminals commonly send for the plain keys (Home as
// "\033[1~", "\033[H" or "\033OH", F1 as "\033OP" or "\033[11~" ...), each with
// the curses key code it means. They are added where the terminal's
// terminfo entry names none of its own for them: inside tmux or screen, or
// with a TERM that does not quite fit, keys still arrive as keys.
struct KeySequence {
  std::string sequence;
  int code = 0;
};
const std::vector<KeySequence>& commonKeySequences();

}  // namespace vok::terminal
