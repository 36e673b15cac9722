// Navigation, indexes kept up to date, seeks, filters, flags and limits of a
// vocabulary table.
#include "store/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"
#include "store/field_reader.h"
#include "store/key_order.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

// The texts are UTF-8 as written in this source; add() turns them into code page 437 for the
// table. NUMMER is absent because add() takes it from the record number.
struct Word {
  std::string en, de;
  int unit;
};

// Gives each test its own directory with an empty open table. The order of the members matters:
// path is built from dir, and t comes last so that it is destroyed first, while the directory and
// the Files object it was opened with still exist. The helpers return void because the ASSERT
// macros leave a function with a plain return.
class Vocabulary : public ::testing::Test {
 protected:
  std::unique_ptr<Files> files = makePosixFiles();
  TempDir dir;
  std::string path = dir.file("VOKTARIS.DBF");
  std::unique_ptr<Table> t;

  void SetUp() override { reopenEmpty(); }

  // Drops the old table without closing it, so reopen() finds t null and skips its checked close.
  void reopenEmpty() {
    t.reset();
    ASSERT_TRUE(Table::create(*files, path, vocabularyStructure()));
    reopen();
  }
  // Closes the current table with a checked result before dropping it, so that a failure while
  // writing out shows up here. A test that calls this in its middle goes on with a new Table
  // object, whose records come from the file.
  void reopen(const TableOptions& options = {}) {
    if (t) {
      ASSERT_TRUE(t->close());
    }
    t.reset();
    auto r = Table::open(*files, path, options);
    ASSERT_TRUE(r.isOk()) << r.status().message();
    t = std::move(r.value());
  }
  // Appending makes the new record current, and the four puts go to it. With indexes open each put
  // can move the record again, from its blank key to the final one. NUMMER equals the record
  // number here: the third word with unit 3 gets the unit key 3*100000+3 = 300003.
  void add(const Word& w) {
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("VOKTARIS", Value(cp437::fromUtf8(w.en))));
    ASSERT_TRUE(t->put("DEUTSCH", Value(cp437::fromUtf8(w.de))));
    ASSERT_TRUE(t->put("UNIT", Value(w.unit)));
    ASSERT_TRUE(t->put("NUMMER", Value(static_cast<double>(t->recno()))));
  }
  void addAll(const std::vector<Word>& ws) {
    for (const auto& w : ws) {
      add(w);
    }
  }
  // The first entry becomes the controlling index, so a table opened with this list runs in the
  // order of unit and number.
  std::vector<IndexSpec> allThree() {
    return {{dir.file("UNIT.NTX"), kUnitKey},
            {dir.file("VOKTARIS.NTX"), kEnglishKey},
            {dir.file("DEUTSCH.NTX"), kGermanKey}};
  }
  // Cuts the blanks that pad the field to 40 characters: for "house" the last other character is
  // at 4, so 5 are kept. In a blank field the search gives npos, and npos + 1 wraps to 0, which
  // gives an empty text.
  std::string en() const {
    std::string s = cp437::toUtf8(t->get("VOKTARIS").text());
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string de() const {
    std::string s = cp437::toUtf8(t->get("DEUTSCH").text());
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The English words in the order of the table, from the top.
  std::vector<std::string> forward() {
    std::vector<std::string> out;
    // Moves the cursor and leaves it at the end position, so callers must position again before
    // they use the current record.
    for (t->goTop(); !t->eof(); t->skip()) {
      out.push_back(en());
    }
    return out;
  }
  std::vector<std::string> backward() {
    std::vector<std::string> out;
    // Both flags are needed: stepping back from the first record stays on it and sets only bof(),
    // while a table with nothing to show is at eof() straight after goBottom().
    for (t->goBottom(); !t->eof() && !t->bof(); t->skip(-1)) {
      out.push_back(en());
      // Ends the walk if bof() is not reached, so that a broken order fails in the comparison
      // instead of running on forever.
      if (out.size() > 100000) {
        break;
      }
    }
    return out;
  }
};

// The position gives the record number, so house is 1, street 3 and road 12; the expected unit
// keys below depend on it. Pairs such as Bar and Bär or Strasse and Straße stand in the file
// against their sorted order, so file order cannot pass for index order.
const std::vector<Word> kWords = {
    {"house", "Haus", 2},  {"cheese", "Käse", 1}, {"street", "Straße", 3},   {"mouse", "Maus", 2},
    {"apple", "Apfel", 1}, {"over", "über", 3},   {"door", "Tür", 2},        {"bear", "Bär", 1},
    {"bar", "Bar", 1},     {"eye", "Auge", 0},    {"strasse", "Strasse", 3}, {"road", "Straßen", 3},
};

TEST_F(Vocabulary, EachIndexOrdersTheWordsItsWay) {
  addAll(kWords);
  ASSERT_TRUE(t->createIndex(dir.file("DEUTSCH.NTX"), kGermanKey));
  std::vector<std::string> german;
  for (t->goTop(); !t->eof(); t->skip()) {
    german.push_back(de());
  }
  EXPECT_EQ(german, (std::vector<std::string>{"Apfel", "Auge", "Bar", "Bär", "Haus", "Käse", "Maus",
                                              "Strasse", "Straße", "Straßen", "Tür", "über"}));
  // The index created last takes over the order. Within a unit the record number decides: unit 1
  // gives cheese (2), apple (5), bear (8), bar (9).
  ASSERT_TRUE(t->createIndex(dir.file("UNIT.NTX"), kUnitKey));
  EXPECT_EQ(forward(),
            (std::vector<std::string>{"eye", "cheese", "apple", "bear", "bar", "house", "mouse",
                                      "door", "street", "over", "strasse", "road"}));
  ASSERT_TRUE(t->clearIndexes());
  EXPECT_EQ(forward().front(), "house") << "file order again";
}

TEST_F(Vocabulary, StepsBackwardInTheReverseOrder) {
  addAll(kWords);
  ASSERT_TRUE(t->createIndex(dir.file("VOKTARIS.NTX"), kEnglishKey));
  std::vector<std::string> f = forward(), b = backward();
  std::reverse(b.begin(), b.end());
  EXPECT_EQ(f, b);
  EXPECT_EQ(f.front(), "apple");
}

TEST_F(Vocabulary, EndPositionHasRecordCountPlusOneAndBlankFields) {
  addAll({{"a", "A", 1}, {"b", "B", 1}});
  t->goBottom();
  // skip() returns the steps made from record to record, with their sign. Moving from the last
  // record to the end position counts as 0, while coming back from there counts as -1.
  EXPECT_EQ(t->skip(1), 0);
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->recno(), 3u);
  EXPECT_EQ(t->get("VOKTARIS"), Value(std::string(40, ' ')));
  EXPECT_EQ(t->get("UNIT"), Value(0.0));
  EXPECT_FALSE(t->deleted());
  EXPECT_EQ(t->put("UNIT", Value(1)).code(), Code::kNotOpen) << "nothing to write at the end";
  EXPECT_EQ(t->skip(1), 0) << "stays at the end";
  EXPECT_EQ(t->skip(-1), -1) << "back onto the last record";
  EXPECT_FALSE(t->eof());
  EXPECT_EQ(en(), "b");
}

TEST_F(Vocabulary, SteppingBackPastTheFirstRecordStaysOnItAndSetsBeginning) {
  addAll({{"a", "A", 1}, {"b", "B", 1}, {"c", "C", 1}});
  // goTo() ignores the filter, so record 1 can still be reached and marked; goTop() then has to
  // pass over it to b.
  ASSERT_TRUE(t->setFilter("! deleted()"));
  t->goTo(1);
  ASSERT_TRUE(t->setDeleted(true));
  t->goTop();
  EXPECT_EQ(en(), "b");
  EXPECT_EQ(t->skip(-1), 0);
  EXPECT_TRUE(t->bof());
  EXPECT_FALSE(t->eof());
  EXPECT_EQ(en(), "b");
  EXPECT_EQ(t->skip(1), 1);
  EXPECT_FALSE(t->bof()) << "the next step clears the flag";
  // The cursor is on c, and only b lies before it among the visible records: one step is made, the
  // other four are not, and the result is -1 with the flag set.
  EXPECT_EQ(t->skip(-5), -1);
  EXPECT_TRUE(t->bof());
}

TEST_F(Vocabulary, EmptyOrAllHiddenTableIsAtTheEndWithBothFlags) {
  t->goTop();
  EXPECT_TRUE(t->eof());
  EXPECT_TRUE(t->bof());
  EXPECT_EQ(t->skip(1), 0);
  EXPECT_EQ(t->skip(-1), 0);
  addAll({{"a", "A", 1}});
  ASSERT_TRUE(t->setDeleted(true));
  ASSERT_TRUE(t->setFilter("! deleted()"));
  t->goTop();
  EXPECT_TRUE(t->eof());
  // One record exists, though hidden, and the end position counts it: 1 + 1 = 2.
  EXPECT_EQ(t->recno(), 2u);
  t->goBottom();
  EXPECT_TRUE(t->eof());
}

TEST_F(Vocabulary, GoToReachesFilteredRecordsAndOutOfRangeIsTheEnd) {
  addAll({{"a", "A", 1}, {"b", "B", 2}});
  ASSERT_TRUE(t->setFilter("UNIT = 2"));
  t->goTo(1);
  EXPECT_EQ(en(), "a");
  // With two records, number 9 does not stay as asked for but becomes the end position, 3.
  t->goTo(9);
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->recno(), 3u);
  EXPECT_EQ(t->filterText(), "UNIT = 2");
  t->clearFilter();
  EXPECT_EQ(t->filterText(), "");
}

struct SeekCase {
  const char* key;    // as the search screen makes it: upper case
  const char* lands;  // English word, or nullptr for the end
  bool found;
};
// Test listings show the case by what it is.
void PrintTo(const SeekCase& c, std::ostream* os) { *os << "\"" << c.key << "\""; }

// Each case runs as a test of its own with a fresh table, so a seek cannot profit from where an
// earlier one left the cursor.
class Seek : public Vocabulary, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(Seek, LandsOnTheFirstEqualOrGreaterKey) {
  addAll(kWords);
  // This record becomes number 13 and is marked below. Its key begins with BÄRE, so that case
  // would find it without the filter; with it the seek moves on to Haus and reports not found.
  add({"dead", "Bärenhöhle", 0});
  t->goTo(13);
  ASSERT_TRUE(t->setDeleted(true));
  ASSERT_TRUE(t->createIndex(dir.file("DEUTSCH.NTX"), kGermanKey));
  ASSERT_TRUE(t->setFilter("! deleted()"));
  const SeekCase& c = GetParam();
  // The key has to be in the code page of the stored fields, or the umlauts would not compare with
  // the index keys.
  std::string key = cp437::fromUtf8(c.key);
  EXPECT_EQ(t->seek(Value(key)), c.found);
  EXPECT_EQ(t->found(), c.found);
  if (c.lands == nullptr) {
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), t->recordCount() + 1);
  } else {
    ASSERT_FALSE(t->eof());
    EXPECT_EQ(en(), c.lands);
  }
}

// A key shorter than ten characters matches by its beginning, so HA finds Haus. HB sorts behind
// Haus and lands on Käse. ß compares like ss at first, so STRAß finds Strasse, which sorts before
// Straße, while BÄR and BAR still reach their own words.
INSTANTIATE_TEST_SUITE_P(
    Cases, Seek,
    ::testing::Values(SeekCase{"HAUS      ", "house", true}, SeekCase{"HAUS", "house", true},
                      SeekCase{"HA", "house", true}, SeekCase{"HB", "cheese", false},
                      SeekCase{"BÄR", "bear", true}, SeekCase{"BAR", "bar", true},
                      SeekCase{"BÄRE", "house", false}, SeekCase{"STRASSE", "strasse", true},
                      SeekCase{"STRAß", "strasse", true}, SeekCase{"ÜBER", "over", true},
                      SeekCase{"ZZZ", nullptr, false}, SeekCase{"          ", "apple", false},
                      SeekCase{"", "apple", true}, SeekCase{"A", "apple", true}));

TEST_F(Vocabulary, NumberSeekFindsTheKeyOrTheNextOne) {
  addAll(kWords);
  ASSERT_TRUE(t->createIndex(dir.file("UNIT.NTX"), kUnitKey));
  // House has unit 2 and number 1, so its key is 200001. 200000 is not in the index and lands on
  // the next greater key, the same record; 9e8 lies beyond the greatest key, 300012. A text does
  // not fit a numeric index and ends at the end position.
  EXPECT_TRUE(t->seek(Value(200001)));
  EXPECT_EQ(en(), "house");
  EXPECT_FALSE(t->seek(Value(200000)));
  EXPECT_EQ(en(), "house");
  EXPECT_FALSE(t->seek(Value(9e8)));
  EXPECT_TRUE(t->eof());
  EXPECT_FALSE(t->seek(Value("text")));
  EXPECT_TRUE(t->eof());
}

TEST_F(Vocabulary, SeekWithoutIndexLandsAtTheEnd) {
  addAll(kWords);
  // The cursor stood on the last word added, so a failed seek moves it to the end and does not
  // leave it where it was.
  EXPECT_FALSE(t->seek(Value("HAUS")));
  EXPECT_TRUE(t->eof());
  EXPECT_EQ(t->keyText(), "");
  EXPECT_TRUE(t->keyValue().isEmpty());
}

TEST_F(Vocabulary, KeyTextAndValueOfTheControllingIndex) {
  addAll(kWords);
  ASSERT_TRUE(t->openIndexes(allThree()));
  EXPECT_EQ(t->indexCount(), 3);
  EXPECT_EQ(t->keyText(), kUnitKey);
  t->goTo(1);
  EXPECT_EQ(t->keyValue(), Value(200001));
}

// Random appends, changes and deletion marks against a model: every index
// holds every record in the right order after each of them.
TEST_F(Vocabulary, IndexesFollowEveryAppendChangeAndMark) {
  ASSERT_TRUE(t->openIndexes(allThree()));
  // The fixed seed repeats the same steps in each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  const char* syll[] = {"ka", "bä", "ßo", "ü", "ma", "zu", "ri", "Ös", "ta", "ne"};
  auto word = [&] {
    std::string w;
    // One to six syllables give up to twelve characters, but the key takes only ten, so some words
    // can differ only behind their key.
    for (int i = 0, n = 1 + rng() % 6; i < n; ++i) {
      w += syll[rng() % std::size(syll)];
    }
    return w;
  };
  for (int step = 0; step < 600; ++step) {
    int what = rng() % 4;
    // The first step has to append, because the table is empty. This also keeps the modulo by
    // recordCount() below from dividing by zero.
    if (what == 0 || t->recordCount() == 0) {
      add({word(), word(), static_cast<int>(rng() % 20)});
    } else {
      t->goTo(1 + rng() % t->recordCount());
      if (what == 1) {
        ASSERT_TRUE(t->put("VOKTARIS", Value(cp437::fromUtf8(word()))));
      } else if (what == 2) {
        ASSERT_TRUE(t->put("UNIT", Value(static_cast<int>(rng() % 20))));
        ASSERT_TRUE(t->put("DEUTSCH", Value(cp437::fromUtf8(word()))));
      } else {
        // A mark changes no key, and the marked record must stay in the three indexes.
        ASSERT_TRUE(t->setDeleted(!t->deleted()));
      }
    }
  }
  ASSERT_TRUE(t->flush());
  std::vector<std::string> report;
  EXPECT_TRUE(t->check([&](TextView line) { report.emplace_back(line); }));
  // The message is evaluated only when the expectation fails, which means report has a first line
  // then.
  EXPECT_TRUE(report.empty()) << report.front();
  // The English order walked by the index equals sorting the records.
  ASSERT_TRUE(t->openIndexes({IndexSpec{dir.file("VOKTARIS.NTX"), kEnglishKey}}));
  // The three builds come from the first openIndexes() in the fresh directory. Opening one of the
  // files again must add none, which is why flush() comes before.
  EXPECT_EQ(t->stats().indexBuilds, 3u) << "the flushed index was trusted, not rebuilt";
  std::vector<std::pair<std::string, uint32_t>> model;
  for (uint32_t r = 1; r <= t->recordCount(); ++r) {
    t->goTo(r);
    // Makes the key as the index expression does: the first ten characters, then upper case.
    model.emplace_back(cp437::upper(t->get("VOKTARIS").text().substr(0, 10)), r);
  }
  // Equal keys stay in the order of their record numbers because the model was filled in that
  // order and the sort is stable. The index has to order its duplicates the same way for the walk
  // to match.
  std::stable_sort(model.begin(), model.end(),
                   [](const auto& a, const auto& b) { return compareText(a.first, b.first) < 0; });
  std::vector<uint32_t> walked, expected;
  for (t->goTop(); !t->eof(); t->skip()) {
    walked.push_back(t->recno());
  }
  for (const auto& [k, r] : model) {
    expected.push_back(r);
  }
  EXPECT_EQ(walked, expected);
}

// Enough inserts in random order to split leaves and inner pages many times,
// then every key changed once: the tree stays whole and in order.
TEST_F(Vocabulary, ManyInsertsAndChangesKeepTheTreeWhole) {
  ASSERT_TRUE(t->openIndexes({{dir.file("VOKTARIS.NTX"), kEnglishKey}}));
  std::mt19937 rng(11);
  auto word = [&] {
    std::string w;
    for (int i = 0; i < 10; ++i) {
      w.push_back(static_cast<char>('a' + rng() % 26));
    }
    return w;
  };
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(t->appendBlank());
    // Fields are numbered from 1, so this is VOKTARIS. The append has already put a blank key into
    // the index, and this put replaces it.
    ASSERT_TRUE(t->put(1, Value(word())));
  }
  // Takes the odd records 1, 3, ... 19999, so 10,000 keys move among 10,000 that stay in place.
  for (uint32_t r = 1; r <= t->recordCount(); r += 2) {
    t->goTo(r);
    ASSERT_TRUE(t->put(1, Value(word())));
  }
  std::vector<std::string> report;
  // check() can fail without a line in the report, so the message asks first whether there is one.
  EXPECT_TRUE(t->check([&](TextView l) { report.emplace_back(l); }))
      << (report.empty() ? "" : report.front());
  // The one build is that of the empty table in openIndexes(); a second would mean that the index
  // had been made anew on the way.
  EXPECT_EQ(t->stats().indexBuilds, 1u) << "never found damaged";
  std::string last;
  int n = 0;
  for (t->goTop(); !t->eof(); t->skip()) {
    std::string k = cp437::upper(t->get(1).text().substr(0, 10));
    // The words hold only the letters a to z, so a plain comparison of the bytes agrees with the
    // order of the index. Equal neighbours are allowed; the count afterwards shows whether records
    // were lost or repeated.
    EXPECT_LE(last, k);
    last = k;
    ++n;
  }
  EXPECT_EQ(n, 20000);
}

TEST_F(Vocabulary, ChangedKeyMovesTheRecordAndItStaysCurrent) {
  addAll(kWords);
  ASSERT_TRUE(t->createIndex(dir.file("VOKTARIS.NTX"), kEnglishKey));
  ASSERT_TRUE(t->seek(Value("HOUSE")));
  // The record moves from between eye and mouse to the front of the index while the cursor stays
  // on it, so the next step must start from the new key.
  ASSERT_TRUE(t->put("VOKTARIS", Value("aardvark")));
  EXPECT_EQ(en(), "aardvark");
  EXPECT_EQ(t->skip(1), 1);
  EXPECT_EQ(en(), "apple") << "steps on from the new place";
  t->goTop();
  EXPECT_EQ(en(), "aardvark");
}

// The training filter under UNIT.NTX seeks its key range: counting one unit
// looks at that unit's records, not at the whole table.
TEST_F(Vocabulary, TrainingFilterCountsOneUnitWithoutWalkingTheTable) {
  for (int u = 0; u < 50; ++u) {
    for (int i = 0; i < 40; ++i) {
      // 7 and 50 have no common factor, so (u * 7) % 50 gives each unit once, but not in file
      // order: the second group of 40 records is unit 7. Unit 0 is the first group, records 1 to
      // 40.
      add({std::string("w") + std::to_string(u) + "_" + std::to_string(i), "x", (u * 7) % 50});
    }
  }
  t->goTo(5);  // unit 0
  ASSERT_TRUE(t->setDeleted(true));
  ASSERT_TRUE(t->openIndexes({IndexSpec{dir.file("UNIT.NTX"), kUnitKey}}));
  const struct {
    int from, to;
    // The marked record is missing wherever unit 0 is included: 40 - 1 = 39 and 2000 - 1 = 1999.
    // Units 7 to 9 give 3 * 40 = 120, and there is no unit from 50 up.
    int count;
  } cases[] = {{0, 0, 39}, {7, 7, 40}, {7, 9, 120}, {49, 49, 40}, {50, 9999, 0}, {0, 9999, 1999}};
  for (const auto& c : cases) {
    ASSERT_TRUE(t->setFilter("! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde",
                             {{"nAnfang", c.from}, {"nEnde", c.to}}));
    // Taken after setFilter(), so the difference covers only the walk.
    uint64_t before = t->stats().recordReads;
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
      ++n;
      int unit = static_cast<int>(t->get("UNIT").number());
      EXPECT_TRUE(unit >= c.from && unit <= c.to);
    }
    EXPECT_EQ(n, c.count) << c.from << ".." << c.to;
    // The allowance of two leaves room for records looked at but not shown, such as the marked one
    // in unit 0. For unit 7 it means at most 42 reads in a table of 2000 records.
    EXPECT_LE(t->stats().recordReads - before, static_cast<uint64_t>(c.count) + 2)
        << "records looked at for " << c.from << ".." << c.to;
    // Backwards too, with the flags at both ends.
    int back = 0;
    for (t->goBottom(); !t->eof(); t->skip(-1)) {
      ++back;
      // At the first record skip(-1) stays there and sets bof(), so the loop body runs once more
      // for a record already counted. With 40 records back reaches 41 and is set back to 40.
      if (t->bof()) {
        --back;
        break;
      }
    }
    EXPECT_EQ(back, c.count);
  }
}

TEST_F(Vocabulary, NewEntryFilterShowsOnlyRecordsAppendedSinceOpening) {
  addAll(kWords);
  ASSERT_TRUE(t->openIndexes(allThree()));
  const double nRecord = t->recordCount();
  ASSERT_TRUE(t->setFilter("! deleted() .AND. recno() > nRecord", {{"nRecord", nRecord}}));
  t->goTop();
  EXPECT_TRUE(t->eof());
  add({"new", "neu", 5});
  add({"another", "noch eins", 0});
  // The two records have the numbers 13 and 14, above the 12 bound to nRecord. The unit index is
  // in control, so another with unit 0 comes before new with unit 5.
  EXPECT_EQ(forward(), (std::vector<std::string>{"another", "new"}));
}

TEST_F(Vocabulary, AppendBeyondTheRecordLimitIsRefusedInGerman) {
  TableOptions vocabulary;
  vocabulary.maxRecords = Table::kMaxRecords;
  reopen(vocabulary);
  // Stops one short of the limit, so that add() fills the last place with a recognisable record.
  // Its number 99999 is also the greatest that the five digits of NUMMER hold.
  for (uint32_t i = 0; i < Table::kMaxRecords - 1; ++i) {
    ASSERT_TRUE(t->appendBlank());
  }
  add({"last", "letzter", 1});
  EXPECT_EQ(t->get("NUMMER"), Value(99999));
  Status st = t->appendBlank();
  EXPECT_EQ(st.code(), Code::kFull);
  EXPECT_EQ(st.message(),
            "Die Datenbank ist voll: mehr als 99.999 Datensätze sind nicht möglich."_cp);
  EXPECT_EQ(t->recordCount(), Table::kMaxRecords);
  EXPECT_EQ(en(), "last") << "still on the last record";
}

TEST_F(Vocabulary, CopyAndAppendBackMakeAnIdenticalRecordAtTheEnd) {
  addAll(kWords);
  ASSERT_TRUE(t->openIndexes(allThree()));
  ASSERT_TRUE(t->seek(Value(300003)));  // street
  ASSERT_EQ(en(), "street");
  std::string temp = dir.file("temp.dbf");
  ASSERT_TRUE(t->copyRecordTo(temp));
  ASSERT_TRUE(t->appendFrom(temp));
  EXPECT_EQ(t->recno(), 13u);
  EXPECT_EQ(en(), "street");
  EXPECT_EQ(de(), "Straße");
  // The copy is record 13 but keeps number 3, so its unit key is 300003 like that of its source,
  // and the two lie side by side in the controlling index.
  EXPECT_EQ(t->get("NUMMER"), Value(3)) << "all fields, the key included";
  EXPECT_EQ(t->skip(-1), -1);
  EXPECT_EQ(en(), "street") << "sorts next to its source";
  std::vector<std::string> report;
  EXPECT_TRUE(t->check([&](TextView l) { report.emplace_back(l); }));
}

TEST_F(Vocabulary, AppendFromIsAllOrNothing) {
  addAll(kWords);
  // The fields differ from the vocabulary in order, width and number, so the records have to be
  // carried over by field and not as raw bytes.
  auto narrow = Structure::make({{"UNIT", kNumber, 6, 0}, {"VOKTARIS", kText, 50, 0}});
  std::string other = dir.file("OTHER.DBF");
  ASSERT_TRUE(Table::create(*files, other, narrow.value()));
  {
    auto o = Table::open(*files, other);
    ASSERT_TRUE(o->get()->appendBlank());
    ASSERT_TRUE(o->get()->put("UNIT", Value(12)));
    ASSERT_TRUE(o->get()->appendBlank());
    // The record before it, with 12, would fit. The table must still have its 12 records
    // afterwards, so that one may not remain either.
    ASSERT_TRUE(o->get()->put("UNIT", Value(123456)));  // too wide for N 4
    ASSERT_TRUE(o->get()->close());
  }
  Status st = t->appendFrom(other);
  EXPECT_EQ(st.code(), Code::kBadValue);
  EXPECT_EQ(t->recordCount(), kWords.size());
}

// The reorganisation: a sorted copy of the unmarked records, renumbered.
TEST_F(Vocabulary, SortedCopyAndRenumberingCompactTheTable) {
  for (int i = 1; i <= 10; ++i) {
    // Odd numbers get unit 1 and even ones unit 2, so the sorted order differs from the file
    // order.
    add({std::string("w") + std::to_string(i), "d", i % 2 ? 1 : 2});
  }
  for (uint32_t r : {3u, 7u}) {
    t->goTo(r);
    ASSERT_TRUE(t->setDeleted(true));
  }
  ASSERT_TRUE(t->sortedCopyTo(dir.file("NEW.DBF"), {"UNIT", "NUMMER"}));
  auto n = Table::open(*files, dir.file("NEW.DBF"));
  ASSERT_TRUE(n.isOk());
  Table& x = *n.value();
  EXPECT_EQ(x.structure(), t->structure());
  std::vector<std::string> order;
  for (x.goTop(); !x.eof(); x.skip()) {
    std::string w = x.get("VOKTARIS").text();
    order.push_back(w.substr(0, w.find(' ')));
  }
  // Records 3 and 7 are marked and left out. NUMMER sorts as a number, so w10 comes after w8 and
  // not before w2.
  EXPECT_EQ(order, (std::vector<std::string>{"w1", "w5", "w9", "w2", "w4", "w6", "w8", "w10"}));
  // Renumbering is done in the copy, where the record numbers have no gaps: w10 keeps its place at
  // the end and changes its NUMMER from 10 to 8.
  ASSERT_TRUE(
      x.forEach([](Table& r) { return r.put("NUMMER", Value(static_cast<double>(r.recno()))); }));
  EXPECT_TRUE(x.eof());
  x.goBottom();
  EXPECT_EQ(x.get("NUMMER"), Value(8));
}

TEST_F(Vocabulary, SortedCopyOfAllMarkedRecordsIsEmpty) {
  addAll({{"a", "A", 1}, {"b", "B", 1}});
  for (uint32_t r : {1u, 2u}) {
    t->goTo(r);
    ASSERT_TRUE(t->setDeleted(true));
  }
  ASSERT_TRUE(t->sortedCopyTo(dir.file("NEW.DBF"), {"UNIT", "NUMMER"}));
  auto n = Table::open(*files, dir.file("NEW.DBF"));
  ASSERT_TRUE(n.isOk());
  EXPECT_EQ(n.value()->recordCount(), 0u);
  // An unknown sort field is reported by the status, even though the table has no unmarked record
  // to sort.
  EXPECT_EQ(t->sortedCopyTo(dir.file("NEW.DBF"), {"NOSUCH"}).code(), Code::kNoSuchField);
}

TEST_F(Vocabulary, WrittenValuesAreVisibleAtOnceAndAfterReopening) {
  addAll(kWords);
  t->goTo(4);
  ASSERT_TRUE(t->put(2, Value("Mäuse"_cp)));
  EXPECT_EQ(de(), "Mäuse");
  // Field names are matched without regard to case. An unknown name gives an error from put() but
  // only an empty value from get().
  EXPECT_EQ(t->get(2), t->get("deutsch"));
  EXPECT_EQ(t->put("NOSUCH", Value(1)).code(), Code::kNoSuchField);
  EXPECT_TRUE(t->get("NOSUCH").isEmpty());
  reopen();
  t->goTo(4);
  EXPECT_EQ(de(), "Mäuse");
}

// The bytes of records first..first+n-1 as scanRecords() hands them on.
struct ScanRun {
  uint32_t first, n;
  // n records one after the other, each with its deletion mark in the first byte and the padded
  // fields behind it.
  std::string bytes;
};

// Copies each run, so the result can be kept after the scan. Returning false from the callback
// ends the scan, here once stopAfter runs have been collected; the outcome of the pass goes to st.
std::vector<ScanRun> scanAll(const Table& t, Status& st, std::size_t stopAfter = SIZE_MAX) {
  std::vector<ScanRun> runs;
  const std::size_t length = t.structure().recordLength();
  st = t.scanRecords([&](uint32_t first, uint32_t n, const char* bytes) {
    runs.push_back({first, n, std::string(bytes, n * length)});
    return runs.size() < stopAfter;
  });
  return runs;
}

// The same records as forEachBlock() hands them on, in block order: each
// block's run put in its own slot, from whichever thread decoded it.
std::vector<ScanRun> blocksOf(const Table& t, Status& st) {
  // The slots exist before the pass starts, so the threads write to different elements and need no
  // lock; growing the vector from the callback would break that. The readers are built beforehand
  // too and are only read by the threads.
  std::vector<ScanRun> runs(store::blockCount(t));
  std::vector<store::FieldReader> fields;
  for (const store::FieldDesc& f : t.structure().fields()) {
    fields.emplace_back(t.structure(), f.name);
  }
  st = store::forEachBlock(t, [&](const store::RecordBlock& b) {
    std::string bytes;
    for (uint32_t k = 0; k < b.size(); ++k) {
      // Puts the record together again from its mark and its field texts, which makes the result
      // comparable byte for byte with that of scanAll().
      bytes += b[k].deleted() ? '*' : ' ';
      for (const store::FieldReader& f : fields) {
        bytes += f.text(b[k]).bytes();
      }
    }
    runs.at(b.index()) = {b.first(), b.size(), std::move(bytes)};
  });
  return runs;
}

TEST_F(Vocabulary, ScanHandsOnEveryRecordAsRecordBytesGivesIt) {
  // Enough records for several block reads, with cached chunks between them.
  for (int i = 1; i <= 7000; ++i) {
    add({"word" + std::to_string(i), "Wort", i % 7});
  }
  reopen();
  (void)t->recordBytes(3000);  // cached, unchanged
  t->goTo(5);
  ASSERT_TRUE(t->put("VOKTARIS", Value("changed")));  // not committed yet
  add({"appended", "angehängt", 1});
  const std::size_t length = t->structure().recordLength();
  Status st;
  std::vector<ScanRun> runs = scanAll(*t, st);
  ASSERT_TRUE(st) << st.message();
  uint32_t next = 1;
  for (const ScanRun& run : runs) {
    // Each run has to start where the one before it ended, so a gap, an overlap or a wrong order
    // fails here.
    ASSERT_EQ(run.first, next);
    for (uint32_t k = 0; k < run.n; ++k) {
      ASSERT_EQ(run.bytes.substr(k * length, length),
                std::string(t->recordBytes(run.first + k), length))
          << "record " << run.first + k;
    }
    next += run.n;
  }
  // 7000 records and the appended one make 7001, so the next would be 7002.
  EXPECT_EQ(next, 7002u);
  EXPECT_GT(runs.size(), 3u);
  EXPECT_EQ(scanAll(*t, st, 1).size(), 1u) << "stops when asked to";

  // The pass in blocks on several threads gives the same bytes, in order,
  // every block once.
  std::vector<ScanRun> blocks = blocksOf(*t, st);
  ASSERT_TRUE(st) << st.message();
  // The block with index 2 has to exist, because the callback that throws further down waits for
  // it.
  ASSERT_GE(blocks.size(), 3u);
  std::string whole;
  next = 1;
  for (const ScanRun& b : blocks) {
    ASSERT_EQ(b.first, next);
    next += b.n;
    whole += b.bytes;
  }
  EXPECT_EQ(next, 7002u);
  std::string scanned;
  for (const ScanRun& run : runs) {
    scanned += run.bytes;
  }
  // Compared inside EXPECT_TRUE so that a failure does not print both texts, each 7001 records of
  // 90 bytes.
  EXPECT_TRUE(whole == scanned) << "the blocks' bytes differ from the scan's";
  // Work of the caller's own runs once on this thread meanwhile.
  int alongside = 0;
  const std::thread::id caller = std::this_thread::get_id();
  EXPECT_TRUE(store::forEachBlock(
      *t, [](const store::RecordBlock&) {},
      [&] {
        // A plain int is enough, since this callback runs on the calling thread and not beside
        // itself.
        ++alongside;
        EXPECT_EQ(std::this_thread::get_id(), caller);
      }));
  EXPECT_EQ(alongside, 1);
  EXPECT_THROW((void)store::forEachBlock(*t,
                                         [](const store::RecordBlock& b) {
                                           if (b.index() == 2) {
                                             throw std::runtime_error("no room");
                                           }
                                         }),
               std::runtime_error)
      << "what a block throws comes out of the pass";
}

TEST_F(Vocabulary, ScanOfAFileCutShortReportsTheReadAndGivesBlanks) {
  for (int i = 1; i <= 500; ++i) {
    add({"word" + std::to_string(i), "Wort", 1});
  }
  reopen();
  // Another program cuts the file while it is open here.
  const std::size_t length = t->structure().recordLength();
  // A DBF header has 32 bytes, 32 for each field and one end byte, here 161. The cut keeps 100
  // whole records of 90 bytes, 9161 bytes in all, while the open table still counts 500.
  const std::size_t header = 32 + 4 * 32 + 1;  // four fields
  writeFile(path, readFile(path).substr(0, header + 100 * length));
  Status st;
  std::vector<ScanRun> runs = scanAll(*t, st);
  EXPECT_EQ(st.code(), Code::kIoError);
  ASSERT_FALSE(runs.empty());
  // Position 0 is the deletion mark, so the text of the first field starts at 1. What lies before
  // the cut is still delivered although the scan reports an error.
  EXPECT_EQ(runs[0].bytes.substr(1, 5), "word1");
  EXPECT_EQ(runs.back().bytes.substr(runs.back().bytes.size() - length), std::string(length, ' '));
  std::vector<ScanRun> blocks = blocksOf(*t, st);
  EXPECT_EQ(st.code(), Code::kIoError);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].bytes.substr(1, 5), "word1");
  EXPECT_EQ(blocks.back().bytes.substr(blocks.back().bytes.size() - length),
            std::string(length, ' '));
}

TEST_F(Vocabulary, ReadAheadBringsTheRecordsAsTheyAreAndKeepsNoFailedRead) {
  for (int i = 1; i <= 6000; ++i) {
    add({"word" + std::to_string(i), "Wort", i % 7});
  }
  reopen();
  t->goTo(5);
  ASSERT_TRUE(t->put("VOKTARIS", Value("changed")));  // not committed yet
  int steps = 0;
  // The return value says whether there may be more to read, so the loop ends by itself.
  while (t->readAhead()) {
    ++steps;
  }
  EXPECT_GE(steps, 2) << "a step at a time";
  EXPECT_FALSE(t->readAhead()) << "nothing left";
  for (uint32_t r : {1u, 5u, 6u, 1500u, 6000u}) {
    t->goTo(r);
    // Record 5 must keep its uncommitted change: reading ahead may not put the older bytes from
    // the file over it.
    EXPECT_EQ(en(), r == 5 ? "changed" : "word" + std::to_string(r)) << "record " << r;
  }

  // Another program cuts the file: what could not be read ahead is read
  // (and its failure reported) when it is asked for, as without reading
  // ahead.
  reopen();
  const std::size_t length = t->structure().recordLength();
  const std::size_t header = 32 + 4 * 32 + 1;  // four fields
  writeFile(path, readFile(path).substr(0, header + 100 * length));
  // Has to end although the file is too short, so a failed read must give false as well.
  while (t->readAhead()) {
  }
  (void)t->recordBytes(2000);
  EXPECT_EQ(t->lastStatus().code(), Code::kIoError);
}

// Starts at the current record, so the caller positions the table first. stopAfter works as in
// scanAll().
std::vector<uint32_t> walkFromHere(Table& t, Status& st, std::size_t stopAfter = SIZE_MAX) {
  std::vector<uint32_t> recnos;
  st = t.forEachInIndexOrder([&](uint32_t r) {
    recnos.push_back(r);
    return recnos.size() < stopAfter;
  });
  return recnos;
}

TEST_F(Vocabulary, IndexWalkHandsOnTheRecordNumbersFromTheCurrentRecord) {
  addAll(kWords);
  ASSERT_TRUE(t->createIndex(dir.file("UNIT.NTX"), kUnitKey));
  std::vector<uint32_t> skipped;
  for (t->goTop(); !t->eof(); t->skip()) {
    skipped.push_back(t->recno());
  }
  Status st;
  // The loop above left the cursor at the end position, from which the walk would give nothing.
  t->goTop();
  EXPECT_EQ(walkFromHere(*t, st), skipped);
  EXPECT_TRUE(st);
  EXPECT_EQ(t->recno(), skipped.front()) << "the cursor stays";

  (void)t->seek(Value(200000.0));  // lands on the first word of unit 2
  // The index order is 10, 2, 5, 8, 9, 1, 4, 7, 3, 6, 11, 12. The seek lands on record 1 at offset
  // 5, so the range up to offset 8 holds 1, 4 and 7, the words of unit 2, and the walk is stopped
  // after three.
  std::vector<uint32_t> fromUnit2(std::find(skipped.begin(), skipped.end(), t->recno()),
                                  skipped.begin() + 8);
  EXPECT_EQ(walkFromHere(*t, st, 3), fromUnit2);

  t->goBottom();
  t->skip();
  EXPECT_TRUE(walkFromHere(*t, st).empty()) << "nothing from the end position";

  ASSERT_TRUE(t->clearIndexes());
  t->goTo(10);
  EXPECT_EQ(walkFromHere(*t, st), (std::vector<uint32_t>{10, 11, 12})) << "file order";
}

}  // namespace
