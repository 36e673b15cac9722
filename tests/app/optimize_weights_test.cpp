// The fit of the weights from the progress screen: key O, a box with the
// figures before and after, Esc while it runs, too few answers.
#include "app/optimize_weights.h"

#include <gtest/gtest.h>

#include "app/progress.h"
#include "learning/review_log.h"
#include "learning/simulated_learner.h"
#include "learning/weights_file.h"
#include "platform/keys.h"
#include "vocabulary_fixture.h"

using namespace vok;
using namespace vok::test;

namespace {

class OptimizeWeights : public VocabularyScreen {
 protected:
  void SetUp() override {
    VocabularyScreen::SetUp();
    p.clock().setToday(2026, 12, 22);
    makeVocabulary({{1, "tree", "Baum"}, {1, "dog", "Hund"}});
  }
  // A learner whose memory the defaults do not describe, 600 words.
  void writeLog() {
    fsrs::Weights truth = fsrs::kWeights;
    truth[2] = 6.5;
    truth[8] = 1.95;
    truth[11] = 1.3;
    std::vector<learning::ReviewRecord> records;
    const auto log = fsrs::simulation::simulate({.truth = truth, .words = 600, .seed = 9});
    for (std::size_t k = 0; k < log.size(); ++k) {
      for (const fsrs::Review& r : log[k].reviews) {
        learning::ReviewRecord rec;
        rec.english = "word" + std::to_string(k);
        rec.german = "Wort" + std::to_string(k);
        rec.when = {20000 + r.day, 3600};
        rec.grade = r.grade;
        records.push_back(rec);
      }
    }
    ASSERT_TRUE(learning::appendReviews(ctx().files, "", {}, records));
  }
  // The rows of the result box, captured when it waits for its key.
  void captureBox() {
    p.keys().at([this] {
      for (int r = 5; r <= 18; ++r) {
        box += text(r) + "\n";
      }
    });
  }
  std::string box;
};

TEST_F(OptimizeWeights, KeyOOnTheProgressScreenFitsTheLogAndShowsTheFiguresBeforeAndAfter) {
  writeLog();
  std::string keyRow;
  p.keys().at([&] { keyRow = text(24); });
  p.keys().type('O');
  captureBox();
  p.keys().type(' ');  // closes the box
  bool back = false;
  p.keys().at([&] { back = text(1).find("Lernstand am") != std::string::npos; });
  p.keys().type(key::kEsc);
  LERNSTAND(ctx(), s);
  EXPECT_NE(keyRow.find("Gewichte anpassen: <O>   Zurück: <Escape>"), std::string::npos) << keyRow;
  EXPECT_NE(box.find("Gewichte der Wiederholungsplanung"), std::string::npos) << box;
  EXPECT_NE(box.find("Vorhersagbare Wiederholungen: "), std::string::npos) << box;
  EXPECT_NE(box.find("Log-Loss  RMSE (Klassen)"), std::string::npos) << box;
  EXPECT_NE(box.find("  bisher          0,"), std::string::npos) << box;
  EXPECT_NE(box.find("  angepasst       0,"), std::string::npos) << box;
  EXPECT_NE(box.find("Die angepassten Gewichte gelten ab jetzt."), std::string::npos) << box;
  EXPECT_TRUE(back);
  auto stored = learning::readWeights(ctx().files, "", {});
  ASSERT_TRUE(stored.isOk());
  ASSERT_TRUE(stored->has_value());
  EXPECT_NE((*stored)->weights, fsrs::kWeights);
  EXPECT_EQ((*stored)->when.day, learning::dayNumber({2026, 12, 22}));
}

TEST_F(OptimizeWeights, EscWhileItRunsLeavesTheWeightsAsTheyWere) {
  writeLog();
  p.keys().typeAhead({key::kEsc});
  captureBox();
  optimizeWeights(ctx(), s);
  EXPECT_NE(box.find("Abgebrochen: die bisherigen Gewichte bleiben."), std::string::npos) << box;
  EXPECT_FALSE(std::filesystem::exists(vocab() / learning::kWeightsTable));
}

// Regression: over a damaged LERNGEW.DBF the fit ran to its end and then
// could not keep its set; nor did it say where the damaged file went.
TEST_F(OptimizeWeights, ADamagedWeightsFileIsKeptAsABackupAndTheFittedSetStored) {
  writeLog();
  writeFile("LERNGEW.DBF", "no weights in here");
  captureBox();
  optimizeWeights(ctx(), s);
  EXPECT_NE(box.find("LERNGEW.DBF war beschädigt und bleibt als LERNGEW-1.BAK"), std::string::npos)
      << box;
  EXPECT_NE(box.find("Die angepassten Gewichte gelten ab jetzt."), std::string::npos) << box;
  EXPECT_EQ(readFile("LERNGEW-1.BAK"), "no weights in here");
  auto stored = learning::readWeights(ctx().files, "", {});
  ASSERT_TRUE(stored.isOk()) << stored.status().message().bytes();
  ASSERT_TRUE(stored->has_value());
  EXPECT_NE((*stored)->weights, fsrs::kWeights);
}

TEST_F(OptimizeWeights, WithoutAnswersNothingIsFitted) {
  std::string before = p.dump();
  captureBox();
  optimizeWeights(ctx(), s);
  EXPECT_NE(box.find("Vorhersagbare Wiederholungen: 0 (0 Vokabeln je Richtung)."),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("Zu wenige zum Anpassen (mindestens 8):"), std::string::npos) << box;
  EXPECT_FALSE(std::filesystem::exists(vocab() / learning::kWeightsTable));
  EXPECT_EQ(p.dump(), before);  // the screen as it was
}

}  // namespace
