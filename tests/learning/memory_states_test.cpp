/*
 * Checks the side table that keeps one memory state per pair and direction, from its creation
 * through recording, lookup and dropping to damaged files. The tests work on files in memory that
 * outlive the objects opened on them, so a second open reads what the first one stored. Some tests
 * write the table's raw bytes themselves to bring in number forms, duplicates and deleted records
 * that recording would not produce. Lookup goes by the texts of both sides without trailing
 * blanks.
 */
#include "learning/memory_states.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_files.h"
#include "store/table.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

class MemoryStatesTest : public ::testing::Test {
 protected:
  MemoryStates open() {
    auto states = MemoryStates::open(files_, {});
    EXPECT_TRUE(states.isOk()) << states.status().message().bytes();
    return std::move(*states);
  }
  // Shared by every open within a test, and new for each test.
  MemoryFiles files_;
};

TEST(KeyText, TrailingBlanksGoWhateverTheLengthAndTheLastCharacter) {
  // Every width up to 41 and every place of the last character that is
  // not a blank, with blanks before it and a character of the upper half.
  for (std::size_t width = 0; width <= 41; ++width) {
    // A field of blanks only gives an empty key, as does one of width 0.
    EXPECT_EQ(keyText(std::string(width, ' ')), "") << width;
    for (std::size_t last = 0; last < width; ++last) {
      std::string field(width, ' ');
      field[0] = 'a';
      // Where char is signed, '\xE1' is negative and so less than a blank; a comparison by order
      // instead of equality would cut it off. With last at 0 this line overwrites the 'a', and the
      // length is still 1.
      field[last] = last % 2 == 0 ? 'z' : '\xE1';  // ß
      EXPECT_EQ(keyText(field).size(), last + 1) << "width " << width << ", last " << last;
    }
  }
  EXPECT_EQ(keyText("a b  "), "a b");
}

TEST_F(MemoryStatesTest, FirstUseCreatesTheSideTableEmpty) {
  MemoryStates states = open();
  // Opening alone creates the file, before any answer is recorded.
  EXPECT_TRUE(files_.exists(kMemoryTable));
  EXPECT_EQ(states.size(), 0u);
  EXPECT_EQ(states.find("house", "Haus", kToEnglish), nullptr);
}

TEST_F(MemoryStatesTest, RecordedStateIsCommittedAndReadBackByText) {
  {
    MemoryStates states = open();
    ASSERT_TRUE(states.record("house", "Haus", kToEnglish, fsrs::kRight, {kToday, 3600}));
    // Stored with trailing blanks and found below without them; "house" is tried the other way
    // round.
    ASSERT_TRUE(states.record("tree   ", "Baum", kToEnglish, fsrs::kWrong, {kToday, 3700}));
    // No close: every answer is on disk already.
  }
  MemoryStates states = open();
  EXPECT_EQ(states.size(), 2u);
  const WordState* house = states.find("house    ", "Haus", kToEnglish);
  ASSERT_NE(house, nullptr);
  EXPECT_NEAR(house->memory.stability, 3.173, 1e-4);
  EXPECT_NEAR(house->memory.difficulty, 5.2824, 1e-4);
  // A first right answer gives a stability of 3.173 days and so an interval of 3 whole days.
  EXPECT_EQ(house->due, kToday + 3);
  EXPECT_EQ(house->last.day, kToday);
  EXPECT_EQ(house->last.second, 3600);
  EXPECT_EQ(house->reviews, 1);
  EXPECT_EQ(house->lapses, 0);
  const WordState* tree = states.find("tree", "Baum", kToEnglish);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->due, kToday + 1);
  // The key is the text of both sides: another German side is another pair.
  EXPECT_EQ(states.find("house", "Gebäude", kToEnglish), nullptr);
}

TEST_F(MemoryStatesTest, SecondReviewCountsAndALapseIsCounted) {
  MemoryStates states = open();
  ASSERT_TRUE(states.record("house", "Haus", kToEnglish, fsrs::kRight, {kToday, 0}));
  // Three whole days later, whatever the hour: the model counts days.
  ASSERT_TRUE(states.record("house", "Haus", kToEnglish, fsrs::kWrong, {kToday + 3, 14947}));
  const WordState* w = states.find("house", "Haus", kToEnglish);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->reviews, 2);
  // A wrong answer on a later day counts both as a review and as a lapse.
  EXPECT_EQ(w->lapses, 1);
  EXPECT_NEAR(w->memory.stability, 1.05556, 1e-4);  // the reference's value
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(MemoryStatesTest, DroppedPairsVanishAndTheirRecordsAreReused) {
  {
    MemoryStates states = open();
    ASSERT_TRUE(states.record("house", "Haus", kToEnglish, fsrs::kRight, {kToday, 0}));
    ASSERT_TRUE(states.record("tree", "Baum", kToEnglish, fsrs::kRight, {kToday, 0}));
    ASSERT_TRUE(states.close());
  }
  // Dropping works on the file, so the writer above is closed first and the table opened anew
  // afterwards.
  ASSERT_TRUE(dropMemoryStatesOf(files_, {}, {{"house", "Haus"}}));
  MemoryStates states = open();
  EXPECT_EQ(states.find("house", "Haus", kToEnglish), nullptr);
  EXPECT_NE(states.find("tree", "Baum", kToEnglish), nullptr);
  ASSERT_TRUE(states.record("cat", "Katze", kToEnglish, fsrs::kRight, {kToday, 0}));
  ASSERT_TRUE(states.close());
  auto table = store::Table::open(files_, kMemoryTable, {});
  ASSERT_TRUE(table.isOk());
  // Two records were written and one dropped. The new pair took the free place, so the count stays
  // at 2 instead of growing to 3.
  EXPECT_EQ((*table)->recordCount(), 2u);  // the dropped record's place was taken
}

TEST_F(MemoryStatesTest, ASideTableWrittenElsewhereIsReadAsItStands) {
  // Numbers in other forms than ours, a pair stored twice (the later record
  // counts), a record without a state; found by fields as wide as the
  // vocabulary's as well as by trimmed texts.
  const store::Structure st = memoryStructure();
  struct Row {
    const char* en;
    const char* de;
    const char* stability;
    const char* reviews;
  };
  // The second "house" must win with 12.25 and 4 reviews. The stability of -1 marks a record
  // without a state, and "15." and " 2." must be read as 15 and 2.
  const std::vector<Row> rows = {{"house", "Haus", "    2.5", "  3"},
                                 {"tree", "Baum", "3.17300", "1"},
                                 {"house", "Haus", "  12.25", "4"},
                                 {"cat", "Katze", "   -1", "2"},
                                 {"dog", "Hund", "15.", " 2."}};
  const auto length = static_cast<std::size_t>(st.recordLength());
  // Blanks make every record live, since a record's first byte is its deletion mark, and leave
  // fields that are not filled empty.
  std::vector<char> records(rows.size() * length, ' ');
  // Writes a field at the record's start plus the field's offset, padded with blanks to its full
  // width so that the next field is not touched.
  auto put = [&](std::size_t row, const char* field, std::string_view bytes) {
    const int pos = st.find(field);
    const auto width = static_cast<std::size_t>(st.field(pos).length);
    std::string b(bytes);
    b.resize(width, ' ');
    std::copy(b.begin(), b.end(),
              records.begin() + static_cast<long>(row * length) + st.offset(pos));
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    put(i, "VOKTARIS", rows[i].en);
    put(i, "DEUTSCH", rows[i].de);
    put(i, "RICHTUNG", "1");
    put(i, "STABIL", rows[i].stability);
    put(i, "SCHWIER", "5");
    put(i, "FAELLIG", "20261225");
    put(i, "WIEDERH", rows[i].reviews);
  }
  ASSERT_TRUE(store::Table::write(files_, kMemoryTable, st, {}, records,
                                  static_cast<uint32_t>(rows.size())));
  MemoryStates states = open();
  EXPECT_EQ(states.find("cat", "Katze", kToEnglish), nullptr) << "no state";
  const WordState* house = states.find("house", "Haus", kToEnglish);
  ASSERT_NE(house, nullptr);
  EXPECT_DOUBLE_EQ(house->memory.stability, 12.25);
  EXPECT_EQ(house->reviews, 4);
  // The date 20261225 written above is three days after kToday.
  EXPECT_EQ(house->due, kToday + 3);
  const WordState* dog = states.find("dog", "Hund", kToEnglish);
  ASSERT_NE(dog, nullptr);
  EXPECT_DOUBLE_EQ(dog->memory.stability, 15);
  EXPECT_EQ(dog->reviews, 2);
  const std::string tree(40, ' ');
  PairTexts pairs;
  // The 40 blanks are cut to 36, so each text fills a field of 40 characters, as a vocabulary
  // record would deliver it.
  pairs.add(std::string("tree") + tree.substr(4), std::string("Baum") + tree.substr(4));
  pairs.add("tree", "Baum");
  // A text that is only the beginning of a stored one must not match.
  pairs.add("tree", "Bau");
  std::vector<const WordState*> found = states.findAll(pairs, kToEnglish);
  ASSERT_NE(found[0], nullptr);
  EXPECT_DOUBLE_EQ(found[0]->memory.stability, 3.173);
  // The results stand in the order of the pairs, and both spellings lead to the same state object.
  EXPECT_EQ(found[1], found[0]);
  EXPECT_EQ(found[2], nullptr);
  ASSERT_TRUE(states.close());
  // One drop must remove both records of the pair; if the earlier one stayed, its 2.5 would come
  // back as the state.
  ASSERT_TRUE(dropMemoryStatesOf(files_, {}, {{"house", "Haus"}}));
  MemoryStates after = open();
  EXPECT_EQ(after.find("house", "Haus", kToEnglish), nullptr)
      << "both records of the pair are gone";
  EXPECT_NE(after.find("tree", "Baum", kToEnglish), nullptr);
}

TEST_F(MemoryStatesTest, ALargeSideTableIsReadAsOnePassInFileOrderWouldReadIt) {
  // Several thousand records, so that the read goes in blocks on several
  // threads: both directions, deleted records, and pairs stored twice
  // across blocks (the later record counts).
  constexpr int kRecords = 9000;
  constexpr int kTwice = 4000;  // record i + kTwice repeats the pair of record i
  const store::Structure st = memoryStructure();
  const auto length = static_cast<std::size_t>(st.recordLength());
  std::vector<char> records(kRecords * length, ' ');
  auto put = [&](int row, const char* field, const std::string& bytes) {
    const int pos = st.find(field);
    std::string b = bytes;
    b.resize(static_cast<std::size_t>(st.field(pos).length), ' ');
    std::copy(b.begin(), b.end(),
              records.begin() + static_cast<long>(row * length) + st.offset(pos));
  };
  // Records 4000 to 7999 repeat the pairs 0 to 3999, so record 4005 belongs to pair 5. The others
  // have pairs of their own, and pairs 4000 to 7999 do not exist.
  auto pairOf = [](int i) { return i >= kTwice && i < 2 * kTwice ? i - kTwice : i; };
  auto deleted = [](int i) { return i % 7 == 3; };
  for (int i = 0; i < kRecords; ++i) {
    const int p = pairOf(i);
    put(i, "VOKTARIS", "w" + std::to_string(p));
    put(i, "DEUTSCH", "W" + std::to_string(p));
    // The direction depends on the pair and not on the record, so both records of a repeated pair
    // share it.
    put(i, "RICHTUNG", p % 2 == 0 ? "1" : "2");
    // The stability names its record: record 0 holds 1.5 and record 4005 holds 4006.5. The checks
    // can tell from it which record was used.
    put(i, "STABIL", std::to_string(i + 1) + ".5");
    put(i, "SCHWIER", "5");
    put(i, "FAELLIG", "20261225");
    if (deleted(i)) {
      // An asterisk in the first byte marks the record as deleted.
      records[static_cast<std::size_t>(i) * length] = '*';
    }
  }
  ASSERT_TRUE(store::Table::write(files_, kMemoryTable, st, {}, records, kRecords));
  // What a pass in file order gives: the last live record of each pair.
  std::map<int, int> last;
  for (int i = 0; i < kRecords; ++i) {
    if (!deleted(i)) {
      // A later live record overwrites the earlier one. Pair 5 ends at record 4005, but pair 7
      // stays at record 7, because 4007 leaves 3 when divided by 7 and is deleted.
      last[pairOf(i)] = i;
    }
  }
  // The same file is read once for both directions and once for kToEnglish alone.
  for (std::optional<Direction> only : {std::optional<Direction>(), std::optional(kToEnglish)}) {
    auto opened = MemoryStates::open(files_, {}, "", only);
    ASSERT_TRUE(opened.isOk());
    MemoryStates& states = *opened;
    std::size_t wanted = 0;
    PairTexts pairs;
    std::vector<const WordState*> expected;
    for (int round = 0; round < 3; ++round) {  // enough pairs for several threads
      for (int p = 0; p < kRecords; ++p) {
        pairs.add("w" + std::to_string(p), "W" + std::to_string(p));
        const Direction d = p % 2 == 0 ? kToEnglish : kToGerman;
        const WordState* w = states.find("w" + std::to_string(p), "W" + std::to_string(p), d);
        auto it = last.find(p);
        // Covers pairs that do not exist, pairs whose records are deleted and, in the second pass,
        // the direction left out by the open.
        if (it == last.end() || (only && d != *only)) {
          EXPECT_EQ(w, nullptr) << "pair " << p;
          expected.push_back(nullptr);
          continue;
        }
        // Counts a pair in the first round only, since size() must not depend on how often a pair
        // is asked for.
        wanted += round == 0 ? 1 : 0;
        ASSERT_NE(w, nullptr) << "pair " << p;
        EXPECT_DOUBLE_EQ(w->memory.stability, it->second + 1.5) << "pair " << p;
        // findAll below asks for kToEnglish, so a German state is expected as null there although
        // find returns it.
        expected.push_back(d == kToEnglish ? w : nullptr);
      }
    }
    EXPECT_EQ(states.size(), wanted);
    // Compares pointers, so findAll must return the very objects find returned, in the order of
    // the pairs.
    EXPECT_EQ(states.findAll(pairs, kToEnglish), expected);
    // A new pair goes to the lowest deleted record and is found at once.
    ASSERT_TRUE(states.record("new", "neu", kToEnglish, fsrs::kRight, {kToday, 36000}));
    EXPECT_NE(states.find("new", "neu", kToEnglish), nullptr);
    ASSERT_TRUE(states.close());
    auto table = store::Table::open(files_, kMemoryTable);
    ASSERT_TRUE(table.isOk());
    (*table)->goTo(4);
    // Records count from 1 here, so record 4 is index 3, the lowest one deleted above.
    EXPECT_EQ((*table)->get("VOKTARIS").text().substr(0, 3), "new");
    // Deleted again so that the second pass finds the same file as the first.
    ASSERT_TRUE((*table)->setDeleted(true));
    ASSERT_TRUE((*table)->close());
  }
}

TEST_F(MemoryStatesTest, WorkAlongsideTheReadIsDoneOnceWhateverTheOpenFinds) {
  int done = 0;
  auto alongside = [&] { ++done; };
  ASSERT_TRUE(MemoryStates::open(files_, {}, "", kToEnglish, alongside).isOk());  // created
  EXPECT_EQ(done, 1);
  ASSERT_TRUE(MemoryStates::open(files_, {}, "", kToEnglish, alongside).isOk());  // read
  EXPECT_EQ(done, 2);
  files_.bytes(kMemoryTable) = "no table";
  // The open fails on the damaged file, yet the work alongside must have run by then.
  EXPECT_FALSE(MemoryStates::open(files_, {}, "", kToEnglish, alongside).isOk());
  EXPECT_EQ(done, 3) << "done also when there is nothing to read";
}

TEST_F(MemoryStatesTest, DroppingWithoutASideTableIsNoFailure) {
  EXPECT_TRUE(dropMemoryStatesOf(files_, {}, {{"house", "Haus"}}));
  // Dropping must not create the table either.
  EXPECT_FALSE(files_.exists(kMemoryTable));
}

TEST_F(MemoryStatesTest, AFileThatIsNoSideTableIsReportedNotUsed) {
  {
    auto bad = files_.create(kMemoryTable);
    ASSERT_NE(bad, nullptr);
    // The text is 16 bytes long, and writeAt returns the number of bytes written.
    ASSERT_EQ(bad->writeAt(0, "this is no table", 16), 16);
  }
  auto states = MemoryStates::open(files_, {});
  EXPECT_FALSE(states.isOk());
  // Writing an empty list of states replaces the unreadable file with a valid empty table, which
  // the next open accepts.
  ASSERT_TRUE(MemoryStates::write(files_, {}, "", {}));
  auto fresh = MemoryStates::open(files_, {});
  ASSERT_TRUE(fresh.isOk());
  EXPECT_EQ(fresh->size(), 0u);
}

}  // namespace
}  // namespace vok::learning
