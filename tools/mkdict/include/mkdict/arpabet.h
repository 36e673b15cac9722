// ARPAbet pronunciations (as the CMU Pronouncing Dictionary writes them) in
// the speech engine's 36 phoneme codes.
//
// One table maps each ARPAbet phone, stressed or not, onto one to three
// codes; sounds the engine has no sample for are made of near ones (NG is
// N G, or N before K and G; ER is U R, unstressed U alone; the vowel of
// "book" is UH). Runs of equal codes are collapsed, as the engine plays one
// block per code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::mkdict {

struct Phone {
  std::string name;  // lower case ARPAbet, e.g. "ae", "ng", "ax"
  int stress = 0;    // of its syllable: 0 none, 1 primary, 2 secondary
};

// The codes of a pronunciation; nullopt when a phone is not ARPAbet.
std::optional<std::string> codesOf(const std::vector<Phone>& phones);

// "hh ae1 p iy0" or "HH AE1 P IY0" (stress digits optional) as phones.
std::vector<Phone> parsePhones(std::string_view text);

}  // namespace vok::mkdict
