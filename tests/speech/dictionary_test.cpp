// Pronunciation dictionaries: opening them at set-up, and words taken from
// them with the rules' endings added back.
#include <fstream>
#include <map>

#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

// Dictionary tables in memory, slot by slot, with a log of the selections.
class MemoryTables : public DictionaryTables {
 public:
  // One line of a table as the engine reads it. Key and codes are padded with blanks, so len alone
  // tells how many bytes of pack are codes.
  struct Record {
    std::string raw;  // padded to the width by add()
    std::string pack;
    double len = 0;
  };
  struct Table {
    std::string alias;
    int width = 12;
    std::vector<Record> records;
  };

  int selected() override { return selected_; }
  // Logs every call, even one for the slot already selected, so a test can check the exact
  // sequence.
  void select(int slot) override {
    selected_ = slot;
    selections.push_back(slot);
  }
  // Selects the slot before it looks for the path, so the selection has moved even when opening
  // fails, and the engine has to put it back. The table is copied into the slot; aliasOverride
  // gives it a name other than the one asked for.
  bool open(int slot, const std::string& path, const std::string& alias) override {
    select(slot);
    auto it = files.find(path);
    if (it == files.end()) {
      return false;
    }
    slots[slot] = it->second;
    slots[slot].alias = aliasOverride.value_or(alias);
    return true;
  }
  std::string alias() override { return table() ? table()->alias : ""; }
  long recordCount() override { return table() ? static_cast<long>(table()->records.size()) : 0; }
  // Knows the width of the key field only, the one to which a search word has to be cut.
  std::optional<int> width(const std::string& field) override {
    if (!table() || field != kKeyField) {
      return std::nullopt;
    }
    return table()->width;
  }
  // Takes any number without a check; current() decides whether there is such a record. Each call
  // counts as one read, which is how the search test measures its steps.
  void goTo(long record) override {
    record_ = record;
    ++reads;
  }
  // Returns the key with its padding, as a table file would, so the caller has to allow for the
  // blanks.
  std::optional<std::string> text(const std::string& field) override {
    const Record* r = current();
    if (r == nullptr) {
      return std::nullopt;
    }
    if (field == kKeyField) {
      return r->raw;
    }
    if (field == kCodesField) {
      return r->pack;
    }
    return std::nullopt;
  }
  std::optional<double> number(const std::string& field) override {
    const Record* r = current();
    return r != nullptr && field == kLengthField ? std::optional<double>(r->len) : std::nullopt;
  }

  // A dictionary file: words in ascending order with their codes.
  static Table dictionary(std::initializer_list<std::pair<std::string, std::string>> words,
                          int width = 12) {
    Table t;
    t.width = width;
    for (const auto& [word, names] : words) {
      // The resize pads or cuts to the field: at width 5, ABC gets two blanks, while ELEPH fills
      // the field and loses the blank added here.
      std::string raw = word + " ";
      raw.resize(static_cast<std::size_t>(width), ' ');
      std::string pack = codes(names);
      // Must be taken before the padding: "K AE T" has length 3 in a field of 20. Cutting blanks
      // off later would not do, since the code of SH is itself a blank byte.
      auto len = static_cast<double>(pack.size());
      pack.resize(20, ' ');  // the field is wider than the codes
      t.records.push_back({raw, pack, len});
    }
    return t;
  }

  std::map<std::string, Table> files;  // what open() can open, by path
  std::optional<std::string> aliasOverride;
  std::map<int, Table> slots;
  std::vector<int> selections;
  int reads = 0;

 private:
  Table* table() {
    auto it = slots.find(selected_);
    return it == slots.end() ? nullptr : &it->second;
  }
  // Records count from 1, so record 1 is records[0]; 0 or a number past the end gives null. The
  // position is shared by all slots, so after a select() a goTo() has to follow before anything is
  // read.
  const Record* current() {
    Table* t = table();
    if (t == nullptr || record_ < 1 || record_ > static_cast<long>(t->records.size())) {
      return nullptr;
    }
    return &t->records[static_cast<std::size_t>(record_ - 1)];
  }
  int selected_ = 1;
  long record_ = 0;
};

// Each dictionary exists twice: as a small file on disk, which lets the engine see that it is
// there, and as a table in tables_.files, which is what open() hands out. A file without a table
// therefore stands for a damaged dictionary.
class Dictionaries : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    touch("main.dbf");
    touch("custom.dbf");
    tables_.files["main.dbf"] = MemoryTables::dictionary({
        {"CAT", "K AE T"},
        {"DOG", "D AW G"},
        {"HAPPI", "H AE P EE"},
        {"HOUSE", "H AW S"},
        {"ONE", "W UH N"},
        {"READ", "R EE D"},
        {"SH", "SH SH"},
        {"TWO", "T OO"},
        {"WASH", "W AW SH"},
    });
    // CAT has other codes here than in the main dictionary, so what is spoken tells which of the
    // two was used.
    tables_.files["custom.dbf"] = MemoryTables::dictionary({
        {"BOOK", "B UH K"},
        {"CAT", "M EH OO"},
    });
  }
  void touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  std::string said(const char* text) { return phoneme::describe(withTables_.V_WPACK(text)); }

  MemoryTables tables_;
  // Declared after tables_, whose address it holds, so the tables outlive the engine.
  SpeechEngine withTables_{platform_.context(), &tables_};
};

TEST_F(Dictionaries, AreOpenedInTheirSlotsAndTheSelectionIsPutBack) {
  EXPECT_EQ(withTables_.V_INIT("main.dbf", "custom.dbf"), kInitOk);
  EXPECT_TRUE(withTables_.state().mainDictionaryOpen);
  EXPECT_TRUE(withTables_.state().customDictionaryOpen);
  EXPECT_EQ(tables_.slots[250].alias, "CLV00");
  EXPECT_EQ(tables_.slots[249].alias, "CLC00");
  // Opening selected slots 250 and 249 in between; 1 is where the selection started.
  EXPECT_EQ(tables_.selected(), 1);
}

TEST_F(Dictionaries, FailuresAddUpAndMissingFilesAreSkipped) {
  touch("broken.dbf");  // exists, but is no table
  EXPECT_EQ(withTables_.V_INIT("broken.dbf"), kInitMainDictionaryFailed);
  EXPECT_EQ(withTables_.V_INIT("main.dbf", "broken.dbf"), kInitCustomDictionaryFailed);
  // Both failures in one call give the sum of their two codes.
  EXPECT_EQ(withTables_.V_INIT("broken.dbf", "broken.dbf"), 3);
  // A path with no file behind it is no failure, unlike broken.dbf, which exists but cannot be
  // opened.
  EXPECT_EQ(withTables_.V_INIT("nothing.dbf", "nothing.dbf"), kInitOk);
  EXPECT_FALSE(withTables_.state().mainDictionaryOpen);
  // open() now succeeds, but the alias is not the one the engine asked for, and that alone must
  // count as a failure.
  tables_.aliasOverride = "OTHER";
  EXPECT_EQ(withTables_.V_INIT("main.dbf"), kInitMainDictionaryFailed)
      << "a table that does not carry the name does not count";
  EXPECT_FALSE(withTables_.state().mainDictionaryOpen);
  EXPECT_EQ(withTables_.V_SPEAK("B"), true) << "the samples are loaded all the same";
}

TEST_F(Dictionaries, AFailedSampleFileReplacesTheDictionaryResult) {
  std::filesystem::remove(dir_ + "/MV.BIN");
  touch("broken.dbf");
  // The result names the sample file alone and drops the main dictionary's failure. The custom one
  // is open nevertheless, so the dictionaries are opened before the samples can fail.
  EXPECT_EQ(withTables_.V_INIT("broken.dbf", "custom.dbf"), kInitNoSampleFile);
  EXPECT_TRUE(withTables_.state().customDictionaryOpen) << "what was opened stays open";
}

TEST_F(Dictionaries, WithoutAStoreAnExistingFileCannotBeOpened) {
  SpeechEngine bare(platform_.context());
  // Both files exist from SetUp(), so without a table store both count as failed.
  EXPECT_EQ(bare.V_INIT("main.dbf", "custom.dbf"), 3);
}

TEST_F(Dictionaries, AWordIsTakenFromTheMainDictionaryWithItsEndingsAdded) {
  ASSERT_EQ(withTables_.V_INIT("main.dbf"), kInitOk);
  struct Case {
    const char* text;
    // The rules cut an ending, search the rest and add their own codes for the ending: "readable"
    // is READ with UH B L, "happily" is HAPPI with L EE. Only whole keys match, so DOG does not
    // serve "dogma".
    const char* names;
  } cases[] = {
      {"cat", "K AE T _"},
      {"cats", "K AE T S _"},  // searched without its S
      {"happily", "H AE P EE L EE _"},
      {"readable", "R EE D UH B L _"},
      {"houses", "H AW S EH Z _"},  // S before the pause: EH Z
      {"washes", "W A EE SH S _"},  // WASHE is not in it: the rules
      {"wash", "W AW SH _"},
      {"sh", "SH SH _"},  // dictionary codes are not collapsed
      {"one two", "W UH N _ T OO _"},
      {"read", "R EE D _"},
      {"dogma", "D AH G M UH _"},  // not in it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(said(c.text), c.names) << c.text;
  }
}

// A word the user taught could not override the main dictionary, which was
// searched first.
TEST_F(Dictionaries, TheCustomDictionaryIsSearchedBeforeTheMainOne) {
  ASSERT_EQ(withTables_.V_INIT("main.dbf", "custom.dbf"), kInitOk);
  EXPECT_EQ(said("cat"), "M EH OO _") << "the user's own word wins";
  EXPECT_EQ(said("books"), "B UH K S _");
  EXPECT_EQ(said("dog"), "D AW G _") << "what the user did not teach: the main one";
  // An empty main path leaves the main dictionary closed, and the search then skips the open
  // custom one as well.
  ASSERT_EQ(withTables_.V_INIT({}, "custom.dbf"), kInitOk);
  EXPECT_TRUE(withTables_.state().customDictionaryOpen);
  EXPECT_EQ(said("book"), "B OO K _") << "without the main one the custom one is not used";
}

// "T-shirt" was spoken T A EE SH U R T: the letter T was found under the
// key T, which holds the stem of "table".
TEST_F(Dictionaries, ALetterOnItsOwnIsSaidByItsName) {
  tables_.files["letters.dbf"] = MemoryTables::dictionary({{"SHIRT", "SH U R T"}, {"T", "T A EE"}});
  touch("letters.dbf");
  ASSERT_EQ(withTables_.V_INIT("letters.dbf"), kInitOk);
  EXPECT_EQ(said("t-shirt"), "T EE _ SH U R T _");
  EXPECT_EQ(said("table"), "T A EE UH B L _") << "the stem of one letter still serves";
  // With a dictionary open, single letters get their names, each followed by a pause.
  EXPECT_EQ(said("e x z c"), "EE _ EH K S _ Z EE _ S EE _");
  EXPECT_EQ(said("a"), "UH _") << "A and I are words";
  ASSERT_EQ(withTables_.V_INIT(), kInitOk);
  EXPECT_EQ(said("e t"), "EH _ T _") << "without dictionaries the rules alone";
}

TEST_F(Dictionaries, SearchingLeavesTheSelectedTableAsItWas) {
  ASSERT_EQ(withTables_.V_INIT("main.dbf", "custom.dbf"), kInitOk);
  tables_.select(7);
  // Drops the entry that the select(7) above has just made, leaving only those of the search.
  tables_.selections.clear();
  said("dog");
  // "dog" is looked for in the custom table (249) and not found, then in the main one (250). Slot
  // 7 is put back after each table, not just at the end.
  EXPECT_EQ(tables_.selections, (std::vector<int>{249, 7, 250, 7}));
}

TEST_F(Dictionaries, KeysLongerThanTheFieldAreCutToItsWidth) {
  tables_.files["narrow.dbf"] = MemoryTables::dictionary({{"ABC", "B"}, {"ELEPH", "EH L"}}, 5);
  touch("narrow.dbf");
  ASSERT_EQ(withTables_.V_INIT("narrow.dbf"), kInitOk);
  // ELEPHANT is cut to the five letters ELEPH and matches. The letters cut off are not spoken,
  // since the codes stand for the whole key.
  EXPECT_EQ(said("elephant"), "EH L _");
}

TEST_F(Dictionaries, TheSearchHalvesTheTable) {
  // 1000 words WAAA .. WJJJ in ascending order.
  MemoryTables::Table big;
  for (int i = 0; i < 1000; ++i) {
    // Turns the three digits of i into letters: 462 gives E, G, C and so WEGC. Counting upwards
    // keeps the keys ascending.
    std::string raw = {'W', char('A' + i / 100), char('A' + i / 10 % 10), char('A' + i % 10), ' '};
    raw.resize(12, ' ');
    big.records.push_back({raw, std::string(1, static_cast<char>(phoneme::kB)), 1});
  }
  tables_.files["big.dbf"] = big;
  touch("big.dbf");
  ASSERT_EQ(withTables_.V_INIT("big.dbf"), kInitOk);
  for (const char* w : {"WAAA", "WJJJ", "WEGC", "WAAB"}) {
    // Set back for each word, so the limit holds for one search and not for the sum.
    tables_.reads = 0;
    EXPECT_EQ(said(w), "B _") << w;
    // Ten halvings are enough for 1000 records, since 2 to the 10th is 1024. Reading one record
    // after another would need up to 1000.
    EXPECT_LE(tables_.reads, 10) << w;
  }
  // A search that runs off either end of the table has to stop and leave the word to the rules.
  EXPECT_EQ(said("WZZZ"), "W Z _") << "past the last key";
  EXPECT_EQ(said("A"), "UH _") << "before the first key";
}

}  // namespace
}  // namespace vok::speech::tests
