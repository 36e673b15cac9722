// voktaris-speak and the pronunciation dictionaries: the options that choose
// and change them, the user's own words (--learn, --forget) in the custom
// dictionary of the current directory, and where each word's pronunciation
// came from (--verbose).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "message.h"
#include "platform/files.h"
#include "speech/engine.h"
#include "speech/store_dictionary.h"

namespace vok::speak {

struct DictionaryOptions {
  bool none = false;     // --no-dictionary
  bool verbose = false;  // --verbose
  std::optional<std::pair<std::string, std::string>> learn;
  std::optional<std::string> forget;
  // --learn and --forget do their work instead of speaking.
  bool changes() const { return learn.has_value() || forget.has_value(); }
};

// Takes the option argv[i] (and its values, advancing i) when it is one of
// the dictionary options: 1 taken, 0 not one of them, -1 a value is missing
// (`error` says which).
int takeDictionaryOption(int argc, char** argv, int& i, DictionaryOptions& o, std::string& error);

// --learn / --forget on the custom dictionary `path`; messages on stdout and
// stderr; returns the exit status (0 done, 1 could not be done, 2 bad word
// or phonetic string; nothing changed unless 0). `mainPath` is the main
// dictionary, to warn when it already has the word.
int learnWord(Files& files, const std::string& path, const std::string& mainPath,
              const std::string& word, const std::string& phonetic);
int forgetWord(Files& files, const std::string& path, const std::string& word);

// The dictionary tables of the engine, telling which one the last word's
// codes were read from.
class TracedDictionaries : public speech::StoreDictionaryTables {
 public:
  using StoreDictionaryTables::StoreDictionaryTables;
  std::optional<std::string> text(const std::string& field) override;
  // The slot of the dictionary that answered since the last reset, 0: none.
  int answered() const { return answered_; }
  void reset() { answered_ = 0; }

 private:
  int answered_ = 0;
};

// One line a word of `text`: the word and where its pronunciation came from
// (the main or the custom dictionary, or the rules), as `engine` finds it.
std::string sourcesOf(speech::SpeechEngine& engine, TracedDictionaries& tables,
                      const std::string& text);

}  // namespace vok::speak
