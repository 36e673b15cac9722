// mkdict: the main pronunciation dictionary, made from the CMU Pronouncing
// Dictionary as Debian ships it.
//
//   mkdict --cmudict cmudict-0.4.out [--cmudict cmudict-en-us.dict]...
//          [--words /usr/share/dict/words] [--common common-words.txt]
//          --out WOERTER.DBF [--report FILE]
//
// --cmudict reads festival's form (festlex-cmu, with stress and syllables)
// or the plain one ("word W ER1 D", pocketsphinx-en-us, whose newer edition
// has words the older one lacks); a word is taken from the first file that
// has it, in its first pronunciation.
// Each word is stored under the key the word rules search (plural S and
// LY, ABLE, MENT cut off) with the codes that, with those endings added
// back, give its pronunciation. --words keeps only the words of a plain
// word list, written in lower case or with a capital there (days, months,
// languages), which leaves out abbreviations; and the British spellings of
// those words (spellings.h), spoken as the CMU dictionary has them or else
// as the American word. Where several words meet on one key the record that
// speaks most of them right is kept, and between equals the one of the more
// common word (--common: a ranking, most common first, as "yes" before "ye"
// on the key YE); the report counts the others.
// Exit status: 0 written, 1 failed, 2 bad arguments.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mkdict/arpabet.h"
#include "mkdict/dictionary_file.h"
#include "mkdict/spellings.h"
#include "mkdict/word_key.h"
#include "platform/files.h"
#include "speech/inventory.h"

namespace {

using namespace vok::mkdict;

struct Word {
  std::string word;
  WordKey key;
  std::string wanted;
  std::optional<Stored> stored;
};

// One line of festival's lexicon: ("word" pos (((ph ph) 1) ((ph) 0))).
bool parseFestival(const std::string& line, std::string& word, std::vector<Phone>& phones) {
  if (line.size() < 4 || line[0] != '(' || line[1] != '"') {
    return false;
  }
  auto close = line.find('"', 2);
  if (close == std::string::npos) {
    return false;
  }
  word = line.substr(2, close - 2);
  phones.clear();
  // Syllables: "((" phones ")" stress ")".
  std::size_t i = close;
  while ((i = line.find("((", i)) != std::string::npos) {
    if (i + 2 < line.size() && line[i + 2] == '(') {
      ++i;  // the list's own parenthesis
      continue;
    }
    i += 2;
    auto end = line.find(')', i);
    if (end == std::string::npos || end + 2 >= line.size()) {
      return false;
    }
    int stress = line[end + 2] - '0';
    for (auto& ph : parsePhones(std::string_view(line).substr(i, end - i))) {
      ph.stress = stress;
      phones.push_back(ph);
    }
    i = end;
  }
  return !phones.empty();
}

std::string collapsed(const std::string& codes) {
  std::string out;
  for (char c : codes) {
    if (out.empty() || out.back() != c) {
      out += c;
    }
  }
  return out;
}

// How a word comes out when its key's record holds `stored`: exactly; near
// (as near as its own record could make it, or only a doubled code apart,
// as the L L of "abnormally" from "abnormal"); or lost.
enum class Spoken { kLost = 0, kNear = 1, kExact = 2 };
Spoken judge(const std::string& stored, const Word& w) {
  const std::string out = spokenFrom(stored, w.key);
  if (out == w.wanted) {
    return Spoken::kExact;
  }
  if (collapsed(out) == w.wanted || out == spokenFrom(w.stored->codes, w.key)) {
    return Spoken::kNear;
  }
  return Spoken::kLost;
}

// One line of the plain form: word PH ON EMES; "word(2)" alternatives and
// comments are skipped.
bool parsePlain(const std::string& line, std::string& word, std::vector<Phone>& phones) {
  auto blank = line.find(' ');
  if (line.empty() || line[0] == ';' || line[0] == '#' || blank == std::string::npos) {
    return false;
  }
  word = line.substr(0, blank);
  if (word.find('(') != std::string::npos) {
    return false;
  }
  phones = parsePhones(std::string_view(line).substr(blank + 1));
  return !phones.empty();
}

bool plainWord(const std::string& w) {
  if (w.empty() || w.front() == '\'' || (w.size() >= 2 && w.substr(w.size() - 2) == "'s")) {
    return false;
  }
  if (w.size() == 1 && w != "a" && w != "i") {
    return false;  // single letters are spoken by their names
  }
  return std::all_of(w.begin(), w.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; });
}

int usage(const char* message) {
  std::fprintf(stderr,
               "mkdict: %s\nUsage: mkdict --cmudict FILE [--words FILE] --out FILE "
               "[--report FILE]\n",
               message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> cmudicts;
  std::string wordsPath, commonPath, out, reportPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) {
      return usage(("missing value after " + a).c_str());
    }
    std::string v = argv[++i];
    if (a == "--cmudict") {
      cmudicts.push_back(v);
    } else if (a == "--words") {
      wordsPath = v;
    } else if (a == "--common") {
      commonPath = v;
    } else if (a == "--out") {
      out = v;
    } else if (a == "--report") {
      reportPath = v;
    } else {
      return usage(("unknown option " + a).c_str());
    }
  }
  if (cmudicts.empty() || out.empty()) {
    return usage("--cmudict and --out are needed");
  }

  std::unordered_set<std::string> allowed;
  if (!wordsPath.empty()) {
    std::ifstream in(wordsPath);
    if (!in) {
      std::fprintf(stderr, "mkdict: cannot read %s\n", wordsPath.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      if (auto w = keptWord(line)) {
        allowed.insert(*w);
      }
    }
  }
  std::unordered_map<std::string, std::size_t> rank;  // 0 most common
  if (!commonPath.empty()) {
    std::ifstream in(commonPath);
    if (!in) {
      std::fprintf(stderr, "mkdict: cannot read %s\n", commonPath.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      rank.emplace(line, rank.size());
    }
  }
  auto rankOf = [&rank](const std::string& w) {
    auto it = rank.find(w);
    return it == rank.end() ? rank.size() : it->second;
  };

  // Every word's first pronunciation, in the order read.
  std::vector<std::pair<std::string, std::vector<Phone>>> pronounced;
  std::unordered_map<std::string, std::size_t> where;
  std::string sources;
  {
    std::string word;
    std::vector<Phone> phones;
    for (const auto& cmudict : cmudicts) {
      std::ifstream in(cmudict);
      if (!in) {
        std::fprintf(stderr, "mkdict: cannot read %s\n", cmudict.c_str());
        return 1;
      }
      sources += (sources.empty() ? "" : ", ") + cmudict;
      for (std::string line; std::getline(in, line);) {
        const bool parsed = line.starts_with("(\"") ? parseFestival(line, word, phones)
                                                    : parsePlain(line, word, phones);
        if (parsed && where.emplace(word, pronounced.size()).second) {
          pronounced.emplace_back(word, phones);  // the first is the usual one
        }
      }
    }
  }
  // British spellings of the kept words that the word list lacks: the CMU
  // dictionary's own pronunciation when it has one, else the American one.
  long british = 0;
  if (!allowed.empty()) {
    std::vector<std::pair<std::string, std::vector<Phone>>> added;
    for (const auto& [american, phones] : pronounced) {
      if (!allowed.count(american)) {
        continue;
      }
      for (const std::string& b : britishSpellings(american)) {
        if (allowed.count(b)) {
          continue;
        }
        auto it = where.find(b);
        added.emplace_back(b, it != where.end() ? pronounced[it->second].second : phones);
      }
    }
    for (auto& [b, phones] : added) {
      if (allowed.insert(b).second) {
        ++british;
        if (where.find(b) == where.end()) {
          where.emplace(b, pronounced.size());
          pronounced.emplace_back(b, std::move(phones));
        }
      }
    }
  }

  long read = 0, notListed = 0, unmapped = 0, notStorable = 0;
  std::map<std::string, std::vector<Word>> byKey;
  std::vector<std::string> notStorableExamples;
  for (const auto& [word, phones] : pronounced) {
    ++read;
    if (!plainWord(word) || (!allowed.empty() && !allowed.count(word))) {
      ++notListed;
      continue;
    }
    auto codes = codesOf(phones);
    if (!codes) {
      ++unmapped;
      continue;
    }
    Word w{word, keyOf(word), *codes, std::nullopt};
    w.stored = codesToStore(w.wanted, w.key);
    if (!w.stored) {
      ++notStorable;
      if (notStorableExamples.size() < 12) {
        notStorableExamples.push_back(word);
      }
      continue;
    }
    byKey[w.key.key].push_back(std::move(w));
  }

  std::vector<DictionaryEntry> entries;
  long exact = 0, near = 0, lost = 0;
  std::vector<std::string> lostExamples;
  for (auto& [key, words] : byKey) {
    // The record that speaks most of the key's words right (exactly counts
    // double); then the one of a word without a cut ending, then the
    // shortest word.
    const Word* best = nullptr;
    long bestScore = -1;
    for (const Word& c : words) {
      long score = 0;
      for (const Word& w : words) {
        score += static_cast<long>(judge(c.stored->codes, w));
      }
      auto order = [&rankOf](const Word& x) {
        return std::make_tuple(rankOf(x.word), !(x.key.suffix.empty() && !x.key.plural),
                               x.word.size(), x.word);
      };
      if (score > bestScore || (score == bestScore && order(c) < order(*best))) {
        best = &c;
        bestScore = score;
      }
    }
    for (const Word& w : words) {
      switch (judge(best->stored->codes, w)) {
        case Spoken::kLost:
          ++lost;
          if (lostExamples.size() < 12) {
            lostExamples.push_back(w.word + " (" + best->word + ")");
          }
          break;
        case Spoken::kNear:
          ++near;
          break;
        case Spoken::kExact:
          ++exact;
          break;
      }
    }
    entries.push_back({key, best->stored->codes});
  }

  vok::store::Status st = writeDictionary(*vok::makePosixFiles(), out, entries);
  if (!st) {
    std::fprintf(stderr, "mkdict: %s: %s\n", out.c_str(), st.message().utf8().c_str());
    return 1;
  }

  std::ostringstream r;
  r << "mkdict: " << out << ": " << entries.size() << " keys\n"
    << "  words read from " << sources << ": " << read << "\n"
    << "  British spellings added: " << british << "\n"
    << "  left out, not in the word list (abbreviations, forms): " << notListed << "\n"
    << "  left out, a phone without a mapping: " << unmapped << "\n"
    << "  left out, the ending the rules cut is not spoken (e.g.";
  for (const auto& e : notStorableExamples) {
    r << " " << e;
  }
  r << "): " << notStorable << "\n"
    << "  spoken exactly: " << exact << "\n"
    << "  spoken nearly (the Z of a plural as S, a doubled code, ...): " << near << "\n"
    << "  lost to another word on the same key (e.g.";
  for (const auto& e : lostExamples) {
    r << " " << e;
  }
  r << "): " << lost << "\n";
  std::fputs(r.str().c_str(), stdout);
  if (!reportPath.empty()) {
    std::ofstream(reportPath) << r.str();
  }
  return 0;
}
