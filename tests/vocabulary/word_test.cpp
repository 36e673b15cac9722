// A Word is read by the fields' names, wherever a table has them.
#include "vocabulary/word.h"

#include <gtest/gtest.h>

#include "platform/memory_files.h"
#include "vocabulary/names.h"
#include "vocabulary/structure.h"

using namespace vok;
using namespace vok::vocabulary;

namespace {

std::unique_ptr<store::Table> tableOf(MemoryFiles& files, const store::Structure& s) {
  EXPECT_TRUE(store::Table::create(files, kVocabularyTable, s));
  auto opened = store::Table::open(files, kVocabularyTable);
  EXPECT_TRUE(opened.isOk());
  return std::move(opened.value());
}

// Fields are addressed by name, so the same helper fills both structures whatever their field
// order. ASSERT_TRUE returns from this helper only; the calling test goes on after a failure here.
void add(store::Table& t, const char* english, const char* german, double unit, double number) {
  ASSERT_TRUE(t.appendBlank());
  ASSERT_TRUE(t.put(kEnglishField, Value(english)));
  ASSERT_TRUE(t.put(kGermanField, Value(german)));
  ASSERT_TRUE(t.put(kUnitField, Value(unit)));
  ASSERT_TRUE(t.put(kNumberField, Value(number)));
}

TEST(Word, ReadsTheFourFieldsByName) {
  auto other = store::Structure::make({{"VOKTARIS", store::kText, 20, 0},
                                       {"DEUTSCH", store::kText, 25, 0},
                                       {"BEMERKUNG", store::kText, 10, 0},
                                       {"NUMMER", store::kNumber, 6, 0},
                                       {"UNIT", store::kNumber, 5, 0}});
  ASSERT_TRUE(other.isOk());
  // The second structure puts NUMMER before UNIT and adds BEMERKUNG between them and the text
  // fields, so reading by a fixed position would give wrong values there.
  for (const store::Structure& s : {vocabularyStructure(), other.value()}) {
    MemoryFiles files;
    auto t = tableOf(files, s);
    add(*t, "house", "Haus", 3, 1);
    add(*t, "mouse", "Maus", 0, 2);
    const WordReader words(*t);
    const Word w = words.word(store::recordOf(*t, 1));
    // Text comes back padded with blanks to the field's full length: in the second structure
    // "house" is followed by 20 - 5 = 15 blanks.
    EXPECT_EQ(std::string(w.english), "house" + std::string(s.field(1).length - 5, ' '));
    EXPECT_EQ(std::string(w.german), "Haus" + std::string(s.field(2).length - 4, ' '));
    EXPECT_EQ(w.unit, 3);
    EXPECT_EQ(w.number, 1);
    const Word second = wordAt(*t, 2);
    EXPECT_EQ(std::string(second.german).substr(0, 4), "Maus");
    EXPECT_EQ(second.unit, 0);
    EXPECT_EQ(second.number, 2);
    // Only two records were added, so record 3 does not exist. Reading it yields zeros and blank
    // text, not an error.
    EXPECT_EQ(wordAt(*t, 3).unit, 0) << "beyond the table: blank";
    EXPECT_TRUE(std::string(wordAt(*t, 3).english).find_first_not_of(' ') == std::string::npos);
  }
}

}  // namespace
