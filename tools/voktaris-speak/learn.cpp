/*
 * Changes the user's own pronunciation dictionary and reports where the pronunciation of each word
 * comes from. For a change, the word becomes a key and the phonetic string a row of phoneme codes;
 * both are checked before the file is touched, and the edit itself runs as a callback on the
 * dictionary's entries. For the report, the engine converts one word at a time while its
 * dictionary tables note the slot that gave the codes, so the note must be reset before each word.
 */
#include "learn.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "mkdict/dictionary_file.h"
#include "mkdict/word_key.h"
#include "platform/cp437.h"
#include "speech/dictionary.h"
#include "speech/dictionary_files.h"
#include "speech/inventory.h"

namespace vok::speak {

using namespace vok::literals;
using dbtool::Message;
using dbtool::quoted;
using dbtool::shown;

namespace {

void say(FILE* to, const Message& m) { std::fprintf(to, "%s\n", m.utf8().c_str()); }
Message problem(const Message& m) { return Message("voktaris-speak: "_cp) << m; }
constexpr TextView kNothingChanged = "; nichts geändert"_cp;

// How long --learn and --forget wait for another program's change of the
// own dictionary to end.
constexpr auto kLockPatience = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

namespace p = speech::phoneme;

// The codes as a phonetic string, "B-L-OH-R-F".
std::string phonetic(const std::string& codes) {
  // A pause becomes a blank and takes the place of the hyphen: B, pause, L gives "B L".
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
std::optional<std::string> codesOf(const std::string& text, Message& error) {
  std::string upper;
  for (char c : text) {
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // For a string of blanks find_last_not_of gives npos, npos + 1 wraps to 0 and everything goes;
  // std::min then turns the second npos into a count of 0.
  upper.erase(upper.find_last_not_of(' ') + 1);
  upper.erase(0, std::min(upper.size(), upper.find_first_not_of(' ')));
  if (upper.empty()) {
    error = Message("die Lautschrift ist leer"_cp);
    return std::nullopt;
  }
  std::string codes;
  std::size_t start = 0;
  // `<=` allows one more round at the very end, so "B-" meets an empty name there and is refused;
  // after a plain "B", `start` is 2, past the size of 1, and the loop ends.
  while (start <= upper.size()) {
    std::size_t end = upper.find_first_of("- ", start);
    if (end == std::string::npos) {
      end = upper.size();
    }
    std::string name = upper.substr(start, end - start);
    if (name.empty()) {
      error = Message("ein leerer Lautname in "_cp)
              << quoted(text) << " (zwei Trennzeichen hintereinander)"_cp;
      return std::nullopt;
    }
    if (name == "I") {
      codes += static_cast<char>(p::kAH);
      codes += static_cast<char>(p::kEE);
    } else {
      // A name's index in kNames is its code, so the search may skip the first entry but the code
      // must be counted from the start.
      auto it = std::find(p::kNames.begin() + 1, p::kNames.end(), name);
      if (it == p::kNames.end() || name == " ") {
        error = Message("unbekannter Lautname "_cp) << quoted(name) << " in "_cp << quoted(text);
        return std::nullopt;
      }
      codes += static_cast<char>(it - p::kNames.begin());
    }
    // The blank is stored as a code of its own: "B L" becomes B, pause, L, while a hyphen leaves
    // nothing.
    if (end < upper.size() && upper[end] == ' ') {
      codes += static_cast<char>(p::kPause);
    }
    start = end + 1;
  }
  return codes;
}

// The word's key as the rules search it; nullopt, with `error`, for a word
// the rules never search whole.
std::optional<mkdict::WordKey> keyFor(const std::string& word, Message& error) {
  std::string letters;
  for (char c : word) {
    if (c == '\'') {
      continue;  // the rules drop apostrophes
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) {
      error = Message() << quoted(word)
                        << " ist nicht ein Wort aus Buchstaben (A bis Z) und Ziffern"_cp;
      return std::nullopt;
    }
    letters += c;
  }
  if (letters.empty()) {
    error = Message("das Wort ist leer"_cp);
    return std::nullopt;
  }
  return mkdict::keyOf(letters);
}

// The store's sentence without its full stop, to go on after it.
Message sentence(const store::Status& st) {
  std::string bytes = st.message().bytes();
  if (!bytes.empty() && bytes.back() == '.') {
    bytes.pop_back();
  }
  return Message(TextView::ofBytes(bytes));
}

// The deadline is set at the first call and not moved by later ones, so the waits of the whole
// process share ten seconds, at most about 500 sleeps of 20 ms. That fits a run that makes a
// single edit.
bool waitForLock() {
  static const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  if (std::chrono::steady_clock::now() >= deadline) {
    return false;
  }
  std::this_thread::sleep_for(kLockRetry);
  return true;
}

}  // namespace

// Leaves `i` on the last argument it took, as the caller's loop steps on by itself: with --learn
// at 3 the values are 4 and 5, `i` ends at 5 and `argc` must be at least 6. A repeated option
// overwrites the earlier value.
int takeDictionaryOption(int argc, char** argv, int& i, DictionaryOptions& o, std::string& error) {
  const std::string a = argv[i];
  if (a == "--no-dictionary") {
    o.none = true;
  } else if (a == "--verbose") {
    o.verbose = true;
  } else if (a == "--learn") {
    if (i + 2 >= argc) {
      error = Message("--learn braucht ein Wort und seine Lautschrift"_cp).utf8();
      return -1;
    }
    o.learn = std::make_pair(std::string(argv[i + 1]), std::string(argv[i + 2]));
    i += 2;
  } else if (a == "--forget") {
    if (i + 1 >= argc) {
      error = Message("--forget braucht ein Wort"_cp).utf8();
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
  Message error;
  auto key = keyFor(word, error);
  // A bad word leaves `wanted` empty without a look at the phonetic string, so `error` holds one
  // message and one test serves both.
  auto wanted = key ? codesOf(phoneticString, error) : std::nullopt;
  if (!wanted) {
    say(stderr, problem(error << kNothingChanged));
    return 2;
  }
  // The key may lack the word's ending, whose sound the rules add when speaking. The stored codes
  // must then go without that sound, and a string that does not end in it is refused.
  auto stored = mkdict::codesToStore(*wanted, *key);
  if (!stored) {
    say(stderr,
        problem(Message("die Regeln suchen "_cp)
                << quoted(word) << " als "_cp << shown(key->key)
                << " und hängen den Klang der Endung an, aber "_cp << shown(phonetic(*wanted))
                << " endet nicht auf diesen Klang"_cp << kNothingChanged));
    return 2;
  }
  store::Status st = mkdict::editDictionary(
      files, path,
      [&](std::vector<mkdict::DictionaryEntry>& entries) {
        mkdict::insertEntry(entries, {key->key, stored->codes});
        return true;
      },
      waitForLock);
  if (!st) {
    say(stderr, problem(sentence(st) << kNothingChanged));
    return 1;
  }
  // Goes from the stored codes back to what will be heard, so the messages show the result of the
  // rules and not just the user's wish; the two differ when `exact` is false.
  const std::string spoken = mkdict::spokenFrom(stored->codes, *key);
  Message done;
  done << shown(path) << ": "_cp << quoted(word) << " unter "_cp << shown(key->key) << " als "_cp
       << shown(phonetic(stored->codes)) << " gespeichert"_cp;
  if (spoken != stored->codes) {
    done << ", mit der Endung gesprochen "_cp << shown(phonetic(spoken));
  }
  say(stdout, done);
  if (!stored->exact) {
    say(stdout, Message("Hinweis: Die Regeln hängen die Endung als "_cp)
                    << shown(phonetic(spoken)) << " an, nicht als "_cp << shown(phonetic(*wanted))
                    << "."_cp);
  }
  // The word is stored by now, so this only adds a hint: a missing or unreadable main dictionary
  // is passed over and the status stays 0.
  if (files.exists(mainPath)) {
    auto main = mkdict::readDictionary(files, mainPath);
    if (main &&
        std::any_of(main->begin(), main->end(), [&](const auto& e) { return e.key == key->key; })) {
      say(stdout, Message("Hinweis: "_cp)
                      << shown(speech::kMainDictionaryFile) << " kennt "_cp << shown(key->key)
                      << " auch; das eigene Wort geht vor."_cp);
    }
  }
  return 0;
}

// Goes by key, not by spelling: "dont" and "don't" have the same key, so either one removes the
// entry made for the other.
int forgetWord(Files& files, const std::string& path, const std::string& word) {
  Message error;
  auto key = keyFor(word, error);
  if (!key) {
    say(stderr, problem(error << kNothingChanged));
    return 2;
  }
  bool had = false;
  store::Status st = mkdict::editDictionary(
      files, path,
      [&](std::vector<mkdict::DictionaryEntry>& entries) {
        had = mkdict::removeEntry(entries, key->key);
        return had;
      },
      waitForLock);
  // Must come before the general failure test, which would print the store's own sentence instead
  // of this one.
  if (st.code() == store::Code::kNotFound) {
    say(stderr, problem(Message("hier gibt es kein "_cp) << shown(path) << kNothingChanged));
    return 1;
  }
  if (!st) {
    say(stderr, problem(sentence(st) << kNothingChanged));
    return 1;
  }
  // Looked at after `st`, because the flag is set from the entries in memory and can be true
  // although the edit failed.
  if (!had) {
    say(stderr,
        problem(Message() << shown(path) << " hat kein "_cp << shown(key->key) << kNothingChanged));
    return 1;
  }
  say(stdout, Message() << shown(path) << ": "_cp << shown(key->key) << " entfernt"_cp);
  return 0;
}

std::optional<std::string> TracedDictionaries::text(const std::string& field) {
  // Asks the base class first, so a field without a value leaves the note as it was. A noted slot
  // stays until reset() or the next read of codes.
  auto value = StoreDictionaryTables::text(field);
  if (value && field == speech::kCodesField) {
    answered_ = selected();  // the engine reads the codes only of a match
  }
  return value;
}

// `tables` must be the object that `engine` was built on; otherwise its note stays 0 and every
// word seems to come from the rules.
std::string sourcesOf(speech::SpeechEngine& engine, TracedDictionaries& tables,
                      const std::string& text) {
  std::string spaced = text;
  for (char& c : spaced) {
    // Each mark becomes a blank, so "well-known" is looked up as two words, while an apostrophe
    // stays in its word. strchr also finds the terminating zero, so a zero byte turns into a blank
    // as well.
    if (std::strchr("<>{}|\\*~`^_,;:?!-()[]\t", c) != nullptr) {
      c = ' ';
    }
  }
  std::string out;
  std::size_t start = 0;
  while ((start = spaced.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = std::min(spaced.find(' ', start), spaced.size());
    const std::string word = spaced.substr(start, end - start);
    // Without this, a word spoken by the rules would show the dictionary of the word before.
    tables.reset();
    // The codes returned are not needed; the call is made for the slot it leaves noted in
    // `tables`.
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
