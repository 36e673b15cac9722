// The keys' byte sequences matched at the start of what was read.
#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

#include <string>

namespace vok::terminal {
namespace {

using Kind = KeySequences::Match::Kind;

// The entries overlap: Esc [ 1 ; 5 is a key by itself and also the start of Esc [ 1 ; 5 D, so a
// match has to weigh a whole key against a longer one that may still arrive.
KeySequences xtermLike() {
  KeySequences t;
  t.add("\033OA", 1);     // Up in keypad mode
  t.add("\033[A", 1);     // Up otherwise
  t.add("\033[6~", 2);    // PgDn
  t.add("\033[1;5D", 3);  // Ctrl+Left
  t.add("\033[1;5", 99);  // a shorter one inside it
  t.add("\177", 4);       // Backspace
  t.add("\033OA", 77);    // a second code for a sequence: the first stays
  return t;
}

struct Case {
  const char* name;
  std::string bytes;
  bool moreMayCome;
  Kind kind;
  int code;
  std::size_t length;
};

// For the bytes Esc [ 1 ; 5, moreMayCome decides: true gives kIncomplete, since a D could still
// follow, and false gives code 99 with length 5. A mouse report's start does not wait even with
// true, because no entry has < after Esc [, so the Esc goes out as one byte.
const Case kCases[] = {
    {"a plain byte", "a", true, Kind::kByte, 0, 1},
    {"a byte no sequence begins with", "\303\244", true, Kind::kByte, 0, 1},
    {"a whole key", "\033[6~", true, Kind::kKey, 2, 4},
    {"a key with more behind it", "\033OAx\033[A", true, Kind::kKey, 1, 3},
    {"the first code of a sequence", "\033OA", false, Kind::kKey, 1, 3},
    {"a lone Esc that may go on", "\033", true, Kind::kIncomplete, 0, 0},
    {"a lone Esc once nothing more comes", "\033", false, Kind::kByte, 0, 1},
    {"the start of a longer key", "\033[1;5", true, Kind::kIncomplete, 0, 0},
    {"the longest whole key once nothing more comes", "\033[1;5", false, Kind::kKey, 99, 5},
    {"the longest of two keys", "\033[1;5D", true, Kind::kKey, 3, 6},
    {"a mouse report's start is no key", "\033[<0;1;1M", true, Kind::kByte, 0, 1},
    {"a single-byte key", "\177z", true, Kind::kKey, 4, 1},
};

TEST(KeySequences, MatchesTheLongestWholeSequenceOrWaitsOrGivesOneByte) {
  const KeySequences table = xtermLike();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KeySequences::Match m = table.match(c.bytes, c.moreMayCome);
    EXPECT_EQ(m.kind, c.kind);
    // The code is compared for keys only, and the length is left out for kIncomplete, where
    // nothing has been matched yet.
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(m.code, c.code);
    }
    if (c.kind != Kind::kIncomplete) {
      EXPECT_EQ(m.length, c.length);
    }
  }
}

// With no entries there is nothing to wait for, so Esc comes back as a byte even though more may
// come.
TEST(KeySequences, AnEmptyTableGivesEveryByteAsItIs) {
  KeySequences none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.match("\033[A", true).kind, Kind::kByte);
}

}  // namespace
}  // namespace vok::terminal
