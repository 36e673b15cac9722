// The fixed character tables of the speech engine.
//
// The character list selects, by position, a character's entry in the
// character sound table: letters get the plain sound the word rules start
// from, the blank the pause, symbols and digits whole English words. The
// letter name table gives each letter's spoken name for spelling. The engine
// copies these into its state at set-up; nothing changes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "speech/inventory.h"

namespace vok::speech {

// A short run of phoneme codes known at compile time.
class CodeRun {
 public:
  constexpr CodeRun(std::initializer_list<uint8_t> codes) {  // NOLINT: tables read best bare
    for (uint8_t c : codes) {
      codes_[size_++] = c;
    }
  }
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(codes_.data()), size_);
  }
  constexpr std::size_t size() const { return size_; }

 private:
  std::array<uint8_t, 8> codes_{};
  std::size_t size_ = 0;
};

// The characters that have an entry in the character sound table, in order:
// the letters, the blank, eight symbols and the ten digits.
inline constexpr std::string_view kCharacterList = "ABCDEFGHIJKLMNOPQRSTUVWXYZ /&$%+=@#0123456789";

// The characters that are spelled rather than read: the symbols and digits.
inline constexpr std::string_view kSpelledCharacters = "/&$%+=@#0123456789";

// Entry k belongs to kCharacterList[k].
extern const std::array<CodeRun, 45> kCharacterSounds;

// Entry k is the name of the letter 'A' + k.
extern const std::array<CodeRun, 26> kLetterNames;

// A period that is a decimal point: P AW EE N T and a pause.
extern const CodeRun kPointCodes;

}  // namespace vok::speech
