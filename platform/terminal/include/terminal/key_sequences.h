// KeySequences: the byte sequences a terminal sends for its keys, matched
// at the start of what was read.
//
// The table holds every sequence curses knows for the terminal (its
// terminfo keys and those added to it), each with its curses key code. The
// input reads whatever has come in one read() and asks the table what the
// bytes begin with: the longest whole sequence there is a key; bytes that
// are the start of a longer sequence wait a moment for the rest (more may
// come); anything else is one byte of its own (a typed character, or the
// first byte of something the table does not know). It knows nothing of
// the terminal, so a table of cases tests it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vok::terminal {

class KeySequences {
 public:
  // A sequence and its key code; the first code given for a sequence stays.
  void add(std::string sequence, int code);
  bool empty() const { return entries_.empty(); }

  struct Match {
    enum Kind { kByte, kKey, kIncomplete };
    Kind kind = kByte;
    int code = 0;            // kKey: the key code
    std::size_t length = 1;  // bytes used up (kByte: 1)
  };
  // What `bytes` (not empty) begin with. With `moreMayCome`, bytes that
  // begin a longer sequence are kIncomplete; without, the longest whole
  // sequence there (or the first byte) is taken.
  Match match(std::string_view bytes, bool moreMayCome) const;

 private:
  struct Entry {
    std::string sequence;
    int code = 0;
  };
  std::vector<Entry> entries_;
  std::array<bool, 256> starts_{};  // a first byte of some sequence
};

}  // namespace vok::terminal
