// The key under which a word is stored in a pronunciation dictionary, and
// the codes stored there so that the word comes out right.
//
// The word rules cut a plural S and the endings LY, ABLE and MENT before
// they search a dictionary, and add the codes of those endings to what they
// find. keyOf() makes that same cut; codesToStore() works backwards from the
// codes a word should have to the codes that, with the endings added again,
// give them (exactly, or nearly when only the ending's sound differs, as in
// the Z of "dogs", which the rules always speak as S).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::mkdict {

// The word as the rules search it: upper case, apostrophes removed, a plural
// S and one of LY, ABLE, MENT cut.
struct WordKey {
  std::string key;
  bool plural = false;
  std::string suffix;  // codes of the cut ending, empty without one
};
WordKey keyOf(std::string_view word);

// The codes the rules give for a word whose dictionary record holds `stored`:
// the suffix, then the plural ending (EH Z after S, else S).
std::string spokenFrom(std::string_view stored, const WordKey& key);

struct Stored {
  std::string codes;
  bool exact = true;  // spokenFrom(codes) equals the wanted codes
};
// The codes to store under key.key so that the word is spoken `wanted`;
// nullopt when no record can do that: the ending cut off by the rules is not
// in the pronunciation (as in "fly" or "corps"), or nothing is left of the
// word ("able", "ment").
std::optional<Stored> codesToStore(std::string_view wanted, const WordKey& key);

}  // namespace vok::mkdict
