// The history a file brings, written to the review log: Anki's answers one
// for one, a KVTML Leitner box as the right answers that lead to it.
#include "exchange/history.h"

#include <gtest/gtest.h>

#include "anki_builder.h"
#include "exchange/import_plan.h"
#include "exchange/readers.h"
#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "platform/memory_files.h"

namespace vok::exchange {
namespace {

using testing::Collection;
using testing::Generation;
using testing::Note;

// Takes the bytes through the whole import: read, compare with what exists, plan, commit, and read
// the review log back from the files. It uses EXPECT because the ASSERT macros need a function
// returning void. If the log cannot be read the result is empty, so callers check the size before
// they index it.
std::vector<learning::ReviewRecord> imported(Files& files, Clock& clock, std::string_view bytes) {
  ReadResult r = readVocabularyFile(bytes, std::nullopt, {});
  EXPECT_TRUE(r.ok()) << r.error.utf8();
  auto ex = readExisting(files, clock);
  EXPECT_TRUE(ex);
  ImportPlan plan = planImport(r.list, *ex);
  auto done = commitImport(files, clock, r.list, plan);
  EXPECT_TRUE(done) << done.status().message().utf8();
  auto log = learning::readReviews(files, "", {});
  EXPECT_TRUE(log);
  return log ? *log : std::vector<learning::ReviewRecord>{};
}

TEST(History, AnkiAnswersGoToTheReviewLogOneForOne) {
  Collection c;
  // Note 1 gets the cards 10 and 11, one for each direction, and note 2 gets card 20. The answers
  // below refer to these ids.
  c.notes = {Note{.id = 1, .fields = {"cat", "Katze"}, .cards = 2},
             Note{.id = 2, .fields = {"dog", "Hund"}}};
  const int64_t t0 = 1700000000000;  // 14.11.2023
  // The offsets are in milliseconds: 600000 is ten minutes and 86400000 a day. The last answer has
  // type 4 and must be dropped, which leaves four.
  c.answers = {{.id = t0, .card = 10, .ease = 1, .time = 5000},
               {.id = t0 + 600000, .card = 10, .ease = 4},
               {.id = t0 + 3 * 86400000LL, .card = 10, .ease = 2},
               {.id = t0 + 3 * 86400000LL + 1000, .card = 11, .ease = 3},
               {.id = t0 + 4 * 86400000LL, .card = 20, .ease = 3, .type = 4}};
  // Both layouts, JSON in col and separate tables, must lead to the same log. Files and clock are
  // new in each round, so nothing is carried over from the one before.
  for (Generation g : {Generation::kLegacy1, Generation::kLatest}) {
    MemoryFiles files;
    VirtualClock clock;
    auto log = imported(files, clock, testing::packageOf(c, g));
    ASSERT_EQ(log.size(), 4u) << "the manual reschedule is no answer";
    EXPECT_EQ(log[0].english, "cat");
    EXPECT_EQ(log[0].german, "Katze");
    // Anki has four answers and the log three grades: the eases 1, 4, 2, 3 become 1, 3, 2, 3, so 4
    // falls together with 3.
    EXPECT_EQ((std::vector<int>{log[0].grade, log[1].grade, log[2].grade, log[3].grade}),
              (std::vector<int>{1, 3, 2, 3}));
    EXPECT_EQ(log[0].direction, learning::kToGerman) << "card 1 shows the English front";
    EXPECT_EQ(log[3].direction, learning::kToEnglish);
    EXPECT_EQ(log[0].answerMs, 5000);
    // The value -1 stands for no earlier answer to this pair in this direction.
    EXPECT_EQ(log[0].elapsedDays, -1);
    EXPECT_TRUE(log[0].firstOfDay);
    EXPECT_FALSE(log[1].firstOfDay) << "ten minutes later, the same day";
    EXPECT_TRUE(log[2].firstOfDay);
    // The time counts from the previous answer, ten minutes after t0, and not from the first: 3 -
    // 600 / 86400 is about 2.993 days.
    EXPECT_NEAR(log[2].elapsedDays, 3 - 600.0 / 86400, 1e-3);
    EXPECT_EQ(log[3].elapsedDays, -1) << "the first answer in the other direction";
  }
}

// The states are what the log leads to; the states of the pairs that were
// there before stay as they were.
TEST(History, TheMemoryStatesAreTheReplayOfTheImportedLog) {
  MemoryFiles files;
  VirtualClock clock;
  {
    // The block closes the states before the import opens them again. The bird pair is in the
    // states but not in the log, so a replay of the log alone would lose it.
    auto states = learning::MemoryStates::open(files, {});
    ASSERT_TRUE(states);
    ASSERT_TRUE(states->record("bird", "Vogel", learning::kToGerman, fsrs::kRight,
                               learning::Moment{20000, 3600}));
    ASSERT_TRUE(states->close());
  }
  Collection c;
  c.notes = {Note{.id = 1, .fields = {"cat", "Katze"}, .cards = 2},
             Note{.id = 2, .fields = {"dog", "Hund"}}};
  const int64_t t0 = 1700000000000;
  // The answers are listed card by card, with times of 0, 2, 5, 1 and 3 days. Their id is the time
  // and the primary key, so the database keeps them in order of time.
  c.answers = {{.id = t0, .card = 10, .ease = 3},
               {.id = t0 + 2 * 86400000LL, .card = 10, .ease = 1},
               {.id = t0 + 5 * 86400000LL, .card = 10, .ease = 3},
               {.id = t0 + 86400000LL, .card = 11, .ease = 4},
               {.id = t0 + 3 * 86400000LL, .card = 20, .ease = 2}};
  auto log = imported(files, clock, testing::packageOf(c, Generation::kLatest));
  ASSERT_EQ(log.size(), 5u);
  // Replaying the log that was read back gives the reference for the stored states, one for each
  // pair and direction.
  const auto want = learning::replay(log);
  ASSERT_EQ(want.size(), 3u) << "cat both ways, dog one way";
  auto states = learning::MemoryStates::open(files, {});
  ASSERT_TRUE(states);
  // These are the three imported states and the bird from before.
  EXPECT_EQ(states->size(), 4u);
  for (const auto& w : want) {
    const learning::WordState* got =
        states->find(w.english, w.german, static_cast<learning::Direction>(w.direction));
    ASSERT_NE(got, nullptr) << w.english;
    EXPECT_EQ(*got, w.state) << w.english << " " << w.direction;
  }
  const learning::WordState* cat = states->find("cat", "Katze", learning::kToGerman);
  ASSERT_NE(cat, nullptr);
  // Card 10 was answered three times, and the ease of 1 on day 2 is its one lapse.
  EXPECT_EQ(cat->reviews, 3);
  EXPECT_EQ(cat->lapses, 1);
  EXPECT_NE(states->find("bird", "Vogel", learning::kToGerman), nullptr) << "kept";
}

TEST(History, GoesToTheLearningDirectoryGiven) {
  MemoryFiles files;
  VirtualClock clock;
  Collection c;
  c.notes = {Note{.id = 1, .fields = {"cat", "Katze"}}};
  c.answers = {{.id = 1700000000000, .card = 10, .ease = 3}};
  // This generation brings in the member name collection.anki21, which the other tests here do not
  // use.
  ReadResult r = readVocabularyFile(testing::packageOf(c, Generation::kLegacy2), std::nullopt, {});
  ASSERT_TRUE(r.ok());
  ImportPlan plan = planImport(r.list, *readExisting(files, clock));
  ASSERT_TRUE(commitImport(files, clock, r.list, plan, {}, "/home/anna/learn"));
  // With a directory given, neither file may appear under its bare name.
  EXPECT_FALSE(files.exists("LERNLOG.DBF"));
  EXPECT_FALSE(files.exists("LERNSTAN.DBF"));
  auto log = learning::readReviews(files, "/home/anna/learn", {});
  ASSERT_TRUE(log);
  EXPECT_EQ(log->size(), 1u);
  auto states = learning::MemoryStates::open(files, {}, "/home/anna/learn");
  ASSERT_TRUE(states);
  EXPECT_NE(states->find("cat", "Katze", learning::kToGerman), nullptr);
}

TEST(History, AKvtmlBoxBecomesTheRightAnswersThatLeadToIt) {
  MemoryFiles files;
  VirtualClock clock;
  // The grade sits on the translation with id 1, which is German, so the answers count for the
  // direction to German. Their number comes from currentgrade 3 and not from count 4.
  auto log = imported(files, clock, R"(<kvtml version="2.0"><identifiers>
<identifier id="0"><locale>en</locale></identifier><identifier id="1"><locale>de</locale></identifier>
</identifiers><entries><entry id="0"><translation id="0"><text>cat</text></translation>
<translation id="1"><text>Katze</text><grade><currentgrade>3</currentgrade><count>4</count>
<date>2020-05-10T10:00:00</date></grade></translation></entry>
<entry id="1"><translation id="0"><text>dog</text></translation>
<translation id="1"><text>Hund</text><grade><currentgrade>0</currentgrade></grade></translation>
</entry></entries></kvtml>)");
  ASSERT_EQ(log.size(), 3u) << "box 3: three right answers; box 0: none";
  for (const auto& r : log) {
    EXPECT_EQ(r.english, "cat");
    EXPECT_EQ(r.grade, 3);
    EXPECT_EQ(r.direction, learning::kToGerman);
  }
  // The gaps grow from one day to two, with a tolerance of 0.05 days, or 72 minutes.
  EXPECT_NEAR(log[1].elapsedDays, 1, 0.05);
  EXPECT_NEAR(log[2].elapsedDays, 2, 0.05);
  // The last answer falls on the date in the file and the earlier ones are counted back from it,
  // which puts the first on about 7 May.
  EXPECT_EQ(learning::dateOfDay(log[2].when.day), (Date{2020, 5, 10}));
}

}  // namespace
}  // namespace vok::exchange
