// A pronunciation dictionary built with the table store: the engine opens it
// in its slot and takes words from it, with the endings of the rules added.
#include "speech/store_dictionary.h"

#include "speech_fixture.h"
#include "store/workspace.h"

namespace vok::speech::tests {
namespace {

// Tables are written and read through the one workspace. tables_ is made from ws_ and withTables_
// gets a pointer to tables_, so the members must stay in this order: each is set up after what it
// uses and goes before it.
class StoreDictionary : public SpeechTest {
 protected:
  // Writes a dictionary table: words in ascending order and their codes.
  void build(const std::string& path,
             std::initializer_list<std::pair<std::string, std::string>> words) {
    // Text fields are filled up with blanks, and code 32 is a blank too, so V_PACK alone cannot
    // show where its codes end. V_LEN holds that number.
    auto structure = store::Structure::make({{"V_RAW", store::kText, 15, 0},
                                             {"V_PACK", store::kText, 20, 0},
                                             {"V_LEN", store::kNumber, 3, 0}});
    // A failed ASSERT leaves only build(), not the test that called it, so the test then runs on
    // with a table that is missing or incomplete.
    ASSERT_TRUE(structure);
    ASSERT_TRUE(ws_.create(path, *structure));
    ASSERT_TRUE(ws_.open(path));
    store::Table& t = *ws_.table();
    for (const auto& [word, names] : words) {
      std::string pack = codes(names);
      ASSERT_TRUE(t.appendBlank());
      // The word is stored with a blank after it. In a field of 15 that leaves room for 14
      // letters.
      ASSERT_TRUE(t.put("V_RAW", Value(word + " ")));
      ASSERT_TRUE(t.put("V_PACK", Value(pack)));
      // Counts every code, blanks included: "W AW SH" has length 3 although its last byte looks
      // like filling.
      ASSERT_TRUE(t.put("V_LEN", Value(static_cast<double>(pack.size()))));
    }
    ASSERT_TRUE(ws_.close());
  }

  store::Workspace ws_{platform_.context().files};
  StoreDictionaryTables tables_{ws_};
  SpeechEngine withTables_{platform_.context(), &tables_};
};

// CAT and STATE have codes the rules would not give (the rules say "K AE T"), so a hit cannot be
// mistaken for a rule result. The keys are what is left once the endings are off: "boxes" is found
// as BOXE, "happily" as HAPPI, and "statements" loses both S and MENT to reach STATE.
TEST_F(StoreDictionary, AWordIsTakenFromTheTableWithItsEndingCodesAdded) {
  build("CLV.DBF", {
                       {"BOXE", "B AH K S"},
                       {"CAT", "M EH OO"},
                       {"HAPPI", "H AE P I"},
                       {"STATE", "S T EH I T"},
                       {"WASH", "W AW SH"},  // ends in code 32, a blank byte
                   });
  ws_.select(3);
  ASSERT_EQ(withTables_.V_INIT("CLV.DBF"), kInitOk);
  EXPECT_TRUE(withTables_.state().mainDictionaryOpen);
  EXPECT_EQ(ws_.name(kMainDictionarySlot), "CLV00");
  EXPECT_EQ(ws_.selected(), 3) << "set-up puts the selection back";

  auto said = [&](const char* text) { return phoneme::describe(withTables_.V_WPACK(text)); };
  EXPECT_EQ(said("cat"), "M EH OO _");
  EXPECT_EQ(said("cats"), "M EH OO S _");
  EXPECT_EQ(said("boxes"), "B AH K S EH Z _");
  EXPECT_EQ(said("happily"), "H AE P I L EE _");
  EXPECT_EQ(said("statements"), "S T EH I T M EH N T S _");
  EXPECT_EQ(said("wash"), "W AW SH _") << "the length keeps a code that is a blank";
  EXPECT_EQ(said("dog"), "D AH G _") << "a word not in the table follows the rules";
  EXPECT_EQ(ws_.selected(), 3) << "searching puts the selection back";
}

// BOOK is stored with UH where the rules give OO, so the spoken "B OO K" shows that the open
// custom table was not read. A main file that fails does not keep V_INIT from opening the second
// one.
TEST_F(StoreDictionary, AFileThatIsNoTableFailsWithItsCode) {
  std::ofstream(dir_ + "/BAD.DBF") << "not a table";
  build("CLC.DBF", {{"BOOK", "B UH K"}});
  EXPECT_EQ(withTables_.V_INIT("BAD.DBF", "CLC.DBF"), kInitMainDictionaryFailed);
  EXPECT_TRUE(withTables_.state().customDictionaryOpen);
  EXPECT_EQ(phoneme::describe(withTables_.V_WPACK("book")), "B OO K _")
      << "without the main dictionary the custom one is not searched";
}

// Both words have codes that differ from the rules, one in each table, so the last line holds only
// if both dictionaries are open again after V_CLOSE.
TEST_F(StoreDictionary, StartingAgainReopensTheDictionariesInTheirSlots) {
  build("CLV.DBF", {{"CAT", "M EH OO"}});
  build("CLC.DBF", {{"BOOK", "B UH K"}});
  ASSERT_EQ(withTables_.V_INIT("CLV.DBF", "CLC.DBF"), kInitOk);
  withTables_.V_CLOSE();
  ASSERT_EQ(withTables_.V_INIT("CLV.DBF", "CLC.DBF"), kInitOk);
  EXPECT_EQ(phoneme::describe(withTables_.V_WPACK("cat book")), "M EH OO _ B UH K _");
}

}  // namespace
}  // namespace vok::speech::tests
