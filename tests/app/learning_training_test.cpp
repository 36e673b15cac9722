// Training with memory states: every answer stored in LERNSTAN.DBF, the
// question order 4 (due words first), and a side table that is damaged.
#include <gtest/gtest.h>

#include <fstream>

#include "app/memory_state.h"
#include "app/training.h"
#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "platform/keys.h"
#include "vocabulary_fixture.h"

using namespace vok;
using namespace vok::test;

namespace {

// Unit 1 holds two words and unit 2 three. Their sequence matters: order 3 asks them as they stand
// here, and order 4 does the same with new words. Straße and Bär take non-ASCII letters through
// the tables.
const std::vector<Word> kWords = {
    {1, "tree", "Baum"},     {1, "dog", "Hund"}, {2, "house", "Haus"},
    {2, "street", "Straße"}, {2, "bear", "Bär"},
};

// Each test queues its answers and window-closing keys first and then calls SELEKTION or
// LERNSTAND, which works through the queue. What was shown is caught by callbacks in that queue;
// what was stored is read back from the files afterwards.
class LearningTraining : public VocabularyScreen {
 protected:
  void SetUp() override {
    VocabularyScreen::SetUp();
    // A fixed date makes due dates exact: a first right answer on this day falls due on the 25th,
    // a first wrong one on the 23rd.
    p.clock().setToday(2026, 12, 22);
  }
  // Queues one whole question: a callback that notes the word shown, the typed answer with Return,
  // and a blank to move on from the verdict. Nothing happens until the training runs, so the calls
  // must stand in the order in which the questions will come.
  void answer(const std::string& utf8) {
    p.keys().at([this] {
      // The word is noted just when the answer prompt is on the screen. If the run has already
      // ended or shows a message, asked stays as it is, and a test can tell from its length how
      // many questions really came.
      if (text(11).find("Übersetzung ein:") != std::string::npos) {
        asked.push_back(text(9, 20, 59));
      }
    });
    p.keys().typeText(cp437::fromUtf8(utf8));
    p.keys().type(key::kReturn);
    p.keys().type(' ');
  }
  // The state of a pair as stored, after the run.
  std::optional<learning::WordState> stateOf(const std::string& english,
                                             const std::string& german) {
    // Opened anew from disk, so this sees what the run stored and not what it held in memory. It
    // looks up the German to English direction alone.
    auto states = learning::MemoryStates::open(ctx().files, {});
    EXPECT_TRUE(states.isOk());
    const learning::WordState* w =
        states->find(cp437::fromUtf8(english), cp437::fromUtf8(german), learning::kToEnglish);
    // The state is copied out because the pointer leads into states, which ends with this
    // function.
    return w ? std::optional(*w) : std::nullopt;
  }
  std::vector<std::string> asked;
};

TEST_F(LearningTraining, EveryAnswerStoresTheWordsStateAndAnAnswerLeftWithEscDoesNot) {
  makeVocabulary(kWords);
  for (int order : {1, 2, 3}) {
    s.settings.NMODUS = order;
    // Without this, the words answered under the previous order would already have a state, and
    // the check that the unanswered word has none could fail.
    std::filesystem::remove(vocab() / learning::kMemoryTable);
    asked.clear();
    answer("wrong");
    // No answer() for the second question, so asked keeps one entry, and the Esc leaves the
    // question without a grade.
    p.keys().type(key::kEsc);  // leaves the second question's answer
    p.keys().type(' ');        // closes the result window
    SELEKTION(ctx(), s, 1, 1);
    ASSERT_EQ(asked.size(), 1u) << order;
    // Which of the two words comes first is read from the screen, so the test holds for an order
    // that does not follow the table.
    std::string firstGerman = asked[0];
    std::string otherGerman = firstGerman == "Baum" ? "Hund" : "Baum";
    auto first = stateOf(firstGerman == "Baum" ? "tree" : "dog", firstGerman);
    ASSERT_TRUE(first) << order;
    EXPECT_EQ(first->reviews, 1);
    // The starting stability after a wrong first answer. It is less than half a day, yet the word
    // is due one day later, not the same day.
    EXPECT_NEAR(first->memory.stability, 0.40255, 1e-4);
    EXPECT_EQ(first->due, learning::dayNumber({2026, 12, 23}));
    EXPECT_FALSE(stateOf(otherGerman == "Baum" ? "tree" : "dog", otherGerman)) << order;
  }
}

TEST_F(LearningTraining, EveryAnswerIsLoggedWithItsDirectionGradeTimeAndFirstOfDay) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;  // in order: tree, dog
  answer("tree");
  answer("cat");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  // A new run in order 3 starts at the top again, so tree comes a second time on the same day.
  answer("tree");            // the same word again that day
  p.keys().type(key::kEsc);  // left with Esc: not logged
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  auto log = learning::readReviews(ctx().files, "", {});
  ASSERT_TRUE(log.isOk()) << log.status().message().bytes();
  ASSERT_EQ(log->size(), 3u);
  const long today = learning::dayNumber({2026, 12, 22});
  struct Want {
    const char* english;
    const char* german;
    int grade;
    double elapsed;
    bool first;
  };
  // An elapsed time of -1 marks a pair with no earlier review; the repetition of tree has 0
  // because it falls on the same day. Grade 3 stands for right and 1 for wrong. The question left
  // with Esc would have been a fourth record.
  const Want want[] = {
      {"tree", "Baum", 3, -1, true}, {"dog", "Hund", 1, -1, true}, {"tree", "Baum", 3, 0, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    const learning::ReviewRecord& r = (*log)[i];
    EXPECT_EQ(r.english, want[i].english) << i;
    EXPECT_EQ(r.german, want[i].german) << i;
    EXPECT_EQ(r.direction, learning::kToEnglish) << i;
    EXPECT_EQ(r.grade, want[i].grade) << i;
    EXPECT_DOUBLE_EQ(r.elapsedDays, want[i].elapsed) << i;
    EXPECT_EQ(r.firstOfDay, want[i].first) << i;
    EXPECT_EQ(r.when.day, today) << i;
    // The test clock stands at noon, so the second of the day is exact. The answer time is only
    // checked not to be negative.
    EXPECT_EQ(r.when.second, 12 * 3600) << i;
    EXPECT_GE(r.answerMs, 0) << i;
    EXPECT_EQ(r.mistake, "") << i;
  }
}

TEST_F(LearningTraining, DrillingAWordInOrderTwoIsOneReviewOfTheDay) {
  // Eleven right answers within minutes once put "lion" 97 days away.
  makeVocabulary({{3, "lion", "Löwe"}});
  // Order 2 goes on asking the single word of the unit until Esc, which gives eleven questions in
  // one run.
  s.settings.NMODUS = 2;
  for (int i = 0; i < 11; ++i) {
    answer("lion");
  }
  p.keys().type(key::kEsc);
  p.keys().type(' ');
  SELEKTION(ctx(), s, 3, 3);
  ASSERT_EQ(asked.size(), 11u);
  auto lion = stateOf("lion", "Löwe");
  ASSERT_TRUE(lion);
  // Eleven answers, one review: the state moves once a day, with a stability of 3.173 days and so
  // an interval of three days, from the 22nd to the 25th. The log below still holds all eleven,
  // with the first alone marked as first of the day.
  EXPECT_EQ(lion->reviews, 1);
  EXPECT_NEAR(lion->memory.stability, 3.173, 1e-9);
  EXPECT_EQ(lion->due, learning::dayNumber({2026, 12, 25}));
  auto log = learning::readReviews(ctx().files, "", {});
  ASSERT_TRUE(log.isOk());
  ASSERT_EQ(log->size(), 11u);
  EXPECT_TRUE((*log)[0].firstOfDay);
  for (std::size_t i = 1; i < log->size(); ++i) {
    EXPECT_FALSE((*log)[i].firstOfDay) << i;
    EXPECT_EQ((*log)[i].grade, 3) << i;
  }
  // A wrong one at the end makes the day's review a lapse.
  asked.clear();
  answer("tiger");
  p.keys().type(key::kEsc);
  p.keys().type(' ');
  SELEKTION(ctx(), s, 3, 3);
  lion = stateOf("lion", "Löwe");
  // The wrong answer replaces the day's review instead of adding one. The stability is exactly
  // that of a wrong first answer, 0.40255, so it is worked out again from the state before this
  // day and not from the 3.173 reached earlier.
  EXPECT_EQ(lion->reviews, 1);
  EXPECT_EQ(lion->dayGrade, fsrs::kWrong);
  EXPECT_NEAR(lion->memory.stability, 0.40255, 1e-9);
  EXPECT_EQ(lion->due, learning::dayNumber({2026, 12, 23}));
}

TEST_F(LearningTraining, EachDirectionIsLearnedOnItsOwn) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;
  answer("tree");
  answer("dog");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);  // German to English
  ASSERT_EQ(asked, (std::vector<std::string>{"Baum", "Hund"}));
  // English to German: both words are new this way round.
  asked.clear();
  s.NSPRACHE = 1;
  // Order 4 asks due and new words. If the directions shared their state, both words would be due
  // in three days and nothing would be asked here.
  s.settings.NMODUS = 4;
  answer("Baum");
  answer("Hund");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"tree", "dog"}));
  auto states = learning::MemoryStates::open(ctx().files, {});
  ASSERT_TRUE(states.isOk());
  // Two pairs in two directions give four states.
  EXPECT_EQ(states->size(), 4u);
  for (learning::Direction d : {learning::kToEnglish, learning::kToGerman}) {
    const learning::WordState* tree = states->find("tree", "Baum", d);
    ASSERT_NE(tree, nullptr) << d;
    EXPECT_EQ(tree->reviews, 1) << d;
  }
  // Closed before the next run, which opens the same table again.
  ASSERT_TRUE(states->close());
  // German to English again, in order 4: nothing due that way.
  asked.clear();
  s.NSPRACHE = 0;
  // One blank is enough, for the message that nothing is due; no question comes up.
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  EXPECT_TRUE(asked.empty());
  auto log = learning::readReviews(ctx().files, "", {});
  ASSERT_TRUE(log.isOk());
  ASSERT_EQ(log->size(), 4u);
  EXPECT_EQ((*log)[0].direction, learning::kToEnglish);
  EXPECT_EQ((*log)[2].direction, learning::kToGerman);
  // First of the day is counted per direction: tree was already answered that day the other way
  // round and still counts as first here.
  EXPECT_TRUE((*log)[2].firstOfDay);
}

TEST_F(LearningTraining, OrderFourAsksDueWordsByLowestRecallThenNewOnesAndAWrongOneAgain) {
  makeVocabulary(kWords);
  {
    auto states = learning::MemoryStates::open(ctx().files, {});
    ASSERT_TRUE(states.isOk());
    long today = learning::dayNumber({2026, 12, 22});
    // Haus: asked 10 days ago, due long since; Bär: due today, recall higher;
    // Baum: not due.
    ASSERT_TRUE(
        states->record("house", "Haus", learning::kToEnglish, fsrs::kWrong, {today - 10, 0}));
    ASSERT_TRUE(states->record(cp437::fromUtf8("bear"), cp437::fromUtf8("Bär"),
                               learning::kToEnglish, fsrs::kRight, {today - 3, 0}));
    ASSERT_TRUE(states->record("tree", "Baum", learning::kToEnglish, fsrs::kRight, {today, 0}));
    ASSERT_TRUE(states->close());
  }
  s.settings.NMODUS = 4;
  // The answers follow the expected sequence. Were the order different, they would meet the wrong
  // questions, and both asked and the stored states would show it.
  answer("house");   // Haus, due first
  answer("wrong");   // Bär, due today: wrong, so it comes back
  answer("dog");     // Hund: new
  answer("street");  // Straße: new
  answer("bear");    // Bär again at the end
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"Haus", "Bär", "Hund", "Straße", "Bär"}));
  auto bear = stateOf("bear", "Bär");
  ASSERT_TRUE(bear);
  // The right answer at the end is a repetition of the day: logged, no
  // review of its own; the day's review stays the lapse.
  EXPECT_EQ(bear->reviews, 2);
  // One review was stored three days ago and one today, which makes 2. The wrong answer is the
  // single lapse, and the right one at the end does not undo it.
  EXPECT_EQ(bear->lapses, 1);
  EXPECT_EQ(bear->dayGrade, fsrs::kWrong);
  EXPECT_EQ(stateOf("tree", "Baum")->reviews, 1);  // not due, not asked
}

TEST_F(LearningTraining, OrderFourWithNothingDueSaysSoAndWhenTheNextWordFallsDue) {
  makeVocabulary({{1, "tree", "Baum"}, {1, "dog", "Hund"}});
  s.settings.NMODUS = 4;
  answer("tree");
  answer("dog");
  p.keys().type(' ');
  // Both words are answered right in this run and so fall due on the 25th. The second run on the
  // same day then finds neither due nor new words.
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(asked.size(), 2u);
  asked.clear();
  std::vector<std::string> box;
  // Reads the message box while it stands; the blank queued after it closes the box.
  p.keys().at([&] {
    for (int r = 10; r <= 14; ++r) {
      box.push_back(text(r, 25, 54));
    }
  });
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  EXPECT_TRUE(asked.empty());
  std::vector<std::string> want = {"In den gewählten", "Lerneinheiten ist heute",
                                   "keine Vokabel fällig.", "Die nächste wird fällig",
                                   "am 25.12.2026."};
  ASSERT_EQ(box.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NE(box[i].find(want[i]), std::string::npos) << box[i];
  }
}

TEST_F(LearningTraining, TheHistoryStaysWithThePairWhenItsUnitChanges) {
  makeVocabulary({{1, "tree", "Baum"}});
  s.settings.NMODUS = 4;
  answer("tree");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  {
    // Moves the pair to unit 5 through the table itself. It is closed before the next run so that
    // the change is on disk.
    auto t = openForEntry(ctx(), s);
    ASSERT_TRUE(t);
    t->goTo(1);
    ASSERT_TRUE(t->put("UNIT", Value(5)));
    ASSERT_TRUE(t->close());
  }
  // The 22nd plus three days is the day the word falls due, so order 4 has to ask it.
  p.clock().setToday(2026, 12, 25);  // due again after three days
  asked.clear();
  answer("tree");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 5, 5);
  EXPECT_EQ(asked, (std::vector<std::string>{"Baum"}));
  auto tree = stateOf("tree", "Baum");
  ASSERT_TRUE(tree);
  // The state is found by the pair and the direction, not by the unit. Had the move lost it, the
  // word would count as new and reviews would be 1.
  EXPECT_EQ(tree->reviews, 2);
}

// Regressions: a damaged side table was replaced by an empty one without a
// copy, and a damaged weights file left the scheduler on the defaults
// without a word. Now each is kept as a numbered backup beside an older
// one, said so, and the run goes on.
TEST_F(LearningTraining, ADamagedLearningFileIsKeptAsABackupWithAMessageAndTheRunGoesOn) {
  struct Case {
    const char* file;
    const char* older;   // a backup there already, never overwritten
    const char* backup;  // the name it is kept under
    // The row counts from the top of the captured message: 0 is screen row 10, 3 is screen row 13.
    std::vector<std::pair<std::size_t, const char*>> says;  // message row, text
  };
  const Case cases[] = {
      {"LERNSTAN.DBF",
       "LERNSTAN-1.BAK",
       "LERNSTAN-2.BAK",
       {{0, "LERNSTAN.DBF war beschädigt."},
        {1, "Es bleibt als LERNSTAN-2.BAK"},
        {2, "erhalten und ist leer"}}},
      {"LERNGEW.DBF",
       "LERNGEW-1.BAK",
       "LERNGEW-2.BAK",
       {{0, "LERNGEW.DBF war beschädigt."},
        {1, "Es bleibt als LERNGEW-2.BAK"},
        {3, "Standardgewichte."}}},
  };
  makeVocabulary({{1, "tree", "Baum"}});
  // Both rounds use the same vocabulary and the same day. In the second round tree already has its
  // state from the first; another answer that day leaves reviews at 1, so the same check fits
  // both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bad = std::string("no table in ") + c.file;
    writeFile(c.file, bad);
    writeFile(c.older, "an older backup, never overwritten");
    asked.clear();
    std::vector<std::string> shown;
    // The message comes before the first question, so it is read and closed ahead of the queued
    // answer.
    p.keys().at([&] {
      for (int r = 10; r <= 13; ++r) {
        shown.push_back(text(r, 23, 56));
      }
    });
    p.keys().type(' ');
    answer("tree");
    p.keys().type(' ');
    SELEKTION(ctx(), s, 1, 1);
    ASSERT_EQ(shown.size(), 4u);
    for (const auto& [row, says] : c.says) {
      EXPECT_NE(shown[row].find(says), std::string::npos) << shown[row];
    }
    // The backup must hold the damaged bytes unchanged. With the -1 name taken, the next free
    // number is 2, and the older backup stays as it was.
    EXPECT_EQ(readFile(c.backup), bad);
    EXPECT_EQ(readFile(c.older), "an older backup, never overwritten");
    EXPECT_EQ(asked, (std::vector<std::string>{"Baum"}));
    auto tree = stateOf("tree", "Baum");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->reviews, 1) << "the side table afresh, then one review a day";
  }
}

// Counterpart to the empty table above: here two answers stand in the review log, and replaying
// them brings the states back.
TEST_F(LearningTraining, ADamagedSideTableIsRebuiltFromTheReviewLog) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;
  answer("tree");
  answer("cat");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  auto before = stateOf("dog", "Hund");
  ASSERT_TRUE(before);
  // Cut by two bytes: the count is one too high.
  std::string bytes = readFile("LERNSTAN.DBF");
  // The header still promises the full number of records, but the last one is now incomplete.
  writeFile("LERNSTAN.DBF", bytes.substr(0, bytes.size() - 2));
  std::vector<std::string> shown;
  p.keys().at([&] {
    for (int r = 10; r <= 13; ++r) {
      shown.push_back(text(r, 23, 56));
    }
  });
  p.keys().type(' ');
  // Esc on the first question, so no new answer changes the rebuilt states before they are
  // compared.
  p.keys().type(key::kEsc);
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[2].find("erhalten und ist aus LERNLOG.DBF"), std::string::npos) << shown[2];
  EXPECT_EQ(readFile("LERNSTAN-1.BAK"), bytes.substr(0, bytes.size() - 2));
  auto after = stateOf("dog", "Hund");
  ASSERT_TRUE(after);
  // The whole state is compared, not just the count of reviews: the replay has to give the same
  // stability, due date and grade as the live run.
  EXPECT_EQ(*after, *before);
  EXPECT_TRUE(stateOf("tree", "Baum"));
}

}  // namespace

namespace {

TEST_F(LearningTraining, EveryRunThatReachesItsResultWindowIsRecorded) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;
  s.NSPRACHE = 1;
  answer("Baum");
  answer("falsch");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  s.NSPRACHE = 0;
  // Esc at once still leads to the result window, so this run is recorded with asked at 0.
  p.keys().type(key::kEsc);  // no answer, still a result window
  p.keys().type(' ');
  SELEKTION(ctx(), s, 2, 3);
  // A unit without words has no result window and no record.
  p.keys().type(' ');
  SELEKTION(ctx(), s, 8, 8);
  auto runs = learning::readRuns(ctx().files, {});
  ASSERT_TRUE(runs.isOk());
  // Three calls but two records: units 2 to 3 have words, unit 8 has none.
  ASSERT_EQ(runs->size(), 2u);
  const learning::RunRecord& first = (*runs)[0];
  EXPECT_EQ(first.when.day, learning::dayNumber({2026, 12, 22}));
  EXPECT_EQ(first.when.second, 12 * 3600);
  EXPECT_EQ(first.first, 1);
  EXPECT_EQ(first.last, 1);
  EXPECT_EQ(first.direction, 1);
  EXPECT_EQ(first.order, 3);
  EXPECT_EQ(first.asked, 2);
  EXPECT_EQ(first.right, 1);
  EXPECT_EQ(first.partly, 0);
  EXPECT_EQ(first.wrong, 1);
  // One right and one wrong answer cancel out in the figure.
  EXPECT_EQ(first.figure, 0);
  EXPECT_EQ((*runs)[1].first, 2);
  EXPECT_EQ((*runs)[1].last, 3);
  EXPECT_EQ((*runs)[1].asked, 0);
}

// Regression: a run record that could not be written was lost without a
// word. Now a framed message says so and why, and the result window follows.
TEST_F(LearningTraining, ARunRecordThatCannotBeWrittenIsSaidSo) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;
  s.NSPRACHE = 1;
  // A directory of that name makes writing the table fail even for a user who may write anywhere,
  // which changed file permissions would not.
  std::filesystem::create_directory(vocab() / "ERGEBNIS.DBF");
  answer("Baum");
  answer("falsch");
  std::vector<std::string> message;
  p.keys().at([&] {
    for (int r = 9; r <= 14; ++r) {
      message.push_back(p.row(r).substr(0, 80));
    }
  });
  // The first blank closes the message, the second the result window behind it.
  p.keys().type(' ');
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(message.size(), 6u);
  EXPECT_NE(message[0].find("Das Ergebnis dieses Trainings"), std::string::npos) << message[0];
  EXPECT_NE(message[1].find("ließ sich nicht in ERGEBNIS.DBF"), std::string::npos) << message[1];
  EXPECT_TRUE(std::filesystem::is_directory(vocab() / "ERGEBNIS.DBF")) << "left as it was";
}

// A file of the run record's name that is no table is kept, not written
// over: as a backup beside the new record of runs.
TEST_F(LearningTraining, AForeignRunRecordFileIsKeptAsABackup) {
  makeVocabulary(kWords);
  s.settings.NMODUS = 3;
  // The text is no table, so a record cannot be appended to it. It has to move to the backup name
  // before a new table takes its place.
  writeFile("ERGEBNIS.DBF", "Das ist keine Tabelle.");
  answer("tree");
  p.keys().type(key::kEsc);
  // Two blanks, where a run without trouble needs one to close its result window.
  p.keys().type(' ');
  p.keys().type(' ');
  SELEKTION(ctx(), s, 1, 1);
  EXPECT_EQ(readFile("ERGEBNIS-1.BAK"), "Das ist keine Tabelle.");
  auto runs = learning::readRuns(ctx().files, {});
  ASSERT_TRUE(runs.isOk());
  EXPECT_EQ(runs->size(), 1u);
}

}  // namespace

#include "app/progress.h"

namespace {

TEST_F(LearningTraining, TheProgressScreenShowsOneLinePerUnitAndTheChartOfTheRuns) {
  std::vector<Word> words;
  // Ten units with one word each are more than the list can show, so End has something to scroll.
  for (int u = 1; u <= 10; ++u) {
    words.push_back({u, "word" + std::to_string(u), "Wort" + std::to_string(u)});
  }
  makeVocabulary(words);
  long today = learning::dayNumber({2026, 12, 22});
  {
    auto states = learning::MemoryStates::open(ctx().files, {});
    ASSERT_TRUE(states.isOk());
    // Three days ago at noon, with a stability of 3.173 days: the word is due today and its recall
    // is just above 90 %, which is the 90 % in the row of unit 1.
    ASSERT_TRUE(states->record("word1", "Wort1", learning::kToEnglish, fsrs::kRight,
                               {today - 3, 12 * 3600}));
    ASSERT_TRUE(states->close());
  }
  // Appended in this order, 100 is the older run and -50 the latest. The list shows the latest,
  // the chart draws both from left to right.
  for (long f : {100L, -50L}) {
    learning::RunRecord run;
    run.when = {today, 0};
    run.first = 1;
    run.last = 1;
    run.asked = 2;
    run.figure = f;
    ASSERT_TRUE(learning::appendRun(ctx().files, {}, run));
  }
  // Taken before the screen opens and compared at the end, so leaving with Esc must restore what
  // was there.
  std::string before = p.dump();
  std::vector<std::string> first, scrolled;
  p.keys().at([&] {
    for (int r = 0; r <= 24; ++r) {
      first.push_back(text(r));
    }
  });
  p.keys().type(key::kEnd);
  p.keys().at([&] { scrolled.push_back(text(4)); });
  p.keys().type(key::kEsc);
  LERNSTAND(ctx(), s);
  ASSERT_EQ(first.size(), 25u);
  // Searching backwards from position 0 can match at the start alone, so this is a test for a
  // prefix.
  auto starts = [](const std::string& row, const std::string& with) {
    return row.rfind(with, 0) == 0;
  };
  EXPECT_TRUE(starts(first[0], "┌────")) << first[0];
  EXPECT_NE(first[1].find("Lernstand am 22.12.2026"), std::string::npos) << first[1];
  EXPECT_NE(first[3].find("Einheit  Vokabeln  heute fällig"), std::string::npos) << first[3];
  EXPECT_EQ(first[4],
            "│       1         1             1           0      90 %           -50          │");
  // Unit 2 has a word but no state and no run, so recall and figure show a dash instead of 0.
  EXPECT_EQ(first[5],
            "│       2         1             0           0       -               -          │");
  EXPECT_NE(first[13].find("Leistungsfaktor der letzten 2 Läufe, Einheiten 1 bis 8"),
            std::string::npos)
      << first[13];
  // The chart has 100 in row 14, 0 in row 18 and -100 in row 22, so one row stands for 25. The bar
  // for -50 therefore fills rows 19 and 20 and leaves 21 empty.
  EXPECT_TRUE(starts(first[14], "│       100 ██  ")) << first[14];  // 100 reaches the top
  EXPECT_TRUE(starts(first[18], "│         0 ▒▒▒▒────")) << first[18];
  EXPECT_TRUE(starts(first[19], "│             ██")) << first[19];  // -50: two cells down
  EXPECT_TRUE(starts(first[20], "│             ██")) << first[20];
  EXPECT_TRUE(starts(first[21], "│               ")) << first[21];
  EXPECT_TRUE(starts(first[22], "│      -100     ")) << first[22];
  EXPECT_NE(first[24].find("Zurück: <Escape>"), std::string::npos);
  ASSERT_EQ(scrolled.size(), 1u);
  // Eight units fit into the list. At the end these are 3 to 10, so the top row, screen row 4,
  // shows unit 3.
  EXPECT_TRUE(starts(scrolled[0], "│       3 ")) << scrolled[0];  // units 3 to 10 in view
  EXPECT_EQ(p.dump(), before);
}

}  // namespace

#include "helpview/helpview.h"

namespace {

TEST_F(LearningTraining, F1OnTheProgressScreenShowsItsChapterAndEscReturnsToIt) {
  makeVocabulary(kWords);
  // The screen is called directly here, so the test installs the F1 handler itself. It holds a
  // pointer to the fixture and is taken out again after the run.
  ctx().keyboard.setHandler(key::kF1, [this](const HandlerCall& call) {
    ONLINE_HIL(ctx(), s.NHANDLE, s.color(kColorHelp), call);
  });
  bool help = false;
  bool back = false;
  p.keys().type(key::kF1);
  p.keys().at([&] { help = p.dump().find("Der Lernstand zeigt") != std::string::npos; });
  // The first Esc must end the help alone; the callback after it checks that the progress screen
  // is back before the second Esc leaves that too.
  p.keys().type(key::kEsc);  // leaves the help
  p.keys().at([&] { back = text(1).find("Lernstand am") != std::string::npos; });
  p.keys().type(key::kEsc);
  LERNSTAND(ctx(), s);
  ctx().keyboard.setHandler(key::kF1, {});
  EXPECT_TRUE(help);
  EXPECT_TRUE(back);
}

// Regression: a damaged side table showed "-" everywhere without a word.
TEST_F(LearningTraining, TheProgressScreenSaysWhenTheSideTableCannotBeRead) {
  makeVocabulary(kWords);
  writeFile("LERNSTAN.DBF", "no table");
  std::string note;
  p.keys().at([&] { note = text(2); });
  p.keys().type(key::kEsc);
  LERNSTAND(ctx(), s);
  EXPECT_NE(note.find("LERNSTAN.DBF ist nicht lesbar; das nächste Training baut es neu auf."),
            std::string::npos)
      << note;
  // Setting a damaged table aside and rebuilding it is left to the training. Looking at the
  // progress must not change the file.
  EXPECT_EQ(readFile("LERNSTAN.DBF"), "no table") << "the screen only reads";
}

// No vocabulary is made here. The screen has to report the missing table and must not create a
// memory table on the way.
TEST_F(LearningTraining, TheProgressScreenWithoutAVocabularyShowsTheMissingTableMessage) {
  bool shown = false;
  p.keys().at([&] { shown = p.dump().find("VOKTARIS.DBF") != std::string::npos; });
  p.keys().type(' ');
  LERNSTAND(ctx(), s);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(std::filesystem::exists(vocab() / learning::kMemoryTable));
}

}  // namespace

#include "app/reorganise.h"

namespace {

TEST_F(LearningTraining, TheReorganisationDropsTheStatesOfRemovedPairsAndKeepsTheOthers) {
  // The fourth value marks a record as removed; the reorganisation drops such records for good.
  makeVocabulary({{1, "tree", "Baum"},
                  {1, "dog", "Hund", true},
                  {2, "house", "Haus"},
                  {3, "house", "Haus", true}});  // a removed copy of a kept pair
  {
    auto states = learning::MemoryStates::open(ctx().files, {});
    ASSERT_TRUE(states.isOk());
    long today = learning::dayNumber({2026, 12, 22});
    // The states are kept per pair, so the two records of house share one. It has to survive
    // because the copy in unit 2 remains, while dog has no record left.
    for (auto [e, g] : {std::pair{"tree", "Baum"}, {"dog", "Hund"}, {"house", "Haus"}}) {
      ASSERT_TRUE(states->record(e, g, learning::kToEnglish, fsrs::kRight, {today, 0}));
    }
    ASSERT_TRUE(states->close());
  }
  ReorganiseOutcome r = reorganiseVocabulary(ctx().files, ctx().clock);
  ASSERT_EQ(r.kind, ReorganiseOutcome::kDone);
  EXPECT_TRUE(stateOf("tree", "Baum"));
  EXPECT_TRUE(stateOf("house", "Haus"));
  EXPECT_FALSE(stateOf("dog", "Hund"));
}

}  // namespace

// The chart title once read "der letzten 1 Läufe" and "der letzten 0 Läufe".
TEST_F(LearningTraining, TheChartTitleSaysOneRunAndNoRunInWords) {
  makeVocabulary({{1, "tree", "Baum"}});
  struct Case {
    int runs;
    const char* title;
  };
  // German needs its own wording for none and for one; from two on the number is put in. With a
  // single unit, the range reads 1 bis 1.
  for (const Case& c : {Case{0, "Leistungsfaktor: noch kein Lauf, Einheiten 1 bis 1"},
                        Case{1, "Leistungsfaktor des letzten Laufs, Einheiten 1 bis 1"},
                        Case{2, "Leistungsfaktor der letzten 2 Läufe, Einheiten 1 bis 1"}}) {
    SCOPED_TRACE(c.runs);
    std::filesystem::remove("ERGEBNIS.DBF");
    for (int i = 0; i < c.runs; ++i) {
      learning::RunRecord run;
      run.when = {learning::dayNumber({2026, 12, 22}), 0};
      run.first = 1;
      run.last = 1;
      run.asked = 1;
      run.figure = 100;
      ASSERT_TRUE(learning::appendRun(ctx().files, {}, run));
    }
    std::string title;
    // Row 13 holds the chart title, read while the screen is open and before the Esc closes it.
    p.keys().at([&] { title = text(13); });
    p.keys().type(key::kEsc);
    LERNSTAND(ctx(), s);
    EXPECT_NE(title.find(c.title), std::string::npos) << title;
  }
}
