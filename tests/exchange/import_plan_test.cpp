// The import plan: code page 437, the table's widths, duplicates, unit
// numbers, the summary; the commit; and the round trips through KVTML and
// Anki's text that must give the same table.
#include "exchange/import_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "exchange/readers.h"
#include "exchange/writers.h"
#include "platform/cp437.h"
#include "platform/memory_files.h"
#include "store/table.h"
#include "vocabulary/opening.h"

namespace vok::exchange {
namespace {

using namespace vok::literals;
using namespace vok::vocabulary;

// Builds a parsed list without any reader. Units count from 1 into the given names and 0 means no
// unit, so {1, 2} with {"Tiere", "Essen"} puts the first row in Tiere and the second in Essen;
// rows beyond the end of unitOf get 0.
WordList listOf(std::vector<std::pair<std::string, std::string>> pairs,
                std::vector<std::string> units = {}, std::vector<int> unitOf = {}) {
  WordList l;
  l.unitNames = std::move(units);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    WordPair p;
    p.english = pairs[k].first;
    p.german = pairs[k].second;
    p.unit = k < unitOf.size() ? unitOf[k] : 0;
    // Rows are numbered from 1, so a plan entry that reports "Zeile 4" points at the fourth pair
    // handed in.
    p.where = "Zeile " + std::to_string(k + 1);
    l.pairs.push_back(p);
  }
  return l;
}

// Stands for a table already on disk, without opening a store. Both columns are 12 wide, so that a
// test can go over the limit with a short phrase; highest is the last unit number already taken,
// and new units go on after it.
ExistingVocabulary table(const std::vector<std::pair<std::string, std::string>>& pairs,
                         int highest) {
  ExistingVocabulary ex;
  ex.present = true;
  ex.records = static_cast<uint32_t>(pairs.size());
  ex.highestUnit = highest;
  ex.widthEnglish = ex.widthGerman = 12;
  for (auto& [e, g] : pairs) {
    // The keys are made from the bytes of Text, not from the UTF-8 given here. With raw UTF-8 a
    // pair such as "Bär" would have a different key from the same word in the table, and the
    // duplicate would go unnoticed.
    ex.pairs.insert(pairKey(Text::fromUtf8(e).bytes(), Text::fromUtf8(g).bytes()));
  }
  return ex;
}

TEST(ImportPlan, LeavesOutDuplicatesLongTextsAndMissingCharacters) {
  // Seven rows, one for each way a row can go: cat is in the table, the second dog repeats the
  // first, the phrase has 26 characters for a width of 12, and the euro sign has no place in code
  // page 437. That leaves dog, it's and bear.
  WordList l = listOf({{"cat", "Katze"},
                       {"dog", "Hund"},
                       {"dog", "Hund"},
                       {"a very long english phrase", "kurz"},
                       {"euro", "€"},
                       {"it’s", "„schön“"},
                       {"bear", "Bär"}});
  ImportPlan p = planImport(l, table({{"cat", "Katze"}}, 3));
  ASSERT_EQ(p.words.size(), 3u);
  EXPECT_EQ(p.words[0].english, "dog");
  EXPECT_EQ(p.words[1].english, "it's") << "typographic marks become their plain forms";
  // Planned words hold code page 437 bytes: 0x94 is ö and 0x84 is ä. The escapes end where they
  // should only because n and r are not hexadecimal digits; a following letter from a to f would
  // be taken into the number.
  EXPECT_EQ(p.words[1].german, "\"sch\x94n\"");
  EXPECT_EQ(p.words[2].german, "B\x84r");
  EXPECT_EQ(p.inTable, 1);
  EXPECT_EQ(p.twiceInFile, 1);
  ASSERT_EQ(p.tooLong.size(), 1u);
  EXPECT_EQ(p.tooLong[0].where, "Zeile 4");
  EXPECT_NE(p.tooLong[0].why.utf8().find("englisch 26 statt 12 Zeichen"), std::string::npos);
  ASSERT_EQ(p.notShown.size(), 1u);
  EXPECT_NE(p.notShown[0].why.utf8().find("U+20AC"), std::string::npos);
  // One record already in the table plus the three planned words.
  EXPECT_EQ(p.recordsAfter, 4u);
}

// A pair is the same only with both texts the same; its first time in the
// file counts, and a unit that only its repeats would fill gets no number.
TEST(ImportPlan, APairRepeatedInTheFileComesInOnceWithItsFirstUnit) {
  // Rows 2 and 3 share one side each with row 1 and still count as new pairs. Row 4 repeats row 1
  // but names unit 2, so Essen has no word of its own and must be missing from the plan's units.
  WordList l = listOf({{"dog", "Hund"}, {"dog", "Hündin"}, {"hound", "Hund"}, {"dog", "Hund"}},
                      {"Tiere", "Essen"}, {1, 1, 1, 2});
  ImportPlan p = planImport(l, table({}, 0));
  ASSERT_EQ(p.words.size(), 3u);
  EXPECT_EQ(p.twiceInFile, 1);
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_EQ(p.units[0].name, "Tiere");
  EXPECT_EQ(p.units[0].words, 3);
  std::vector<std::pair<std::string, std::string>> many;
  many.reserve(3000);
  // The two remainders meet again only after 3000 steps, the least common multiple of 1000 and
  // 1500, so no pair occurs twice although each English word comes three times and each German one
  // twice. "word 7" with "Wort 7" arises only at k = 7, hence 2999 new words. A check that
  // compared one side alone would fail here.
  for (int k = 0; k < 3000; ++k) {
    many.emplace_back("word " + std::to_string(k % 1000), "Wort " + std::to_string(k % 1500));
  }
  ImportPlan q = planImport(listOf(many), table({{"word 7", "Wort 7"}}, 0));
  EXPECT_EQ(q.words.size(), 2999u) << "3000 rows make 3000 pairs, but for one already there";
  EXPECT_EQ(q.inTable, 1);
  EXPECT_EQ(q.twiceInFile, 0);
  // The round brackets matter: they make a vector of two copies of the same pair, the smallest
  // list with a repeat.
  ImportPlan r = planImport(listOf(std::vector(2, many[5])), table({}, 0));
  EXPECT_EQ(r.words.size(), 1u);
  EXPECT_EQ(r.twiceInFile, 1);
}

// Printable ASCII goes over a run at a time; a control character inside
// or at the end of such a run is still found, named and left out.
TEST(ImportPlan, AControlCharacterAmongPlainLettersIsLeftOutAndNamed) {
  // The tab sits inside its text and 0x7F at the end of its text, one on the English side and one
  // on the German. The row between them changes from plain letters to ö in mid-word and has to
  // come through whole.
  WordList l =
      listOf({{"tab\there", "x"}, {"plain word", "ein W\xc3\xb6rtchen"}, {"del", "y\x7f"}});
  ImportPlan p = planImport(l, table({}, 0));
  ASSERT_EQ(p.words.size(), 1u);
  EXPECT_EQ(p.words[0].german, "ein W\x94rtchen");
  ASSERT_EQ(p.notShown.size(), 2u);
  EXPECT_NE(p.notShown[0].why.utf8().find("U+0009 (englisch)"), std::string::npos)
      << p.notShown[0].why.utf8();
  EXPECT_NE(p.notShown[1].why.utf8().find("U+007F (deutsch)"), std::string::npos)
      << p.notShown[1].why.utf8();
}

TEST(ImportPlan, KeepsNumberedUnitsAndNumbersTheOthersOn) {
  // The highest unit in the table is 4, but "Unit 7" brings its own number and keeps it. The
  // others go on after the larger of the two: Tiere gets 8, Essen 9, and the word without a unit
  // gets 10, which makes four units out of three names.
  WordList l = listOf({{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}},
                      {"Tiere", "Unit 7", "Essen"}, {1, 2, 3, 1, 0});
  ImportPlan p = planImport(l, table({}, 4));
  std::vector<int> units;
  for (const PlannedWord& w : p.words) {
    units.push_back(w.unit);
  }
  EXPECT_EQ(units, (std::vector<int>{8, 7, 9, 8, 10}));
  ASSERT_EQ(p.units.size(), 4u);
  // The plan puts Unit 7 ahead of Tiere although the list names Tiere first, so an index into the
  // plan's units is not an index into the list's unit names.
  EXPECT_EQ(p.units[0].name, "Unit 7");
  EXPECT_EQ(p.units[1].name, "Tiere");
  EXPECT_EQ(p.units[1].words, 2);
}

TEST(ImportPlan, SummarySaysWhatComesInAndWhatNot) {
  // Of the three rows only the first comes in: the second repeats it and the third has the euro
  // sign. The line for Tiere therefore counts 1, not the 3 rows that name it.
  WordList l = listOf({{"cat", "Katze"}, {"cat", "Katze"}, {"euro", "€"}}, {"Tiere"}, {1, 1, 1});
  l.format = Format::kAnkiPackage;
  l.detail = "collection.anki21b"_cp;
  l.fields = {"Front", "Back"};
  // English is taken from the second field on purpose, so the summary has to name the chosen
  // fields and cannot rely on their order.
  l.englishField = "Back";
  l.germanField = "Front";
  l.skipped.push_back({"Notiz 5", "eine Lückentext-Notiz"_cp});
  ImportPlan p = planImport(l, table({}, 0));
  std::string all;
  // The file name carries an escape character, which would start a colour sequence on a terminal;
  // the summary has to show it as a question mark and leave the rest of the name readable.
  for (const Text& t : summaryOf(l, p, "deck\x1b[31m.apkg")) {
    // The limit holds for each line by itself, in code page characters and not in UTF-8 bytes.
    EXPECT_LE(t.size(), 76u);
    all += t.utf8() + "\n";
  }
  EXPECT_EQ(all,
            "Datei: deck?[31m.apkg\n"
            "Format: Anki-Paket (collection.anki21b)\n"
            "Felder: Front, Back\n"
            "Englisch aus Back, Deutsch aus Front\n"
            "Vokabelpaare in der Datei: 3\n"
            "Neu in die Datenbank: 1 (dann 1 Datensätze)\n"
            "Lerneinheiten: 1\n"
            "  1: Tiere (1)\n"
            "Doppelt in der Datei (übersprungen): 1\n"
            "Zeichen ohne Codepage 437 (nicht importiert): 1\n"
            "  Zeile 3: das Zeichen U+20AC (deutsch) gibt es in Codepage 437 nicht\n"
            "Übersprungen: 1\n"
            "  Notiz 5: eine Lückentext-Notiz\n");
}

// The table as export sees it: (unit, english, german) in record order.
std::vector<std::tuple<int, std::string, std::string>> rowsOf(Files& files, Clock& clock) {
  // A table that does not open is recorded as a failure and gives an empty result. EXPECT is
  // needed here because ASSERT returns without a value, which a function with a result does not
  // allow.
  auto t = openVocabulary(files, vocabularyOptions(clock, Access::kRead));
  EXPECT_TRUE(t);
  std::vector<std::tuple<int, std::string, std::string>> out;
  if (!t) {
    return out;
  }
  // Record numbers start at 1, so the loop includes recordCount().
  for (uint32_t r = 1; r <= t.value()->recordCount(); ++r) {
    t.value()->goTo(r);
    std::string e = t.value()->get(1).text(), g = t.value()->get(2).text();
    // The fields come back filled with blanks to their width. For a field of blanks only,
    // find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased as it should be.
    e.erase(e.find_last_not_of(' ') + 1);
    g.erase(g.find_last_not_of(' ') + 1);
    out.emplace_back(static_cast<int>(t.value()->get("UNIT").number()), cp437::toUtf8(e),
                     cp437::toUtf8(g));
  }
  return out;
}

// Takes the file's bytes through the whole import: read, look at the table, plan, commit. The
// result is the message of the first step that failed, or an empty string, so callers compare with
// "" and see the reason when a test fails. The table is read anew on each call, which lets a
// second import find what the first one wrote.
std::string importInto(Files& files, Clock& clock, std::string_view bytes) {
  ReadResult r = readVocabularyFile(bytes, std::nullopt, {});
  if (!r.ok()) {
    return r.error.utf8();
  }
  auto ex = readExisting(files, clock);
  if (!ex) {
    return ex.status().message().utf8();
  }
  ImportPlan plan = planImport(r.list, *ex);
  std::vector<int> heard;
  auto done = commitImport(files, clock, r.list, plan, [&](int p) { heard.push_back(p); });
  if (!done) {
    return done.status().message().utf8();
  }
  EXPECT_EQ(heard.front(), 0);
  EXPECT_EQ(heard.back(), 100);
  return "";
}

TEST(RoundTrip, KvtmlAndAnkiTextGiveTheSameTable) {
  // Each text holds something that one of the formats uses itself: a comma, quotes, markup
  // characters, a leading # as on Anki's header lines, a tab, a semicolon. Units 0, 1 and 12 must
  // come back as they are, without closing the gap.
  const std::vector<ExportWord> words = {{"cat", "Katze", 1},
                                         {"yes, please", "ja, bitte", 0},
                                         {"say \"hi\"", "sag <hallo> & tschüß", 12},
                                         {"#hash\ttab", "Straße; Weg", 12},
                                         {"dog", "Hund", 1}};
  // Each export goes into its own empty file system; in a shared one the second import would find
  // every pair already in the table.
  for (const std::string& file : {kvtmlOf(words, "Test & <Titel>"), ankiTextOf(words)}) {
    MemoryFiles files;
    VirtualClock clock;
    ASSERT_EQ(importInto(files, clock, file), "") << file;
    auto rows = rowsOf(files, clock);
    ASSERT_EQ(rows.size(), words.size()) << file;
    // KVTML lists the entries by lesson; the words of each unit keep their order.
    std::multiset<std::tuple<int, std::string, std::string>> got(rows.begin(), rows.end());
    std::multiset<std::tuple<int, std::string, std::string>> want;
    for (const ExportWord& w : words) {
      // A tab inside a field becomes a blank on the way in.
      std::string english = w.english == "#hash\ttab" ? "#hash tab" : w.english;
      want.emplace(static_cast<int>(w.unit), english, w.german);
    }
    EXPECT_EQ(got, want) << file;
  }
}

TEST(Commit, AppendsToAnExistingTableWithTheNextNumbers) {
  MemoryFiles files;
  VirtualClock clock;
  ASSERT_EQ(importInto(files, clock, "cat\tKatze\ndog\tHund\n"), "");
  // cat is left out as known, so only bird is added, as the third record and in unit 2 after the
  // first import's unit 1.
  ASSERT_EQ(importInto(files, clock, "cat\tKatze\nbird\tVogel\n"), "");
  auto rows = rowsOf(files, clock);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], std::make_tuple(2, std::string("bird"), std::string("Vogel")))
      << "a list without units goes to a new unit after the highest";
}

// The rows are made one at a time while the store asks for them; the bar
// moves with them, never back, and every word arrives once, numbered on.
TEST(Commit, TheProgressRisesWithTheRowsAndEveryWordArrivesOnce) {
  MemoryFiles files;
  VirtualClock clock;
  // One record goes in first, so that the new rows have to be numbered from 2 and not from 1.
  ASSERT_EQ(importInto(files, clock, "cat\tKatze\n"), "");
  std::string text;
  constexpr int kWords = 300;
  for (int k = 1; k <= kWords; ++k) {
    text += "word " + std::to_string(k) + "\tWort " + std::to_string(k) + "\n";
  }
  ReadResult r = readVocabularyFile(text, std::nullopt, {});
  ASSERT_TRUE(r.ok());
  auto ex = readExisting(files, clock);
  ASSERT_TRUE(ex);
  ImportPlan plan = planImport(r.list, *ex);
  std::vector<int> heard;
  auto done = commitImport(files, clock, r.list, plan, [&](int p) { heard.push_back(p); });
  ASSERT_TRUE(done) << done.status().message().utf8();
  // commitImport returns the size of the table afterwards, 301 here, and not the 300 words it
  // added.
  EXPECT_EQ(*done, 1u + kWords);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 0);
  EXPECT_EQ(heard.back(), 100);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  // Repeated percentages count too, since sorted order allows equal neighbours. Progress that
  // jumped from 0 to 100 would pass the checks before this one but not this.
  EXPECT_GE(std::count_if(heard.begin(), heard.end(), [](int p) { return p > 10 && p < 80; }), 40)
      << "the bar moves while the rows are made";
  auto t = openVocabulary(files, vocabularyOptions(clock, Access::kRead));
  ASSERT_TRUE(t);
  for (uint32_t recno = 1; recno <= 1 + kWords; ++recno) {
    t.value()->goTo(recno);
    EXPECT_EQ(t.value()->get("NUMMER").number(), recno);
    if (recno > 1) {
      std::string e = t.value()->get(1).text();
      // "word 1" is in record 2 behind the cat, so the word's number is one less than the
      // record's.
      EXPECT_EQ(e.substr(0, e.find_last_not_of(' ') + 1), "word " + std::to_string(recno - 1));
    }
  }
}

}  // namespace
}  // namespace vok::exchange
