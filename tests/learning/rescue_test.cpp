/*
 * Fills in-memory files with a small learning history, damages one or two of them, and checks what
 * the rescue reports, keeps and rebuilds. The tests share one course: learn() writes the files,
 * cut() or an overwrite spoils them, damagedLearningFiles() names the damage, and
 * rescueLearningFiles() repairs it and returns one entry for each file it dealt with. Each entry
 * tells the source of the new contents: the log, the whole records of the damaged file, the
 * defaults or nothing. The expected counts follow from what learn() writes, so a change there
 * shifts them.
 */
#include "learning/rescue.h"

#include <gtest/gtest.h>

#include <functional>

#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "learning/weights_file.h"
#include "platform/cp437.h"
#include "platform/memory_files.h"

namespace vok::learning {
namespace {
using namespace vok::literals;

constexpr long kToday = 20809;  // 22.12.2026

// A learner's files: three pairs answered in both directions over two days,
// and two runs.
void learn(MemoryFiles& files) {
  // Each pass asks three words on two days, which is six answers, three states and one run. Both
  // passes together leave twelve answers in the log, six states and two runs, the numbers the
  // tests below count on.
  for (int d : {kToEnglish, kToGerman}) {
    auto states = MemoryStates::open(files, {}, "", static_cast<Direction>(d));
    auto log = ReviewLog::open(files, "", {});
    ASSERT_TRUE(states.isOk());
    ASSERT_TRUE(log.isOk());
    for (long day : {kToday, kToday + 2}) {
      for (const char* word : {"house", "tree", "cat"}) {
        ReviewRecord r;
        r.english = word;
        r.german = std::string(word) + "-de";
        r.direction = d;
        r.when = {day, 3600};
        // Only "cat" is answered wrong, so the states differ from word to word and a rebuild that
        // mixed them up would show.
        r.grade = word[0] == 'c' ? 1 : 3;
        // The answer goes to the states and the log in one call. A replay of the log can equal the
        // side table only because both saw the same answers in the same order.
        ASSERT_TRUE(recordAnswer(*states, *log, r));
      }
    }
    // Both files are closed before the next pass opens them again under the same names.
    ASSERT_TRUE(states->close());
    ASSERT_TRUE(log->close());
    RunRecord run;
    // Runs number the directions from one less than reviews do.
    run.direction = d - 1;
    run.asked = 6;
    ASSERT_TRUE(appendRun(files, {}, run));
  }
}

// EXPECT is used because ASSERT can only return from a void function. If the table does not open,
// the caller gets an empty list and its own size check fails too.
std::vector<MemoryStates::Stored> statesOf(MemoryFiles& files) {
  auto states = MemoryStates::open(files, {});
  EXPECT_TRUE(states.isOk()) << states.status().message().bytes();
  return states ? states->all() : std::vector<MemoryStates::Stored>{};
}

// Shortens the stored file in place. The file must hold at least that many bytes, because the
// subtraction is unsigned and would wrap round to a huge size.
void cut(MemoryFiles& files, const std::string& name, std::size_t bytes) {
  std::string& b = files.bytes(name);
  b.resize(b.size() - bytes);
}

TEST(Rescue, SoundFilesAreLeftAlone) {
  MemoryFiles files;
  learn(files);
  const std::string before = files.bytes(kMemoryTable);
  EXPECT_TRUE(damagedLearningFiles(files, "", {}).empty());
  auto rescued = rescueLearningFiles(files, "", {});
  ASSERT_TRUE(rescued.isOk());
  EXPECT_TRUE(rescued->empty());
  EXPECT_EQ(files.bytes(kMemoryTable), before);
}

TEST(Rescue, ASideTableCutShortIsKeptAndRebuiltFromTheLogToTheDigit) {
  MemoryFiles files;
  learn(files);
  // Taken while the table is still whole, as the measure for the rebuilt one.
  const std::vector<MemoryStates::Stored> want = statesOf(files);
  cut(files, kMemoryTable, 2);  // the count is now one too high
  // A copy, since the rescue replaces the contents under this name and the backup must match the
  // damaged bytes exactly.
  const std::string damaged = files.bytes(kMemoryTable);
  std::vector<Damage> found = damagedLearningFiles(files, "", {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file, kMemoryTable);
  auto rescued = rescueLearningFiles(files, "", {});
  ASSERT_TRUE(rescued.isOk()) << rescued.status().message().bytes();
  ASSERT_EQ(rescued->size(), 1u);
  EXPECT_EQ((*rescued)[0].backup, "LERNSTAN-1.BAK");
  EXPECT_EQ((*rescued)[0].from, Rescue::From::kLog);
  // Three words in two directions. Although the cut spoiled the last record, none is missing,
  // because the sound log supplies them all.
  EXPECT_EQ((*rescued)[0].records, 6);
  EXPECT_EQ(files.bytes("LERNSTAN-1.BAK"), damaged);
  std::vector<MemoryStates::Stored> got = statesOf(files);
  ASSERT_EQ(got.size(), want.size());
  // Compared by position and without tolerance, so the rebuild must also restore the order of the
  // records.
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].english, want[i].english);
    EXPECT_EQ(got[i].direction, want[i].direction);
    EXPECT_EQ(got[i].state, want[i].state) << got[i].english;
    EXPECT_EQ(got[i].before, want[i].before) << got[i].english;
  }
}

// Regression: a file cut by two bytes lost all its states, though all but
// one record were whole.
TEST(Rescue, WithoutALogEveryWholeRecordOfTheDamagedFileIsKept) {
  // A cut of two bytes spoils only the last record, so the number kept is the number written less
  // one: 6 - 1, 12 - 1 and 2 - 1.
  struct Case {
    const char* file;
    std::size_t cutBy;
    long kept;
  };
  const Case cases[] = {
      {kMemoryTable, 2, 5},  // six states, the last one cut
      {kReviewLog, 2, 11},   // twelve answers
      {kRunTable, 2, 1},     // two runs
  };
  for (const Case& c : cases) {
    MemoryFiles files;
    learn(files);
    // With a sound log the side table would be rebuilt from it and keep all six states. Removing
    // the log forces the rescue back on the table's own records.
    if (std::string(c.file) == kMemoryTable) {
      ASSERT_TRUE(files.remove(kReviewLog));
    }
    cut(files, c.file, c.cutBy);
    auto rescued = rescueLearningFiles(files, "", {});
    ASSERT_TRUE(rescued.isOk()) << c.file;
    // The removed log does not count as damage, so the cut file is the only entry.
    ASSERT_EQ(rescued->size(), 1u) << c.file;
    EXPECT_EQ((*rescued)[0].from, Rescue::From::kRecords) << c.file;
    EXPECT_EQ((*rescued)[0].records, c.kept) << c.file;
    EXPECT_TRUE(damagedLearningFiles(files, "", {}).empty()) << c.file;
  }
  // The side table case once more, this time opening the result to see that the kept records can
  // be read and found by pair and direction.
  MemoryFiles files;
  learn(files);
  ASSERT_TRUE(files.remove(kReviewLog));
  cut(files, kMemoryTable, 2);
  ASSERT_TRUE(rescueLearningFiles(files, "", {}).isOk());
  auto states = MemoryStates::open(files, {});
  ASSERT_TRUE(states.isOk());
  EXPECT_EQ(states->size(), 5u);
  EXPECT_NE(states->find("house", "house-de", kToEnglish), nullptr);
}

TEST(Rescue, AFileThatIsNoTableIsKeptAndStartsAgainEmptyWithTheBackupsNumbered) {
  MemoryFiles files;
  files.bytes(kReviewLog) = "no table";
  // The first backup number is taken, so the rescue has to move on to 2 and must not overwrite the
  // older backup.
  files.bytes("LERNLOG-1.BAK") = "an older backup";
  auto rescued = rescueLearningFiles(files, "", {});
  ASSERT_TRUE(rescued.isOk());
  ASSERT_EQ(rescued->size(), 1u);
  EXPECT_EQ((*rescued)[0].backup, "LERNLOG-2.BAK");
  EXPECT_EQ((*rescued)[0].from, Rescue::From::kNothing);
  EXPECT_EQ(files.bytes("LERNLOG-2.BAK"), "no table");
  EXPECT_EQ(files.bytes("LERNLOG-1.BAK"), "an older backup");
  auto log = readReviews(files, "", {});
  ASSERT_TRUE(log.isOk());
  EXPECT_TRUE(log->empty());
  const std::vector<Text> lines = rescueLines((*rescued)[0]);
  ASSERT_EQ(lines.size(), 4u);
  for (const Text& line : lines) {
    // The texts are in code page 437, one byte a character, so the byte count is also the width of
    // the line.
    EXPECT_LE(line.bytes().size(), 32u) << line.bytes();
  }
}

// With both files cut, the log has lost its last answer, and a replay would leave that pair
// behind. The side table is therefore restored from its own whole records, even though the log is
// repaired in the same call and comes first in the result.
TEST(Rescue, ADamagedLogIsNoSourceForTheSideTable) {
  MemoryFiles files;
  learn(files);
  cut(files, kReviewLog, 2);
  cut(files, kMemoryTable, 2);
  auto rescued = rescueLearningFiles(files, "", {});
  ASSERT_TRUE(rescued.isOk());
  ASSERT_EQ(rescued->size(), 2u);
  EXPECT_EQ((*rescued)[0].file, kReviewLog);
  EXPECT_EQ((*rescued)[1].file, kMemoryTable);
  EXPECT_EQ((*rescued)[1].from, Rescue::From::kRecords);
}

// Regression: a damaged weights file went unreported and the scheduler fell
// back to the defaults without a word.
TEST(Rescue, ADamagedWeightsFileIsKeptAndTheDefaultsApply) {
  StoredWeights fitted;
  fitted.weights[8] = 1.7;
  StoredWeights outOfBounds = fitted;
  outOfBounds.weights[7] = 0.9;  // w7 stops at 0.75
  // The damage is a function because the cases spoil the file in different ways. An ASSERT inside
  // one leaves only that function, and the checks in the loop still run.
  struct Case {
    const char* name;
    std::function<void(MemoryFiles&)> damage;
  };
  const Case cases[] = {
      {"cut short",
       [&](MemoryFiles& f) {
         ASSERT_TRUE(storeWeights(f, "", {}, fitted));
         // Stored twice so that one whole set remains after the cut. The defaults are still
         // expected: unlike the other tables, this one is not restored from its whole records.
         ASSERT_TRUE(storeWeights(f, "", {}, fitted));
         cut(f, kWeightsTable, 2);
       }},
      {"no table", [](MemoryFiles& f) { f.bytes(kWeightsTable) = "no table"; }},
      {"a weight out of bounds",
       [&](MemoryFiles& f) { ASSERT_TRUE(storeWeights(f, "", {}, outOfBounds)); }},
      {"another table",
       [](MemoryFiles& f) {
         // A sound table, but with other fields than the weights need. The rescue treats it like a
         // damaged one.
         ASSERT_TRUE(store::Table::create(
             f, kWeightsTable, store::Structure::make({{"NAME", store::kText, 10, 0}}).value(),
             {}));
       }},
  };
  for (const Case& c : cases) {
    MemoryFiles files;
    learn(files);
    // Kept to show that falling back to the default weights does not recompute the memory states.
    const std::string states = files.bytes(kMemoryTable);
    c.damage(files);
    const std::string damaged = files.bytes(kWeightsTable);
    std::vector<Damage> found = damagedLearningFiles(files, "", {});
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0].file, kWeightsTable) << c.name;
    auto rescued = rescueLearningFiles(files, "", {});
    ASSERT_TRUE(rescued.isOk()) << c.name;
    ASSERT_EQ(rescued->size(), 1u) << c.name;
    EXPECT_EQ((*rescued)[0].from, Rescue::From::kDefaults) << c.name;
    EXPECT_EQ(files.bytes("LERNGEW-1.BAK"), damaged) << c.name;
    // No new file is written in its place, since a missing weights file already means the
    // defaults.
    EXPECT_FALSE(files.exists(kWeightsTable)) << c.name;
    EXPECT_EQ(weightsInUse(files, "", {}), fsrs::kWeights) << c.name;
    EXPECT_TRUE(damagedLearningFiles(files, "", {}).empty()) << c.name;
    EXPECT_EQ(files.bytes(kMemoryTable), states) << c.name;
    const std::vector<Text> lines = rescueLines((*rescued)[0]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Standardgewichte."_cp);
    for (const Text& line : lines) {
      EXPECT_LE(line.bytes().size(), 32u) << line.bytes();
    }
  }
  // The counterpart to the cases: the same fitted set, stored and left whole, must not be
  // reported.
  MemoryFiles files;
  ASSERT_TRUE(storeWeights(files, "", {}, fitted));
  EXPECT_TRUE(damagedLearningFiles(files, "", {}).empty()) << "a sound weights file";
}

}  // namespace
}  // namespace vok::learning
