#include "mkdict/word_key.h"

#include <cstdint>
#include <initializer_list>

#include "speech/inventory.h"

namespace vok::mkdict {

namespace p = speech::phoneme;

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string codes(std::initializer_list<uint8_t> list) {
  return std::string(list.begin(), list.end());
}

bool isVowel(uint8_t c) {
  return c == p::kI || c == p::kU || c == p::kA || (c >= p::kAW && c <= p::kEE);
}

// Vowels an unstressed ending may be spoken with in place of the rules' one
// (the EE of LY is the wanted one, not a weak vowel: it ends the match).
bool isWeakVowel(uint8_t c) { return c == p::kU || c == p::kUH || c == p::kIH || c == p::kEH; }

}  // namespace

WordKey keyOf(std::string_view word) {
  WordKey k;
  for (char c : word) {
    if (c == '\'') {
      continue;
    }
    k.key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (k.key.size() >= 3 && endsWith(k.key, "S") && !endsWith(k.key, "SS")) {
    k.key.pop_back();
    k.plural = true;
  }
  if (endsWith(k.key, "LY")) {
    k.key.resize(k.key.size() - 2);
    k.suffix = codes({p::kL, p::kEE});
  } else if (endsWith(k.key, "ABLE")) {
    k.key.resize(k.key.size() - 4);
    k.suffix = codes({p::kUH, p::kB, p::kL});
  } else if (endsWith(k.key, "MENT")) {
    k.key.resize(k.key.size() - 4);
    k.suffix = codes({p::kM, p::kEH, p::kN, p::kT});
  }
  return k;
}

std::string spokenFrom(std::string_view stored, const WordKey& key) {
  std::string s(stored);
  s += key.suffix;
  if (key.plural) {
    uint8_t last = s.empty() ? 0 : static_cast<uint8_t>(s.back());
    s += (last == p::kS || last == p::kLetterX) ? codes({p::kEH, p::kZ}) : codes({p::kS});
  }
  return s;
}

std::optional<Stored> codesToStore(std::string_view wanted, const WordKey& key) {
  if (key.key.empty()) {
    return std::nullopt;  // "able": the rules search the empty word between two commas
  }
  std::string rest(wanted);
  // The plural ending: S or Z at the end; a weak vowel and Z after S is the
  // EH Z the rules add there.
  if (key.plural) {
    const std::size_t n = rest.size();
    auto at = [&](std::size_t fromEnd) { return static_cast<uint8_t>(rest[n - fromEnd]); };
    if (n >= 3 && at(1) == p::kZ && isWeakVowel(at(2)) && at(3) == p::kS) {
      rest.resize(n - 2);
    } else if (n >= 1 && (at(1) == p::kS || at(1) == p::kZ)) {
      rest.resize(n - 1);
    } else {
      return std::nullopt;
    }
  }
  // The suffix: its consonants must be there, its vowels may be other weak
  // ones or missing (UH B L is also the U B U L of "capable" and the B U L
  // of "table", whose long vowel stays in the stored codes).
  if (!key.suffix.empty()) {
    std::string consonants;
    for (char c : key.suffix) {
      if (!isVowel(static_cast<uint8_t>(c))) {
        consonants += c;
      }
    }
    // A vowel that ends the suffix (the EE of LY) ends the word as EE or as
    // a weak vowel.
    if (isVowel(static_cast<uint8_t>(key.suffix.back()))) {
      uint8_t last = rest.empty() ? 0 : static_cast<uint8_t>(rest.back());
      if (rest.empty() || !(last == p::kEE || isWeakVowel(last))) {
        return std::nullopt;
      }
      rest.pop_back();
    }
    // Walk back over the wanted codes matching the consonants, taking weak
    // vowels between and before them.
    std::size_t i = rest.size();
    std::size_t want = consonants.size();
    bool ok = true;
    while (want > 0) {
      if (i == 0) {
        ok = false;
        break;
      }
      uint8_t c = static_cast<uint8_t>(rest[i - 1]);
      if (c == static_cast<uint8_t>(consonants[want - 1])) {
        --i;
        --want;
      } else if (isWeakVowel(c) && want < consonants.size()) {
        --i;
      } else {
        ok = false;
        break;
      }
    }
    // The suffix's own leading vowel (UH of ABLE): a weak vowel before it.
    if (ok && isVowel(static_cast<uint8_t>(key.suffix[0])) && i > 0 &&
        isWeakVowel(static_cast<uint8_t>(rest[i - 1])) && i > 1) {
      --i;
    }
    if (!ok) {
      return std::nullopt;
    }
    rest.resize(i);
  }
  Stored s;
  s.codes = rest;
  s.exact = spokenFrom(rest, key) == wanted;
  if (s.codes.empty()) {
    return std::nullopt;
  }
  return s;
}

}  // namespace vok::mkdict
