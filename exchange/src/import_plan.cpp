/*
 * Brings a word list into the vocabulary table in steps that hand their results on. readExisting
 * takes the known pairs, the field widths and the highest unit from the table; planImport sorts
 * the list's pairs into new words, repeats and rejects without touching a file; summaryOf puts
 * that plan into lines to read; commitImport writes the words and then their learning history. The
 * plan refers to the list's pairs by index, so commitImport needs the very list the plan was made
 * from.
 */
#include "exchange/import_plan.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "exchange/history.h"
#include "learning/memory_states.h"
#include "plain_text.h"
#include "platform/cp437.h"
#include "store/dated_options.h"
#include "store/table.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"
#include "vocabulary/validation.h"

namespace vok::exchange {

using namespace vok::literals;
using namespace vok::vocabulary;

namespace {

std::string_view trimRight(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Typographic marks that code page 437 lacks, as their plain forms.
std::optional<std::string_view> plainForm(char32_t c) {
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
    case 0x00B4:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2013:
    case 0x2014:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x00A0:
    case 0x2009:
    case 0x202F:
      return " ";
    default:
      return std::nullopt;
  }
}

// The code page 437 form of a text, or the first character that has none.
bool toCp437(std::string_view utf8, std::string& out, std::string& bad) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Runs of printable ASCII are copied whole; what ends a run is decoded as one character, which
    // moves i past it.
    const std::size_t run = i;
    i = cp437::printableAsciiEnd(utf8, i);
    out.append(utf8, run, i - run);
    if (i == utf8.size()) {
      break;
    }
    std::size_t start = i;
    char32_t c = cp437::decodeUtf8(utf8, i);
    // The plain form is asked first, so a no-break space becomes an ordinary blank although code
    // page 437 has a byte for it.
    if (auto p = plainForm(c)) {
      out += *p;
      continue;
    }
    // Control characters are refused whatever fromUnicode gives for them. On failure `bad` holds
    // the UTF-8 bytes of the character and `out` just the part before it.
    auto b = cp437::fromUnicode(c);
    if (!b || c < 0x20 || c == 0x7F) {
      bad = std::string(utf8.substr(start, i - start));
      return false;
    }
    out.push_back(static_cast<char>(*b));
  }
  return true;
}

// The memory states of the imported pairs are the replay of their
// history; the states of every other pair stay as they are. The imported
// pairs were not in the table, so their history starts with the import.
store::Status replayIntoStates(Files& files, const store::TableOptions& options,
                               const std::string& dir,
                               const std::vector<learning::ReviewRecord>& log) {
  std::vector<learning::MemoryStates::Stored> fresh = learning::replay(log);
  // A state belongs to a pair and a direction, so both directions of one pair are told apart by
  // the digit at the end of the key.
  auto keyOf = [](const learning::MemoryStates::Stored& s) {
    std::string k = pairKey(s.english, s.german);
    k.push_back('\0');
    k.push_back(static_cast<char>('0' + s.direction));
    return k;
  };
  // The keys are gathered before the fresh states are moved into `merged`; afterwards their texts
  // would be gone. A stored state with the same key is dropped in favour of the fresh one, so no
  // key comes from both sides.
  std::unordered_set<std::string> replayed;
  replayed.reserve(fresh.size() * 2);
  for (const auto& s : fresh) {
    replayed.insert(keyOf(s));
  }
  auto states = learning::MemoryStates::open(files, options, dir);
  if (!states) {
    return states.status();
  }
  std::vector<learning::MemoryStates::Stored> merged;
  for (auto& s : states->all()) {
    if (replayed.count(keyOf(s)) == 0) {
      merged.push_back(std::move(s));
    }
  }
  if (store::Status st = states->close(); !st) {
    return st;
  }
  merged.insert(merged.end(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
  return learning::MemoryStates::write(files, options, dir, merged);
}

constexpr std::size_t kLineWidth = 76;
constexpr int kShownPerKind = 5;

}  // namespace

// Blanks at the end are cut because table fields are filled up with them, so "Haus" from a file
// matches "Haus   " from the table. The zero byte keeps the halves apart: "ab" + "c" and "a" +
// "bc" give different keys.
std::string pairKey(std::string_view english, std::string_view german) {
  std::string k(trimRight(english));
  k.push_back('\0');
  k += trimRight(german);
  return k;
}

// Unlike toCp437 this cannot fail: a character without a byte becomes a question mark, so it is
// for display and not for data. A text over the width loses its end to three dots; with width 20 a
// text of 25 bytes keeps 17 and gets the dots.
Text safeText(std::string_view utf8, std::size_t width) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = cp437::decodeUtf8(utf8, i);
    auto p = plainForm(c);
    auto b = cp437::fromUnicode(c);
    if (p) {
      out += *p;
    } else if (b && c >= 0x20 && c != 0x7F) {
      out.push_back(static_cast<char>(*b));
    } else {
      out.push_back('?');
    }
  }
  if (out.size() > width) {
    out.resize(width >= 3 ? width - 3 : 0);
    out += "...";
  }
  return Text::ofBytes(out);
}

// Without a vocabulary the answer is a success with `present` left as it was, no pairs, and the
// widths of the structure a new table would get. With one, the widths come from the table itself,
// as its fields may differ. Rows that the filter hides add neither a pair nor a unit number, while
// `records` is taken before the filter is set.
store::Result<ExistingVocabulary> readExisting(Files& files, Clock& clock) {
  ExistingVocabulary ex;
  ex.widthEnglish = vocabularyStructure().field(1).length;
  ex.widthGerman = vocabularyStructure().field(2).length;
  if (!vocabularyExists(files)) {
    return ex;
  }
  auto opened = openVocabulary(files, vocabularyOptions(clock, Access::kRead));
  if (!opened) {
    return opened.status();
  }
  store::Table& t = *opened.value();
  ex.present = true;
  ex.records = t.recordCount();
  ex.widthEnglish = t.structure().field(1).length;
  ex.widthGerman = t.structure().field(2).length;
  if (store::Status st = t.setFilter(kFilterVisible); !st) {
    return st;
  }
  ex.pairs.reserve(static_cast<std::size_t>(ex.records) * 2);
  for (t.goTop(); !t.eof(); t.skip()) {
    ex.pairs.insert(pairKey(t.get(1).text(), t.get(2).text()));
    ex.highestUnit = std::max(ex.highestUnit, static_cast<int>(t.get("UNIT").number()));
  }
  // The loop watches eof alone, so an error while reading is asked for here. Without this a
  // half-read table would pass for a full one, and pairs already in it would be planned again.
  if (!t.lastStatus()) {
    return t.lastStatus();
  }
  return ex;
}

// Pairs are tested in a fixed order: code page, width, already in the table, twice in the file.
// The first test that fails decides where a pair is counted, and a unit number is drawn after the
// last one, so a unit whose words all drop out uses up no number. numberOf is indexed like
// WordPair::unit, from 1, with -1 for a name that has no number yet.
ImportPlan planImport(const WordList& list, const ExistingVocabulary& existing) {
  ImportPlan plan;
  // Unit numbers: named numbers kept, the other names numbered on.
  std::vector<int> numberOf(list.unitNames.size() + 1, -1);
  int highest = existing.highestUnit;
  for (std::size_t k = 0; k < list.unitNames.size(); ++k) {
    if (auto n = unitNumberOfName(list.unitNames[k])) {
      numberOf[k + 1] = *n;
      highest = std::max(highest, *n);
    }
  }
  // With 12 as the highest number in the table and named units 3 and 15 in the file, the next name
  // without a number gets 16. At kMaxUnit the counting stops, and further names share that number.
  int next = highest + 1;
  auto fresh = [&] { return std::min(next++, kMaxUnit); };
  std::map<int, PlannedUnit> units;
  // The pairs planned so far, by their place in plan.words: their texts are
  // not copied into keys (which took more memory than the words).
  auto keyOf = [&plan](std::size_t k) {
    const PlannedWord& w = plan.words[k];
    return std::pair(trimRight(w.english), trimRight(w.german));
  };
  // The set stores places in plan.words, and hash and comparison look the texts up there. A word
  // must therefore stand in the vector before its place is inserted, and its texts must not change
  // while the set is in use.
  auto hashOf = [&keyOf](std::size_t k) {
    const auto [english, german] = keyOf(k);
    const std::size_t h = std::hash<std::string_view>()(english);
    return h ^
           (std::hash<std::string_view>()(german) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  };
  auto same = [&keyOf](std::size_t a, std::size_t b) { return keyOf(a) == keyOf(b); };
  std::unordered_set<std::size_t, decltype(hashOf), decltype(same)> seen(list.pairs.size(), hashOf,
                                                                         same);
  int noUnit = -1;
  plan.words.reserve(list.pairs.size());  // not grown by doubling: no second copy on the way
  for (std::size_t k = 0; k < list.pairs.size(); ++k) {
    const WordPair& p = list.pairs[k];
    PlannedWord w;
    w.pair = k;
    std::string bad;
    // The German text is converted only if the English one succeeded, so `bad` belongs to the
    // language that englishOk tells.
    bool englishOk = toCp437(p.english, w.english, bad);
    if (!englishOk || !toCp437(p.german, w.german, bad)) {
      std::size_t at = 0;
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp437::decodeUtf8(bad, at)));
      plan.notShown.push_back({p.where, "das Zeichen "_cp + Text::ofBytes(buf) + " ("_cp +
                                            (englishOk ? "deutsch"_cp : "englisch"_cp) +
                                            ") gibt es in Codepage 437 nicht"_cp});
      continue;
    }
    // Measured after the conversion, when one byte is one character on the screen; an ellipsis,
    // for one, counts as three by then.
    const bool longEnglish = static_cast<int>(w.english.size()) > existing.widthEnglish;
    if (longEnglish || static_cast<int>(w.german.size()) > existing.widthGerman) {
      const std::string& text = longEnglish ? w.english : w.german;
      plan.tooLong.push_back(
          {p.where, (longEnglish ? "englisch "_cp : "deutsch "_cp) +
                        Text::number(static_cast<long>(text.size())) + " statt "_cp +
                        Text::number(longEnglish ? existing.widthEnglish : existing.widthGerman) +
                        " Zeichen: "_cp + Text::ofBytes(text.substr(0, 30)) + "..."_cp});
      continue;
    }
    if (!existing.pairs.empty() && existing.pairs.count(pairKey(w.english, w.german)) != 0) {
      ++plan.inTable;
      continue;
    }
    // Added first and taken off again if the set knows an equal pair: the set can compare only
    // what is in plan.words. The failed insert leaves no place behind, so the next word may use
    // the same one.
    plan.words.push_back(std::move(w));
    if (!seen.insert(plan.words.size() - 1).second) {
      plan.words.pop_back();
      ++plan.twiceInFile;
      continue;
    }
    PlannedWord& planned = plan.words.back();
    if (p.unit > 0 && p.unit < static_cast<int>(numberOf.size())) {
      int& n = numberOf[p.unit];
      if (n < 0) {
        n = fresh();
      }
      planned.unit = n;
    } else {
      // Words without a unit share one number, drawn when the first of them comes up.
      if (noUnit < 0) {
        noUnit = fresh();
      }
      planned.unit = noUnit;
    }
    // Keyed by number, so the units leave the map in rising order. Two names with the same number
    // fall together, and the first name that is not empty stays.
    PlannedUnit& u = units[planned.unit];
    u.number = planned.unit;
    if (u.name.empty()) {
      u.name = p.unit > 0 && p.unit <= static_cast<int>(list.unitNames.size())
                   ? list.unitNames[p.unit - 1]
                   : std::string("(ohne Lerneinheit in der Datei)");
    }
    ++u.words;
    plan.reviews += static_cast<long>(p.reviews.size());
    plan.grades += static_cast<long>(p.grades.size());
  }
  for (auto& [n, u] : units) {
    plan.units.push_back(std::move(u));
  }
  plan.recordsAfter = existing.records + static_cast<uint32_t>(plan.words.size());
  return plan;
}

// Each line goes through `line`, which cuts at 76 characters: 73 are kept and three dots added.
// Texts from the file pass through safeText first, since they are UTF-8 and may hold characters
// the code page lacks.
std::vector<Text> summaryOf(const WordList& list, const ImportPlan& plan, std::string_view file) {
  std::vector<Text> out;
  auto line = [&](Text t) {
    if (t.size() > kLineWidth) {
      t = Text::ofBytes(t.bytes().substr(0, kLineWidth - 3) + "...");
    }
    out.push_back(std::move(t));
  };
  line("Datei: "_cp + safeText(file, 50));
  Text format = "Format: "_cp + formatTitle(list.format);
  if (!list.detail.empty()) {
    format += " ("_cp;
    format += list.detail;
    format += ")"_cp;
  }
  line(format);
  if (!list.fields.empty()) {
    Text fields = "Felder: "_cp;
    for (std::size_t k = 0; k < list.fields.size(); ++k) {
      fields += (k > 0 ? ", "_cp : ""_cp);
      fields += safeText(list.fields[k], 20);
    }
    line(fields);
  }
  line("Englisch aus "_cp + safeText(list.englishField, 24) + ", Deutsch aus "_cp +
       safeText(list.germanField, 24));
  const long pairs = static_cast<long>(list.pairs.size());
  line("Vokabelpaare in der Datei: "_cp + Text::number(pairs));
  line("Neu in die Datenbank: "_cp + Text::number(static_cast<long>(plan.words.size())) +
       " (dann "_cp + Text::number(static_cast<long>(plan.recordsAfter)) + " Datensätze)"_cp);
  if (!plan.units.empty()) {
    line("Lerneinheiten: "_cp + Text::number(static_cast<long>(plan.units.size())));
    int shown = 0;
    for (const PlannedUnit& u : plan.units) {
      // The thirteenth unit is replaced by the count of the rest: of 20 units 12 are listed and "8
      // weitere" follows.
      if (++shown > 12) {
        line("  ... und "_cp + Text::number(static_cast<long>(plan.units.size()) - 12) +
             " weitere"_cp);
        break;
      }
      line("  "_cp + Text::number(u.number) + ": "_cp + safeText(u.name, 50) + " ("_cp +
           Text::number(u.words) + ")"_cp);
    }
  }
  if (plan.inTable > 0) {
    line("Schon in der Datenbank (übersprungen): "_cp + Text::number(plan.inTable));
  }
  if (plan.twiceInFile > 0) {
    line("Doppelt in der Datei (übersprungen): "_cp + Text::number(plan.twiceInFile));
  }
  if (plan.reviews > 0) {
    line("Lernverlauf: "_cp + Text::number(plan.reviews) + " Antworten, nach LERNLOG.DBF"_cp);
  }
  if (plan.grades > 0) {
    line("Lernstände (Leitner-Fächer): "_cp + Text::number(plan.grades) +
         ", als Antworten nach LERNLOG.DBF"_cp);
  }
  auto kind = [&](const std::vector<Skipped>& items, TextView title) {
    if (items.empty()) {
      return;
    }
    line(Text(title) + Text::number(static_cast<long>(items.size())));
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (static_cast<int>(k) >= kShownPerKind) {
        line("  ... und "_cp + Text::number(static_cast<long>(items.size() - k)) + " weitere"_cp);
        break;
      }
      line("  "_cp + safeText(items[k].where, 20) + ": "_cp + items[k].why);
    }
  };
  kind(plan.tooLong, "Zu lang für die Datenbank (nicht importiert): "_cp);
  kind(plan.notShown, "Zeichen ohne Codepage 437 (nicht importiert): "_cp);
  kind(list.skipped, "Übersprungen: "_cp);
  return out;
}

// The order decides what a failure leaves behind. Until importRecords succeeds, the message says
// that nothing was imported; from then on the words stay, and the later messages name the part
// that is missing. Progress may be an empty function, and 100 is reported only when all steps
// succeeded.
store::Result<uint32_t> commitImport(Files& files, Clock& clock, const WordList& list,
                                     const ImportPlan& plan,
                                     const std::function<void(int)>& progress,
                                     const std::string& learningDir) {
  auto report = [&](int percent) {
    if (progress) {
      progress(percent);
    }
  };
  auto nothing = [](const store::Status& st) {
    return store::Status::error(st.code(), st.message() + " Es wurde nichts importiert."_cp);
  };
  report(0);
  const store::TableOptions options = vocabularyOptions(clock, Access::kWrite);
  auto opened = vocabularyExists(files) ? openVocabulary(files, options)
                                        : createVocabulary(files, vocabularyStructure(), options);
  if (!opened) {
    return nothing(opened.status());
  }
  store::Table& table = *opened.value();
  // Checked with the total after the import, before a row is written, so a plan that is too large
  // is refused as a whole.
  if (store::Status st = checkVocabularyCount(table.recordCount() + plan.words.size()); !st) {
    return nothing(st);
  }
  if (store::Status st = table.openIndexes(vocabularyIndexes()); !st) {
    return nothing(st);
  }
  report(10);
  // The rows are made one at a time as the store asks for them: all of
  // them at once would take more memory than the table they fill. Making
  // them is the first half of the work, the write and the indexes the rest.
  const std::size_t n = plan.words.size();
  const double first = table.recordCount() + 1;
  std::vector<Value> row(4);
  int heard = 10;
  // Every call fills and returns the same `row`, so a row is valid only until the next one is
  // asked for. The fourth field continues the record numbers: with 40 records in the table the
  // first new word gets 41.
  auto rowAt = [&](std::size_t r) -> const std::vector<Value>& {
    const PlannedWord& w = plan.words[r];
    row[0] = Value(w.english);
    row[1] = Value(w.german);
    row[2] = Value(w.unit);
    row[3] = Value(first + static_cast<double>(r));
    // Runs from 10 to 60: row index 99 of 200 gives 10 + 50 * 100 / 200 = 35. `heard` holds back
    // repeats, so a long import does not report once per row.
    if (const int percent = 10 + static_cast<int>(50 * (r + 1) / n); percent != heard) {
      heard = percent;
      report(percent);
    }
    return row;
  };
  if (store::Status st = table.importRecords(n, rowAt); !st) {
    return st;  // says that nothing was imported itself
  }
  report(80);
  const uint32_t count = table.recordCount();
  if (store::Status st = table.close(); !st) {
    return st;
  }
  // The history after the words: it belongs to them. One commit too.
  if (plan.reviews > 0 || plan.grades > 0) {
    std::tm today = clock.localTime();
    // The time given to Leitner grades that carry no date of their own.
    const int64_t nowMs = static_cast<int64_t>(std::mktime(&today)) * 1000;
    std::vector<learning::ReviewRecord> log = historyOf(list, plan, nowMs);
    const store::TableOptions options = store::optionsDatedBy(clock);
    if (store::Status st = learning::appendReviews(files, learningDir, options, log); !st) {
      return store::Status::error(st.code(),
                                  "Die Vokabeln sind importiert, ihr Lernverlauf "_cp
                                  "(LERNLOG.DBF) nicht: "_cp +
                                      st.message());
    }
    report(90);
    // The states come after the log because they are worked out from the same records.
    if (store::Status st = replayIntoStates(files, options, learningDir, log); !st) {
      return store::Status::error(st.code(),
                                  "Die Vokabeln und ihr Lernverlauf sind importiert, die "_cp
                                  "Lernstände (LERNSTAN.DBF) nicht: "_cp +
                                      st.message());
    }
  }
  report(100);
  return count;
}

}  // namespace vok::exchange
