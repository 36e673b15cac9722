// The history of a learner: one long-term review per pair, direction and
// day, the directions apart, the states a replay of the review log gives,
// and side tables of the earlier form taken over.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "platform/memory_files.h"

namespace vok::learning {
namespace {

constexpr long kToday = 20809;  // 22.12.2026

// Ten decimals, as the side table keeps them.
double r10(double x) { return std::round(x * 1e10) / 1e10; }

fsrs::MemoryState r10(fsrs::MemoryState m) { return {r10(m.stability), r10(m.difficulty)}; }

// The answers of one pair in one direction, each as (day, second, grade).
struct Step {
  long day;
  // Seconds since midnight, 0 to 86399.
  int second;
  fsrs::Grade grade;
};

struct RuleCase {
  const char* name;
  std::vector<Step> steps;
  // The state the steps must lead to, by the model's own functions.
  fsrs::MemoryState want;
  // Counts days with an answer, not answers: five steps on two days give 2.
  long reviews;
  long lapses;
  // One entry for each step, in the same order.
  std::vector<bool> firstOfDay;
};

TEST(AnswerRule, OnlyTheDaysFirstAnswerMovesTheStateAndAWrongRepetitionMakesItALapse) {
  using fsrs::initialState;
  using fsrs::review;
  // The expected states are rounded at every stage just as the stored ones are. The comparison
  // below allows only 1e-12, so an unrounded value, off by up to 5e-11, could fail.
  const fsrs::MemoryState right = r10(initialState(fsrs::kRight));
  const fsrs::MemoryState wrong = r10(initialState(fsrs::kWrong));
  // Elapsed time is counted in calendar days: from second 80000 to second 100 three days later
  // only about 2.07 days pass, yet the review is over 3. A wrong answer on a pair's first day
  // leaves lapses at 0, because there was no earlier review to lapse from. On a later day the
  // first wrong answer makes the lapse and a further one adds none.
  const RuleCase cases[] = {
      {"a new pair", {{kToday, 100, fsrs::kRight}}, right, 1, 0, {true}},
      {"right again the same day changes nothing",
       {{kToday, 100, fsrs::kRight}, {kToday, 200, fsrs::kRight}, {kToday, 86399, fsrs::kRight}},
       right,
       1,
       0,
       {true, false, false}},
      {"wrong the same day: the new pair's review counts as wrong",
       {{kToday, 100, fsrs::kRight}, {kToday, 200, fsrs::kWrong}, {kToday, 300, fsrs::kRight}},
       wrong,
       1,
       0,
       {true, false, false}},
      {"three days later: a review over three whole days",
       {{kToday, 80000, fsrs::kRight}, {kToday + 3, 100, fsrs::kRight}},
       r10(review(right, fsrs::kRight, 3, false)),
       2,
       0,
       {true, true}},
      {"a later day's review turned into a lapse by a wrong repetition",
       {{kToday, 100, fsrs::kRight},
        {kToday + 3, 100, fsrs::kRight},
        {kToday + 3, 500, fsrs::kPartly},
        {kToday + 3, 900, fsrs::kWrong},
        {kToday + 3, 990, fsrs::kWrong}},
       r10(review(right, fsrs::kWrong, 3, false)),
       2,
       1,
       {true, true, false, false, false}},
      {"a lapse on the day's first answer is counted once",
       {{kToday, 100, fsrs::kRight},
        {kToday + 3, 100, fsrs::kWrong},
        {kToday + 3, 200, fsrs::kWrong}},
       r10(review(right, fsrs::kWrong, 3, false)),
       2,
       1,
       {true, true, false}},
  };
  for (const RuleCase& c : cases) {
    WordState state;
    DayBefore before;
    bool known = false;
    std::vector<bool> first;
    for (const Step& s : c.steps) {
      // The first answer passes null for a pair without a state. Afterwards both the state and the
      // day's starting point are fed back, since a wrong repetition must redo the day's review
      // from where the day began.
      Answered a = answer(known ? &state : nullptr, before, s.grade, {s.day, s.second});
      state = a.state;
      before = a.before;
      known = true;
      first.push_back(a.firstOfDay);
    }
    EXPECT_NEAR(state.memory.stability, c.want.stability, 1e-12) << c.name;
    EXPECT_NEAR(state.memory.difficulty, c.want.difficulty, 1e-12) << c.name;
    EXPECT_EQ(state.reviews, c.reviews) << c.name;
    EXPECT_EQ(state.lapses, c.lapses) << c.name;
    EXPECT_EQ(first, c.firstOfDay) << c.name;
    EXPECT_EQ(state.last.day, c.steps.back().day) << c.name;
    // The due day follows from the final stability, so a repetition that turns the review into a
    // lapse must also move the due day.
    EXPECT_EQ(state.due, state.last.day + fsrs::intervalDays(state.memory.stability)) << c.name;
  }
}

TEST(MemoryStatesDirections, EachDirectionOfAPairHasItsOwnState) {
  MemoryFiles files;
  {
    auto states = MemoryStates::open(files, {});
    ASSERT_TRUE(states.isOk());
    ASSERT_TRUE(states->record("bear", "B\x84r", kToEnglish, fsrs::kRight, {kToday, 0}));
    ASSERT_TRUE(states->record("bear", "B\x84r", kToGerman, fsrs::kWrong, {kToday, 10}));
    // One pair answered in two directions makes two entries.
    EXPECT_EQ(states->size(), 2u);
    ASSERT_TRUE(states->close());
  }
  auto states = MemoryStates::open(files, {});
  ASSERT_TRUE(states.isOk());
  const WordState* one = states->find("bear", "B\x84r", kToEnglish);
  const WordState* other = states->find("bear", "B\x84r", kToGerman);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(one->dayGrade, fsrs::kRight);
  EXPECT_EQ(other->dayGrade, fsrs::kWrong);
  // A direction never answered has no state, even though the pair is known in others.
  EXPECT_EQ(states->find("bear", "B\x84r", kDictation), nullptr);
  ASSERT_TRUE(states->close());
  // A run opens its own direction only, and cannot write another.
  auto run = MemoryStates::open(files, {}, "", kToGerman);
  ASSERT_TRUE(run.isOk());
  EXPECT_EQ(run->size(), 1u);
  EXPECT_EQ(run->find("bear", "B\x84r", kToEnglish), nullptr);
  EXPECT_NE(run->find("bear", "B\x84r", kToGerman), nullptr);
  // The refusal comes from the direction: the pair is known and the day is a later one.
  EXPECT_FALSE(run->record("bear", "B\x84r", kToEnglish, fsrs::kRight, {kToday + 5, 0}));
}

// Many answers of a simulated learner as a run gives them, several a day,
// both directions: the states kept in LERNSTAN.DBF are those a fresh replay
// of LERNLOG.DBF gives, to the digit, also across closes and reopens.
TEST(ReviewLogReplay, TheStoredStatesAreAReplayOfTheLog) {
  MemoryFiles files;
  // The seed is fixed, so each run of the test draws the same answers.
  std::mt19937 random(20261222);
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(60);
  for (int i = 0; i < 60; ++i) {
    pairs.emplace_back("word" + std::to_string(i), "Wort" + std::to_string(i));
  }
  long day = kToday;
  int second = 8 * 3600;
  for (int session = 0; session < 40; ++session) {
    // Gives 1 or 2, the values of kToEnglish and kToGerman.
    const auto d = static_cast<Direction>(1 + random() % 2);
    // Opened for the session's direction only, so the records below must carry the same d or they
    // would be refused.
    auto states = MemoryStates::open(files, {}, "", d);
    auto log = ReviewLog::open(files, "", {});
    ASSERT_TRUE(states.isOk());
    ASSERT_TRUE(log.isOk());
    for (int k = 0; k < 75; ++k) {
      const auto& [english, german] = pairs[random() % pairs.size()];
      ReviewRecord r;
      r.english = english;
      r.german = german;
      r.direction = d;
      r.when = {day, second};
      r.grade = static_cast<int>(1 + random() % 3);
      r.answerMs = static_cast<long>(random() % 20000);
      // Updates the state and appends to the log in one call, which is what keeps the two files in
      // step.
      ASSERT_TRUE(recordAnswer(*states, *log, r));
      second += static_cast<int>(random() % 200);
    }
    ASSERT_TRUE(states->close());
    ASSERT_TRUE(log->close());
    // The next session the same day, or up to two weeks later.
    day += static_cast<long>(random() % 3 == 0 ? 0 : random() % 15);
    second = second > 80000 ? 8 * 3600 : second;
  }
  auto log = readReviews(files, "", {});
  ASSERT_TRUE(log.isOk());
  ASSERT_EQ(log->size(), 40u * 75u);
  // The replay sees nothing but the log, so any answer missing there or logged differently shows
  // up as a different state.
  std::vector<MemoryStates::Stored> replayed = replay(*log);
  // Opened without a direction to get the states of both.
  auto states = MemoryStates::open(files, {});
  ASSERT_TRUE(states.isOk());
  std::vector<MemoryStates::Stored> stored = states->all();
  ASSERT_EQ(stored.size(), replayed.size());
  long repetitions = 0;
  for (const ReviewRecord& r : *log) {
    // The test never sets firstOfDay on its records; the flag read here is the one stored with the
    // answer.
    repetitions += r.firstOfDay ? 0 : 1;
  }
  // A session asks 75 times among 60 pairs on one day and in one direction, so at least 15 answers
  // are repetitions, or 600 over the 40 sessions.
  EXPECT_GT(repetitions, 100) << "the log must hold repetitions of a day";
  for (const MemoryStates::Stored& want : replayed) {
    const WordState* got =
        states->find(want.english, want.german, static_cast<Direction>(want.direction));
    ASSERT_NE(got, nullptr) << want.english;
    // Compared exactly and without tolerance, because both ways must round alike.
    EXPECT_EQ(*got, want.state) << want.english << " " << want.direction;
  }
  // The second pass goes from the stored entries to the replayed ones and compares the day's
  // starting point, which find does not return.
  for (const MemoryStates::Stored& s : stored) {
    auto it = std::find_if(replayed.begin(), replayed.end(), [&](const MemoryStates::Stored& r) {
      // The English text is enough to name the pair here, since each number belongs to one word
      // and one Wort.
      return r.english == s.english && r.direction == s.direction;
    });
    ASSERT_NE(it, replayed.end());
    EXPECT_EQ(s.before, it->before) << s.english << " " << s.direction;
  }
}

// The earlier form of LERNSTAN.DBF: one state per pair, no direction.
store::Structure legacyStructure() {
  // There is no RICHTUNG field, and that is the difference the takeover must bridge. STABIL and
  // SCHWIER keep four decimals, so the 12.5 and 5.25 used below are stored without loss.
  return store::Structure::make({{"VOKTARIS", store::kText, 40, 0},
                                 {"DEUTSCH", store::kText, 40, 0},
                                 {"STABIL", store::kNumber, 12, 4},
                                 {"SCHWIER", store::kNumber, 7, 4},
                                 {"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"FAELLIG", store::kDate, 8, 0},
                                 {"WIEDERH", store::kNumber, 7, 0},
                                 {"FEHLER", store::kNumber, 7, 0}})
      .value();
}

TEST(MemoryStatesTakeOver, AnEarlierSideTableGoesToTheDirectionItsRunsUsedElseToBoth) {
  struct Case {
    const char* name;
    // These are not Direction values: 0 leads to kToEnglish and 1 to kToGerman, while Direction
    // itself starts at 1.
    std::vector<int> runDirections;  // as ERGEBNIS.DBF holds them: 0 or 1
    std::vector<Direction> want;
  };
  // Repeated runs of one direction still give one state, as {0, 1, 0} gives two and not three.
  // Without any run the direction is unknown, so both get the state.
  const Case cases[] = {
      {"only German to English", {0, 0}, {kToEnglish}},
      {"only English to German", {1}, {kToGerman}},
      {"both", {0, 1, 0}, {kToEnglish, kToGerman}},
      {"no run recorded", {}, {kToEnglish, kToGerman}},
  };
  for (const Case& c : cases) {
    MemoryFiles files;
    ASSERT_TRUE(store::Table::create(files, kMemoryTable, legacyStructure()));
    {
      auto t = store::Table::open(files, kMemoryTable);
      ASSERT_TRUE(t.isOk());
      // One pair, last asked two days ago at 10:00, due in nine days, with 4 reviews and 1 lapse.
      // Every state taken over must show these values.
      ASSERT_TRUE((*t)->importRecords(
          {{Value("house"), Value("Haus"), Value(12.5), Value(5.25), Value(dateOfDay(kToday - 2)),
            Value("10:00:00"), Value(dateOfDay(kToday + 9)), Value(4), Value(1)}}));
      ASSERT_TRUE((*t)->close());
    }
    for (int d : c.runDirections) {
      RunRecord run;
      run.direction = d;
      ASSERT_TRUE(appendRun(files, {}, run));
    }
    // A reader takes it over in memory and leaves the file alone.
    const std::string before = files.bytes(kMemoryTable);
    store::TableOptions reading;
    reading.readOnly = true;
    auto read = MemoryStates::open(files, reading);
    ASSERT_TRUE(read.isOk()) << c.name;
    EXPECT_EQ(read->size(), c.want.size()) << c.name;
    EXPECT_EQ(files.bytes(kMemoryTable), before) << c.name;
    ASSERT_TRUE(read->close());
    // A writer stores the new form.
    auto states = MemoryStates::open(files, {});
    ASSERT_TRUE(states.isOk()) << c.name << " " << states.status().message().bytes();
    ASSERT_TRUE(states->close());
    auto table = store::Table::open(files, kMemoryTable);
    ASSERT_TRUE(table.isOk());
    // Field positions count from 1, so a value above 0 means that the new field exists.
    EXPECT_GT((*table)->fieldPos("RICHTUNG"), 0) << c.name;
    (void)(*table)->close();
    auto again = MemoryStates::open(files, {});
    ASSERT_TRUE(again.isOk());
    // Opening the new form again must not split the states a second time.
    EXPECT_EQ(again->size(), c.want.size()) << c.name;
    for (Direction d : {kToEnglish, kToGerman}) {
      const WordState* w = again->find("house", "Haus", d);
      const bool wanted = std::find(c.want.begin(), c.want.end(), d) != c.want.end();
      // A direction the runs did not use must have no state at all, so a null pointer is the right
      // answer there.
      ASSERT_EQ(w != nullptr, wanted) << c.name << " " << d;
      if (w != nullptr) {
        EXPECT_DOUBLE_EQ(w->memory.stability, 12.5) << c.name;
        EXPECT_DOUBLE_EQ(w->memory.difficulty, 5.25) << c.name;
        EXPECT_EQ(w->due, kToday + 9) << c.name;
        EXPECT_EQ(w->reviews, 4) << c.name;
        EXPECT_EQ(w->lapses, 1) << c.name;
        // The text "10:00:00" becomes second 36000.
        EXPECT_EQ(w->last, (Moment{kToday - 2, 36000})) << c.name;
      }
    }
  }
}

TEST(MemoryStatesTakeOver, AnEarlierStateReviewedTheSameDayIsLeftAloneByARepetition) {
  // Its day's grade is unknown: a wrong repetition cannot tell what to undo.
  WordState old;
  // The grade of the day is left unset, as in a state taken over from the earlier form.
  old.memory = {12.5, 5.25};
  old.last = {kToday, 100};
  old.due = kToday + 12;
  old.reviews = 4;
  Answered a = answer(&old, {}, fsrs::kWrong, {kToday, 200});
  EXPECT_FALSE(a.firstOfDay);
  // The whole state must be equal, so neither the lapse count nor the time of the last answer,
  // second 100, may move.
  EXPECT_EQ(a.state, old);
}

}  // namespace
}  // namespace vok::learning
