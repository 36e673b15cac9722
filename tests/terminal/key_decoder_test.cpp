/*
 * Checks the way from terminal input to the key numbers of the program. Curses key codes go
 * through `decodeKeyCode`, typed characters through `decodeCharacter`, and raw bytes first become
 * characters in `Utf8Decoder`. Each key ends as a number, as ignored because the program has no
 * code for it, or as refused because the character cannot be typed into code page 437. The tables
 * of escape sequences are checked for agreement with the decoder and with each other.
 */
#include "terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/keys.h"

namespace vok::terminal {
namespace {

// `code` holds a curses key code in one test and a Unicode character in the other.
struct KeyCase {
  const char* name;
  int code;
  DecodedKey expected;
};

constexpr DecodedKey k(int key) { return {Decoded::kKey, key}; }
constexpr DecodedKey kIgnored{Decoded::kIgnored, 0};
constexpr DecodedKey kRefused{Decoded::kRefused, 0};

// Codes a session might have given the terminal's extended keys.
const ExtendedKeys kExtended = {{600, key::kCtrlLeft},
                                {601, key::kCtrlRight},
                                {602, key::kCtrlHome},
                                {603, key::kCtrlEnd},
                                {604, key::kCtrlPgUp},
                                {605, key::kCtrlPgDn},
                                {606, 0}};

// F1 is 28, but from F2 on the numbers run downwards from -1, so F10 is -9. Code 606 is listed in
// the extended keys with 0, which means known but without a program key; it is ignored just like
// the unknown 999.
TEST(KeyDecoder, TurnsCursesKeyCodesIntoProgramKeys) {
  const KeyCase cases[] = {
      {"F1", KEY_F(1), k(28)},
      {"F2", KEY_F(2), k(-1)},
      {"F6", KEY_F(6), k(-5)},
      {"F10", KEY_F(10), k(-9)},
      {"F11 has no code", KEY_F(11), kIgnored},
      {"Shift+F1 has no code", KEY_F(13), kIgnored},
      {"Shift+Tab", KEY_BTAB, k(271)},
      {"Home", KEY_HOME, k(1)},
      {"End", KEY_END, k(6)},
      {"PgUp", KEY_PPAGE, k(18)},
      {"PgDn", KEY_NPAGE, k(3)},
      {"Ins", KEY_IC, k(22)},
      {"Del", KEY_DC, k(7)},
      {"Up", KEY_UP, k(5)},
      {"Down", KEY_DOWN, k(24)},
      {"Left", KEY_LEFT, k(19)},
      {"Right", KEY_RIGHT, k(4)},
      {"Shift+Left is Left", KEY_SLEFT, k(19)},
      {"Shift+Up is Up", KEY_SR, k(5)},
      {"keypad Home", KEY_A1, k(1)},
      {"keypad PgDn", KEY_C3, k(3)},
      {"keypad centre", KEY_B2, kIgnored},
      {"VT220 Find is Home", KEY_FIND, k(1)},
      {"VT220 Select is End", KEY_SELECT, k(6)},
      {"Backspace", KEY_BACKSPACE, k(8)},
      {"keypad Enter", KEY_ENTER, k(13)},
      {"Ctrl+Left", 600, k(26)},
      {"Ctrl+Right", 601, k(2)},
      {"Ctrl+Home", 602, k(29)},
      {"Ctrl+End", 603, k(23)},
      {"Ctrl+PgUp", 604, k(31)},
      {"Ctrl+PgDn", 605, k(30)},
      {"an extended key without a program code", 606, kIgnored},
      {"an unknown code", 999, kIgnored},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decodeKeyCode(c.code, kExtended), c.expected) << c.name;
  }
}

// Control characters keep their value, and the cursor keys share these numbers: Ctrl+C is 3 and
// therefore PgDn. For the same reason a glyph that code page 437 draws for a byte below 32 is
// refused; the smiley, byte 1, would otherwise act as Home.
TEST(KeyDecoder, TurnsTypedCharactersIntoCodePage437Keys) {
  const KeyCase cases[] = {
      {"a", 'a', k('a')},
      {"blank", ' ', k(' ')},
      {"tilde", '~', k('~')},
      {"Return", '\r', k(13)},
      {"Tab", '\t', k(9)},
      {"Esc", 27, k(27)},
      {"Ctrl+C is PgDn", 3, k(3)},
      {"Ctrl+S is Left", 19, k(19)},
      {"Ctrl+H is Backspace", 8, k(8)},
      {"DEL is Backspace", 0x7F, k(8)},
      {"Ctrl+Space is nothing", 0, kIgnored},
      {"ä", U'ä', k(0x84)},
      {"ö", U'ö', k(0x94)},
      {"ü", U'ü', k(0x81)},
      {"Ä", U'Ä', k(0x8E)},
      {"Ö", U'Ö', k(0x99)},
      {"Ü", U'Ü', k(0x9A)},
      {"ß", U'ß', k(0xE1)},
      {"é", U'é', k(0x82)},
      {"§ is in code page 437 only as a control glyph", U'§', kRefused},
      {"euro sign", U'€', kRefused},
      {"a C1 control character", 0x85, kRefused},
      {"the smiley glyph of byte 1 is not Home", U'☺', kRefused},
      {"the arrow glyph of byte 24 is not Down", U'↑', kRefused},
      {"the house glyph of byte 127", U'⌂', kRefused},
      {"a frame corner", U'┌', k(0xDA)},
      {"an emoji", U'😀', kRefused},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decodeCharacter(static_cast<char32_t>(c.code)), c.expected) << c.name;
  }
}

// Collects the table once by capability name and once by xterm sequence. Looking up a name that is
// not there also gives 0, because `operator[]` inserts a zero.
TEST(KeyDecoder, NamesTheCtrlFormsOfTheCursorPadByTheirTerminfoNames) {
  std::map<std::string, int> byName;
  std::map<std::string, int> bySequence;
  for (const ExtendedKeyName& n : extendedKeyNames()) {
    // An entry may have a sequence but no capability name; these would all land under the empty
    // name.
    if (!n.capability.empty()) {
      byName[n.capability] = n.key;
    }
    bySequence[n.xterm] = n.key;
  }
  EXPECT_EQ(byName["kLFT5"], key::kCtrlLeft);
  EXPECT_EQ(byName["kRIT5"], key::kCtrlRight);
  EXPECT_EQ(byName["kHOM5"], key::kCtrlHome);
  EXPECT_EQ(byName["kEND5"], key::kCtrlEnd);
  EXPECT_EQ(byName["kPRV5"], key::kCtrlPgUp);
  EXPECT_EQ(byName["kNXT5"], key::kCtrlPgDn);
  EXPECT_EQ(byName["kLFT6"], key::kCtrlLeft) << "Ctrl+Shift+Left";
  EXPECT_EQ(byName["kLFT"], key::kLeft) << "Shift+Left";
  EXPECT_EQ(byName["kUP5"], 0) << "Ctrl+Up has no code";
  EXPECT_EQ(byName["kLFT3"], 0) << "Alt+Left has no code";
  EXPECT_EQ(bySequence["\033[1;5D"], key::kCtrlLeft);
  EXPECT_EQ(bySequence["\033[1;5H"], key::kCtrlHome);
  EXPECT_EQ(bySequence["\033[6;5~"], key::kCtrlPgDn);
  EXPECT_EQ(bySequence["\033[5;5~"], key::kCtrlPgUp);
}

TEST(KeyDecoder, KnowsEachCommonSequenceOnceAndOnlyAsAKeyItDecodes) {
  std::set<std::string> seen;
  for (const KeySequence& s : commonKeySequences()) {
    // The message leaves out the first byte, the escape character, so that a failure prints the
    // sequence as text and the terminal does not act on it.
    EXPECT_TRUE(seen.insert(s.sequence).second) << "twice: " << s.sequence.substr(1);
    EXPECT_EQ(s.sequence[0], '\033');
    // Decoded with no extended keys at all, so each of these sequences must stand for a code that
    // is known without a session's own table.
    EXPECT_EQ(decodeKeyCode(s.code, {}).result, Decoded::kKey) << s.sequence.substr(1);
  }
  for (const ExtendedKeyName& n : extendedKeyNames()) {
    // A sequence in both tables would have two meanings, so the tables must not overlap.
    EXPECT_EQ(seen.count(n.xterm), 0u) << "also extended: " << n.xterm.substr(1);
  }
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u32string characters;  // U+FFFD for each invalid stretch
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// Feeds the bytes as CursesInput does: a byte that ends a broken sequence
// without belonging to it is fed once more.
std::u32string decodeAll(const std::string& bytes) {
  Utf8Decoder d;
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Utf8Decoder::Result r = d.feed(static_cast<unsigned char>(bytes[i]));
    if (r.step == Utf8Decoder::Step::kCharacter) {
      out.push_back(r.c);
    } else if (r.step == Utf8Decoder::Step::kInvalid) {
      out.push_back(U'\uFFFD');
      // With "\xc3x" the x shows that the sequence is broken but is a character itself. The step
      // back feeds it again, which gives U+FFFD and then x.
      if (r.again) {
        --i;
      }
    }
  }
  // A sequence still waiting for bytes when the input ends counts as one invalid stretch.
  if (d.inside()) {
    out.push_back(U'\uFFFD');  // broken off at the end
  }
  return out;
}

class Utf8DecoderTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecoderTest, MakesCharactersOfBytesAndMarksWhatIsNone) {
  EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().characters);
}

// An invalid stretch gives one mark, not one for each byte: the three bytes of a surrogate become
// a single U+FFFD. 0xC0 can begin no character, so it and the stray byte after it give two. Some
// literals are split because a hex escape would take in a following "a" or "b" as a further digit.
// The names become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8DecoderTest,
    ::testing::Values(Utf8Case{"Ascii", "ab\r\x7f", U"ab\r\x7f"},
                      Utf8Case{"TwoThreeAndFourBytes", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80",
                               U"ä€\U0001F600"},
                      Utf8Case{"LoneContinuationByte",
                               "\x80"
                               "a",
                               U"\uFFFDa"},
                      Utf8Case{"Latin1Umlaut",
                               "\xe4"
                               "b",
                               U"\uFFFDb"},
                      Utf8Case{"BrokenByAnAsciiByte", "\xc3x", U"\uFFFDx"},
                      Utf8Case{"BrokenByANewLead", "\xe2\x82\xc3\xb6", U"\uFFFDö"},
                      Utf8Case{"OverlongTwoBytes", "\xc0\xafz", U"\uFFFD\uFFFDz"},
                      Utf8Case{"OverlongThreeBytes", "\xe0\x80\xaf", U"\uFFFD"},
                      Utf8Case{"Surrogate", "\xed\xa0\x80", U"\uFFFD"},
                      Utf8Case{"AboveUnicode", "\xf4\x90\x80\x80\xf5", U"\uFFFD\uFFFD"},
                      Utf8Case{"CutAtTheEnd", "a\xe2\x82", U"a\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vok::terminal
