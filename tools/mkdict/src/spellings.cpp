#include "mkdict/spellings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vok::mkdict {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool vowel(char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; }

// An ending replaced by another when the word ends in it after one of the
// given endings of the stem ("" for any); `consonantBefore` wants a
// consonant just before the ending.
struct Rule {
  std::string_view american;
  std::string_view british;
  bool consonantBefore;
};

// -or/-our (colour, neighbourhood, favourite), -er/-re (centre, theatre,
// fibre), -ize/-ise and -yze/-yse (realise, analyse), -og/-ogue
// (catalogue), -eled/-elled (travelled), -ense/-ence (defence).
constexpr std::array<Rule, 38> kRules = {{
    {"or", "our", true},
    {"ors", "ours", true},
    {"ored", "oured", true},
    {"oring", "ouring", true},
    {"orful", "ourful", true},
    {"orfully", "ourfully", true},
    {"orless", "ourless", true},
    {"orite", "ourite", true},
    {"orites", "ourites", true},
    {"orable", "ourable", true},
    {"orably", "ourably", true},
    {"orhood", "ourhood", true},
    {"orhoods", "ourhoods", true},
    {"orer", "ourer", true},
    {"orist", "ourist", true},
    {"ter", "tre", false},
    {"ters", "tres", false},
    {"ber", "bre", false},
    {"bers", "bres", false},
    {"ize", "ise", false},
    {"izes", "ises", false},
    {"ized", "ised", false},
    {"izing", "ising", false},
    {"ization", "isation", false},
    {"izations", "isations", false},
    {"yze", "yse", false},
    {"yzed", "ysed", false},
    {"yzes", "yses", false},
    {"yzing", "ysing", false},
    {"alog", "alogue", false},
    {"alogs", "alogues", false},
    {"olog", "ologue", false},
    {"eled", "elled", true},
    {"eling", "elling", true},
    {"eler", "eller", true},
    {"elers", "ellers", true},
    {"ense", "ence", false},
    {"enses", "ences", false},
}};

// Words that differ by more than an ending.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kWords = {{
    {"gray", "grey"},
    {"program", "programme"},
    {"programs", "programmes"},
    {"tire", "tyre"},
    {"tires", "tyres"},
    {"check", "cheque"},
    {"plow", "plough"},
    {"mold", "mould"},
    {"jewelry", "jewellery"},
    {"pajamas", "pyjamas"},
    {"aging", "ageing"},
    {"judgment", "judgement"},
    {"mustache", "moustache"},
    {"cozy", "cosy"},
}};

}  // namespace

std::optional<std::string> keptWord(std::string_view line) {
  if (line.empty()) {
    return std::nullopt;
  }
  std::string word(line);
  const bool capital = word[0] >= 'A' && word[0] <= 'Z';
  if (capital) {
    word[0] = static_cast<char>(word[0] - 'A' + 'a');
  }
  // The rest in lower case: "Monday" and "English" are words, "ABC" and
  // "McDonald" are not.
  if (!std::all_of(word.begin(), word.end(), [](char c) { return lower(c) || c == '\''; })) {
    return std::nullopt;
  }
  if (capital && word.size() == 1) {
    return std::nullopt;  // a letter
  }
  return word;
}

std::vector<std::string> britishSpellings(std::string_view american) {
  std::vector<std::string> out;
  for (const auto& [a, b] : kWords) {
    if (american == a) {
      out.emplace_back(b);
    }
  }
  for (const Rule& r : kRules) {
    if (american.size() < r.american.size() + 2 || !american.ends_with(r.american)) {
      continue;
    }
    const std::string_view stem = american.substr(0, american.size() - r.american.size());
    if (r.consonantBefore && vowel(stem.back())) {
      continue;  // "door", "feeling", "boog"
    }
    std::string british = std::string(stem) + std::string(r.british);
    if (std::find(out.begin(), out.end(), british) == out.end()) {
      out.push_back(std::move(british));
    }
  }
  return out;
}

}  // namespace vok::mkdict
