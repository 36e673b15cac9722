// Which words of the word list the main dictionary keeps, and the British
// spellings it adds for them.
//
// The word list writes common words in lower case and the words English
// writes with a capital (days, months, languages, peoples, names) with one;
// both are kept, in lower case. Words in capitals only (abbreviations) and
// in mixed case stay out: they are spelled. A British learner's spelling
// ("colour", "centre", "realise", "travelled", "catalogue") is rarely in
// the word list; britishSpellings() makes those of an American word, to be
// spoken as the CMU dictionary speaks them or else as the American word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::mkdict {

// The word of a word-list line as the dictionary keeps it (lower case), or
// nullopt for one it leaves out.
std::optional<std::string> keptWord(std::string_view line);

// British spellings of an American spelling (lower case); none for most
// words. Some are no words at all ("motour"): harmless, since nobody types
// them.
std::vector<std::string> britishSpellings(std::string_view american);

}  // namespace vok::mkdict
