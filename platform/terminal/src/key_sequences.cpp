/*
 * Holds key sequences with their codes and finds the longest one the input begins with; a
 * first-byte table quickly rejects bytes that start none.
 */
#include "terminal/key_sequences.h"

#include <utility>

namespace vok::terminal {

void KeySequences::add(std::string sequence, int code) {
  if (sequence.empty()) {
    return;
  }
  // The first code added for a sequence stays.
  for (const Entry& e : entries_) {
    if (e.sequence == sequence) {
      return;
    }
  }
  starts_[static_cast<unsigned char>(sequence[0])] = true;
  entries_.push_back({std::move(sequence), code});
}

KeySequences::Match KeySequences::match(std::string_view bytes, bool moreMayCome) const {
  Match m;
  if (bytes.empty() || !starts_[static_cast<unsigned char>(bytes[0])]) {
    return m;
  }
  std::size_t best = 0;
  for (const Entry& e : entries_) {
    const std::string_view s = e.sequence;
    if (s.size() > bytes.size()) {
      // A possible longer sequence outranks a match already found: holding "ab" and "abc", input
      // "ab" stays incomplete until moreMayCome is false.
      if (moreMayCome && s.substr(0, bytes.size()) == bytes) {
        return {Match::kIncomplete, 0, 0};
      }
    } else if (s.size() > best && bytes.substr(0, s.size()) == s) {
      best = s.size();
      m = {Match::kKey, e.code, s.size()};
    }
  }
  return m;
}

}  // namespace vok::terminal
