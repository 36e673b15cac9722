// Where the pronunciation dictionaries live.
//
// The main dictionary, made from the CMU Pronouncing Dictionary when the
// program is built, lies beside the program like the help file; the custom
// one holds the user's own words and lives in the vocabulary directory (the
// current directory). Both have the layout of dictionary.h; the custom one
// is searched first, so that the user's word overrides the main one.
#pragma once

namespace vok::speech {

inline constexpr const char* kMainDictionaryFile = "WOERTER.DBF";
inline constexpr const char* kCustomDictionaryFile = "EIGENE.DBF";

}  // namespace vok::speech
