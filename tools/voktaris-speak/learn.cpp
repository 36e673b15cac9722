#include "learn.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "mkdict/dictionary_file.h"
#include "mkdict/word_key.h"
#include "speech/dictionary.h"
#include "speech/dictionary_files.h"
#include "speech/inventory.h"

namespace vok::speak {

namespace {

namespace p = speech::phoneme;

// The codes as a phonetic string, "B-L-OH-R-F".
std::string phonetic(const std::string& codes) {
  std::string out;
  for (char c : codes) {
    auto code = static_cast<uint8_t>(c);
    if (code == p::kPause) {
      out += ' ';
      continue;
    }
    if (!out.empty() && out.back() != ' ') {
      out += '-';
    }
    out += p::nameOf(code);
  }
  return out;
}

// A phonetic string's codes; the diphthong I is written as its two codes
// AH EE, which is how it plays. nullopt, with `error`, for an unknown or
// empty name.
std::optional<std::string> codesOf(const std::string& text, std::string& error) {
  std::string upper;
  for (char c : text) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  upper.erase(upper.find_last_not_of(' ') + 1);
  upper.erase(0, std::min(upper.size(), upper.find_first_not_of(' ')));
  if (upper.empty()) {
    error = "the phonetic string is empty";
    return std::nullopt;
  }
  std::string codes;
  std::size_t start = 0;
  while (start <= upper.size()) {
    std::size_t end = upper.find_first_of("- ", start);
    if (end == std::string::npos) {
      end = upper.size();
    }
    std::string name = upper.substr(start, end - start);
    if (name.empty()) {
      error = "an empty phoneme name in '" + text + "' (two separators in a row)";
      return std::nullopt;
    }
    if (name == "I") {
      codes += static_cast<char>(p::kAH);
      codes += static_cast<char>(p::kEE);
    } else {
      auto it = std::find(p::kNames.begin() + 1, p::kNames.end(), name);
      if (it == p::kNames.end() || name == " ") {
        error = "unknown phoneme name '";
        error.append(name).append("' in '").append(text).append("'");
        return std::nullopt;
      }
      codes += static_cast<char>(it - p::kNames.begin());
    }
    if (end < upper.size() && upper[end] == ' ') {
      codes += static_cast<char>(p::kPause);
    }
    start = end + 1;
  }
  return codes;
}

// The word's key as the rules search it; nullopt, with `error`, for a word
// the rules never search whole.
std::optional<mkdict::WordKey> keyFor(const std::string& word, std::string& error) {
  std::string letters;
  for (char c : word) {
    if (c == '\'') {
      continue;  // the rules drop apostrophes
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) {
      error = "'" + word + "' is not one word of letters (A to Z) and digits";
      return std::nullopt;
    }
    letters += c;
  }
  if (letters.empty()) {
    error = "the word is empty";
    return std::nullopt;
  }
  return mkdict::keyOf(letters);
}

std::string message(const store::Status& st) { return st.message().utf8(); }

}  // namespace

int takeDictionaryOption(int argc, char** argv, int& i, DictionaryOptions& o, std::string& error) {
  const std::string a = argv[i];
  if (a == "--no-dictionary") {
    o.none = true;
  } else if (a == "--verbose") {
    o.verbose = true;
  } else if (a == "--learn") {
    if (i + 2 >= argc) {
      error = "--learn needs a word and its phonetic string";
      return -1;
    }
    o.learn = std::make_pair(std::string(argv[i + 1]), std::string(argv[i + 2]));
    i += 2;
  } else if (a == "--forget") {
    if (i + 1 >= argc) {
      error = "--forget needs a word";
      return -1;
    }
    o.forget = argv[++i];
  } else {
    return 0;
  }
  return 1;
}

int learnWord(Files& files, const std::string& path, const std::string& mainPath,
              const std::string& word, const std::string& phoneticString) {
  std::string error;
  auto key = keyFor(word, error);
  auto wanted = key ? codesOf(phoneticString, error) : std::nullopt;
  if (!wanted) {
    std::fprintf(stderr, "voktaris-speak: %s; nothing changed\n", error.c_str());
    return 2;
  }
  auto stored = mkdict::codesToStore(*wanted, *key);
  if (!stored) {
    std::fprintf(stderr,
                 "voktaris-speak: the rules look %s up as %s and add the sound of its ending,\n"
                 "but %s does not end in that sound; nothing changed\n",
                 word.c_str(), key->key.c_str(), phonetic(*wanted).c_str());
    return 2;
  }
  std::vector<mkdict::DictionaryEntry> entries;
  if (files.exists(path)) {
    auto read = mkdict::readDictionary(files, path);
    if (!read) {
      std::fprintf(stderr, "voktaris-speak: %s: %s; nothing changed\n", path.c_str(),
                   message(read.status()).c_str());
      return 1;
    }
    entries = std::move(*read);
  }
  mkdict::insertEntry(entries, {key->key, stored->codes});
  if (store::Status st = mkdict::writeDictionary(files, path, entries); !st) {
    std::fprintf(stderr, "voktaris-speak: %s: %s; nothing changed\n", path.c_str(),
                 message(st).c_str());
    return 1;
  }
  const std::string spoken = mkdict::spokenFrom(stored->codes, *key);
  std::printf("%s: %s stored under %s as %s", path.c_str(), word.c_str(), key->key.c_str(),
              phonetic(stored->codes).c_str());
  if (spoken != stored->codes) {
    std::printf(", spoken with its ending %s", phonetic(spoken).c_str());
  }
  std::printf("\n");
  if (!stored->exact) {
    std::printf("note: the rules add the ending as %s, not as %s\n", phonetic(spoken).c_str(),
                phonetic(*wanted).c_str());
  }
  if (files.exists(mainPath)) {
    auto main = mkdict::readDictionary(files, mainPath);
    if (main &&
        std::any_of(main->begin(), main->end(), [&](const auto& e) { return e.key == key->key; })) {
      std::printf("note: %s has %s too, and the main dictionary comes first\n",
                  speech::kMainDictionaryFile, key->key.c_str());
    }
  }
  return 0;
}

int forgetWord(Files& files, const std::string& path, const std::string& word) {
  std::string error;
  auto key = keyFor(word, error);
  if (!key) {
    std::fprintf(stderr, "voktaris-speak: %s; nothing changed\n", error.c_str());
    return 2;
  }
  if (!files.exists(path)) {
    std::fprintf(stderr, "voktaris-speak: there is no %s here; nothing changed\n", path.c_str());
    return 1;
  }
  auto entries = mkdict::readDictionary(files, path);
  if (!entries) {
    std::fprintf(stderr, "voktaris-speak: %s: %s; nothing changed\n", path.c_str(),
                 message(entries.status()).c_str());
    return 1;
  }
  if (!mkdict::removeEntry(*entries, key->key)) {
    std::fprintf(stderr, "voktaris-speak: %s has no %s; nothing changed\n", path.c_str(),
                 key->key.c_str());
    return 1;
  }
  if (store::Status st = mkdict::writeDictionary(files, path, *entries); !st) {
    std::fprintf(stderr, "voktaris-speak: %s: %s; nothing changed\n", path.c_str(),
                 message(st).c_str());
    return 1;
  }
  std::printf("%s: %s removed\n", path.c_str(), key->key.c_str());
  return 0;
}

std::optional<std::string> TracedDictionaries::text(const std::string& field) {
  auto value = StoreDictionaryTables::text(field);
  if (value && field == speech::kCodesField) {
    answered_ = selected();  // the engine reads the codes only of a match
  }
  return value;
}

std::string sourcesOf(speech::SpeechEngine& engine, TracedDictionaries& tables,
                      const std::string& text) {
  std::string spaced = text;
  for (char& c : spaced) {
    if (std::strchr("<>{}|\\*~`^_,;:?!-()[]\t", c) != nullptr) {
      c = ' ';
    }
  }
  std::string out;
  std::size_t start = 0;
  while ((start = spaced.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = std::min(spaced.find(' ', start), spaced.size());
    const std::string word = spaced.substr(start, end - start);
    tables.reset();
    engine.V_WPACK(word);
    const char* from =
        tables.answered() == speech::kMainDictionarySlot     ? speech::kMainDictionaryFile
        : tables.answered() == speech::kCustomDictionarySlot ? speech::kCustomDictionaryFile
                                                             : "rules";
    out += word + ": " + from + "\n";
    start = end;
  }
  return out;
}

}  // namespace vok::speak
