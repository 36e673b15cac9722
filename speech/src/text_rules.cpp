// English text to codes: splitting into words and the letter-to-sound rules.
//
// The rules never look at letters: every letter first becomes the code of
// its plain sound, and each later rule rewrites runs of codes. Their order
// is the pronunciation model, since every rule sees what the ones before it
// made of the word.
#include <algorithm>
#include <array>

#include "speech/engine.h"
#include "speech/inventory.h"
#include "speech/tables.h"
#include "text.h"

namespace vok::speech {

using namespace phoneme;

namespace {

struct Rule {
  CodeRun from;
  CodeRun to;
};

// Letters with H after them.
const std::array<Rule, 6> kHRules = {{
    {{kT, kH}, {kTH}},               // TH
    {{kG, kH}, {kH}},                // GH
    {{kS, kLetterC, kH}, {kS, kK}},  // SCH
    {{kLetterC, kH}, {kCH}},         // CH
    {{kS, kH}, {kSH}},               // SH
    {{kP, kH}, {kF}},                // PH
}};

const Rule kQuRule = {{kK, kW, kUH}, {kK, kW}};  // QU

const CodeRun kTion = {kT, kIH, kAH, kN};
const CodeRun kShun = {kSH, kUH, kN};

// Substitutions before the ARE test; kLateSubstitutions follow it.
const std::array<Rule, 21> kSubstitutions = {{
    {{kS, kIH, kAH, kN}, {kCH, kUH, kN}},         // SION
    {{kAE, kUH}, {kAW}},                          // AU
    {{kAE, kW}, {kAW}},                           // AW
    {{kAH, kUH, kS, kPause}, {kUH, kS, kPause}},  // OUS at the end
    {{kAH, kAE}, {kOH}},                          // OA
    {{kAH, kUH}, {kAE, kW}},                      // OU
    {{kAH, kW}, {kAE, kW}},                       // OW
    {{kAH, kIH}, {kAW, kEE}},                     // OI
    {{kAH, kAH}, {kOO}},                          // OO
    {{kLetterC, kEH}, {kS, kEH}},                 // CE
    {{kLetterC, kK}, {kK}},                       // CK
    {{kLetterC, kIH}, {kS, kIH}},                 // CI
    {{kG, kEH}, {kJ, kEH}},                       // GE
    {{kIH, kEH}, {kEE}},                          // IE
    {{kEH, kW}, {kOO}},                           // EW
    {{kUH, kIH}, {kOO}},                          // UI
    {{kEH, kEH}, {kEE}},                          // EE
    {{kEH, kAE}, {kEE}},                          // EA
    {{kAE, kR, kY}, {kA, kR, kEE}},               // ARY
    {{kAE, kIH}, {kA}},                           // AI
    {{kAH, kR}, {kAW, kR}},                       // OR
}};

const CodeRun kAreEnding = {kAE, kR, kEH, kPause};

const std::array<Rule, 3> kLateSubstitutions = {{
    {{kAE, kR}, {kAH, kR}},  // AR
    {{kEH, kR}, {kU, kR}},   // ER
    {{kUH, kR}, {kU, kR}},   // UR
}};

const CodeRun kSuffixLy = {kL, kEE};
const CodeRun kSuffixAble = {kUH, kB, kL};
const CodeRun kSuffixMent = {kM, kEH, kN, kT};

constexpr char code(uint8_t c) { return static_cast<char>(c); }
constexpr uint8_t at(const std::string& s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

bool isConsonant(uint8_t c) { return (c >= kB && c <= kZ) || (c >= kWH && c <= kLetterX); }
bool isShortVowel(uint8_t c) { return c >= kAH && c <= kIH; }
bool isVowelBearing(uint8_t c) {
  return c == kI || c == kU || c == kA || c == kY || (c >= kAW && c <= kEE);
}

// Every occurrence, left to right, without overlaps.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  if (pos == 0) {
    return;
  }
  out.append(s, pos);
  s = std::move(out);
}

void apply(std::string& s, const Rule& r) { replaceAll(s, r.from.str(), r.to.str()); }

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool endsWithCodes(const std::string& s, uint8_t c) {
  return s.size() >= 2 && at(s, s.size() - 2) == c && at(s, s.size() - 1) == kPause;
}

}  // namespace

std::string SpeechEngine::V_WPACK(std::string_view pstring) {
  if (!started()) {
    return {};
  }
  // Both the asterisk and the backslash separate words.
  constexpr std::string_view kSeparators = "<>{}|\\*~`^_,;:?!-()[]";
  std::string s;
  for (char c : text::upper(text::trimRight(pstring))) {
    if (kSeparators.find(c) != std::string_view::npos) {
      s += ' ';
    } else if (c == '.' || c == '\'' || kCharacterList.find(c) != std::string_view::npos) {
      s += c;
    }
    // Any other character has no sound and is left out here, before the
    // word rules, so that it neither splits a word nor hides its ending.
  }
  s += ' ';
  std::string rest;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!(s[i] == '.' && i + 1 < s.size() && s[i + 1] == ' ')) {
      rest += s[i];
    }
  }

  std::string codes;
  while (text::hasContent(rest)) {
    std::string word = takeToken(rest, ' ');
    word.erase(std::remove(word.begin(), word.end(), '\''), word.end());
    if (word.find('.') != std::string::npos) {
      codes += V_APACK(word);
      codes += code(kPause);
    } else {
      codes += wordToCodes(std::string(text::trim(word)) + " ");
    }
  }
  return codes;
}

void SpeechEngine::cutEndings(std::string& word) {
  word_ = WordState{};
  if (word.size() >= 3 && endsWith(word, "S") && !endsWith(word, "SS")) {
    word.pop_back();
    word_.plural = true;
  }
  if (endsWith(word, "LY")) {
    word.resize(word.size() - 2);
    word_.suffix = kSuffixLy.str();
  } else if (endsWith(word, "ABLE")) {
    word.resize(word.size() - 4);
    word_.suffix = kSuffixAble.str();
  } else if (endsWith(word, "MENT")) {
    word.resize(word.size() - 4);
    word_.suffix = kSuffixMent.str();
  }
}

std::vector<TaughtWord> SpeechEngine::taughtWords(std::string_view text) {
  std::vector<TaughtWord> out;
  if (!started() || !s_.mainDictionaryOpen || !s_.customDictionaryOpen) {
    return out;
  }
  // The words as V_WPACK splits them.
  std::string rest;
  for (char c : text) {
    const bool separator =
        std::string_view("<>{}|\\*~`^_,;:?!-()[]. \t\r\n").find(c) != std::string_view::npos;
    rest += separator ? ' ' : c;
  }
  std::size_t start = 0;
  while ((start = rest.find_first_not_of(' ', start)) != std::string::npos) {
    std::size_t end = std::min(rest.find(' ', start), rest.size());
    std::string lower = rest.substr(start, end - start);
    start = end;
    // An apostrophe at an end is punctuation to a reader ("the blorfs'").
    lower.erase(lower.find_last_not_of('\'') + 1);
    lower.erase(0, std::min(lower.size(), lower.find_first_not_of('\'')));
    std::string word;
    for (char c : lower) {
      if (c != '\'') {
        word += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    if (word.empty() ||
        std::any_of(out.begin(), out.end(), [&](const TaughtWord& t) { return t.word == lower; })) {
      continue;
    }
    cutEndings(word);
    if (auto found = lookUp(kCustomDictionarySlot, word + " ")) {
      std::string codes = addEndings(*found + code(kPause));
      codes.pop_back();
      for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      }
      out.push_back({lower, codes});
    }
  }
  return out;
}

std::string SpeechEngine::wordToCodes(std::string_view pstring) {
  std::string word(text::trimRight(pstring));

  // 1. Plural, then one of the endings.
  cutEndings(word);

  // 2. Dictionaries, only next to the main one; the user's own words come
  // first, so that a word taught there overrides the main dictionary. A
  // letter on its own ("T-shirt", "vitamin C") is said by its name: the
  // dictionary's keys of one letter are the stems of words like "table".
  if (s_.mainDictionaryOpen) {
    const std::string whole(text::trimRight(pstring));
    if (whole.size() == 1 && whole[0] >= 'B' && whole[0] <= 'Z' && whole[0] != 'I') {
      return V_APACK(whole) + code(kPause);
    }
    const std::string look = word + " ";
    std::optional<std::string> found;
    if (s_.customDictionaryOpen) {
      found = lookUp(kCustomDictionarySlot, look);
    }
    if (!found) {
      found = lookUp(kMainDictionarySlot, look);
    }
    if (found) {
      return addEndings(*found + code(kPause));
    }
  }

  // 3. Digits and symbols: the word is spelled.
  if (needsSpelling(word) && word_.suffix.empty()) {
    return V_APACK(word) + code(kPause);
  }

  // 4. Letters to codes; the trailing blank becomes the closing pause.
  std::string codes;
  for (char c : word + " ") {
    auto pos = s_.characterList.find(c);
    if (pos != std::string::npos) {
      codes += s_.characterSounds[pos];
    }
  }

  // 5. Letters followed by H.
  if (codes.find(code(kH)) != std::string::npos) {
    for (const auto& r : kHRules) {
      apply(codes, r);
    }
  }

  // 6. QU.
  apply(codes, kQuRule);

  // 7. TION, and the vowel before it.
  if (codes.find(kTion.str()) != std::string::npos) {
    replaceAll(codes, kTion.str(), kShun.str());
    auto shun = codes.find(kShun.str());
    if (shun > 0) {
      char& before = codes[shun - 1];
      switch (static_cast<uint8_t>(before)) {
        case kAE:
          before = code(kA);
          break;
        case kEH:
          before = code(kEE);
          break;
        case kAH:
          before = code(kOH);
          break;
        case kUH:
          before = code(kOO);
          break;
        default:
          break;
      }
    }
  }

  // 8. Substitutions.
  for (const auto& r : kSubstitutions) {
    apply(codes, r);
  }
  word_.are = codes.find(kAreEnding.str()) != std::string::npos;
  for (const auto& r : kLateSubstitutions) {
    apply(codes, r);
  }

  // 9. The end of the word.
  const std::size_t last = codes.size() >= 2 ? codes.size() - 2 : 0;  // before the pause
  if (endsWithCodes(codes, kEH)) {
    finalE(codes);
  } else if (endsWithCodes(codes, kY) || (endsWithCodes(codes, kIH) && !word_.plural)) {
    codes[last] = code(kEE);  // Y, and I but in a plural
  } else if (endsWithCodes(codes, kAH)) {
    codes[last] = code(kOH);
  } else if (endsWithCodes(codes, kAE)) {
    codes[last] = code(kUH);
  }

  // 10. The endings come back.
  codes = addEndings(std::move(codes));

  // 11. Placeholders resolved, doubled codes made single.
  replaceAll(codes, std::string(1, code(kLetterX)), CodeRun{kK, kS}.str());
  codes = collapseRepeats(codes);
  std::replace(codes.begin(), codes.end(), code(kLetterC), code(kK));
  return codes;
}

void SpeechEngine::finalE(std::string& codes) const {
  const std::size_t e = codes.size() - 2;  // the final EH
  if (e == 0 || !isConsonant(at(codes, e - 1))) {
    return;  // the E is spoken
  }
  const uint8_t c1 = at(codes, e - 1);
  codes.erase(e, 1);
  if (e >= 2 && isShortVowel(at(codes, e - 2)) && c1 != kLetterX) {
    lengthen(codes, e - 2, word_.are);
  } else if (e >= 3 && isConsonant(at(codes, e - 2)) && at(codes, e - 2) != c1 &&
             isShortVowel(at(codes, e - 3)) && c1 != kLetterX) {
    lengthen(codes, e - 3, false);
  }
  if (!hasVowel(codes)) {
    codes.insert(codes.size() - 1, 1, code(kEE));
  }
}

void SpeechEngine::lengthen(std::string& codes, std::size_t pos, bool areGivesA) const {
  switch (at(codes, pos)) {
    case kAH:
      codes[pos] = code(areGivesA ? kA : kOH);
      break;
    case kUH:
      codes[pos] = code(kOO);
      break;
    case kAE:
      codes.replace(pos, 1, CodeRun{kA, kEE}.str());
      break;
    case kEH:
      codes[pos] = code(kEE);
      break;
    case kIH:
      codes[pos] = code(kI);
      break;
    default:
      break;  // OH and OO are long already
  }
}

std::string SpeechEngine::addEndings(std::string ret) const {
  // REQUIRES: `ret` ends with its closing pause.
  ret.insert(ret.size() - 1, word_.suffix);
  if (word_.plural) {
    const std::size_t pause = ret.size() - 1;
    const uint8_t before = pause > 0 ? at(ret, pause - 1) : kPause;
    if (before == kS || before == kLetterX) {
      ret.insert(pause, CodeRun{kEH, kZ}.str());
    } else {
      ret.insert(pause, 1, code(kS));
    }
  }
  return ret;
}

std::string SpeechEngine::collapseRepeats(std::string_view pstring) {
  std::string out;
  for (char c : pstring) {
    if (out.empty() || out.back() != c) {
      out += c;
    }
  }
  return out;
}

bool SpeechEngine::hasVowel(std::string_view pstring) {
  return std::any_of(pstring.begin(), pstring.end(),
                     [](char c) { return isVowelBearing(static_cast<uint8_t>(c)); });
}

std::optional<std::string> SpeechEngine::lookUp(int slot, std::string_view look) {
  if (dictionaries_ == nullptr) {
    return std::nullopt;
  }
  const int previous = dictionaries_->selected();
  dictionaries_->select(slot);
  std::optional<std::string> codes;
  if (seekDictionary(look)) {
    auto pack = dictionaries_->text(kCodesField);
    auto len = dictionaries_->number(kLengthField);
    if (pack && len) {
      std::size_t n = *len > 0 ? static_cast<std::size_t>(*len) : 0;
      codes = pack->substr(0, std::min(n, pack->size()));
    }
  }
  dictionaries_->select(previous);
  return codes;
}

bool SpeechEngine::seekDictionary(std::string_view look) {
  auto width = dictionaries_->width(kKeyField);
  if (!width || *width <= 0) {
    return false;
  }
  std::string key(look.substr(0, static_cast<std::size_t>(*width)));
  key.resize(static_cast<std::size_t>(*width), ' ');
  // Character-code order: the bytes compare as unsigned.
  auto compare = [](std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      auto x = static_cast<unsigned char>(a[i]);
      auto y = static_cast<unsigned char>(b[i]);
      if (x != y) {
        return x < y ? -1 : 1;
      }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  };
  long low = 0;
  long high = dictionaries_->recordCount() + 1;
  while (high > low + 1) {
    const long mid = low + (high - low) / 2;
    dictionaries_->goTo(mid);
    auto raw = dictionaries_->text(kKeyField);
    if (!raw) {
      return false;
    }
    int order = compare(key, *raw);
    if (order > 0) {
      low = mid;
    } else if (order < 0) {
      high = mid;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace vok::speech
