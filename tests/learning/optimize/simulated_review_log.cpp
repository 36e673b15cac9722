// Writes LERNLOG.DBF into the current directory for a simulated learner
// (simulated_learner.h) whose memory differs from the default weights, so
// that voktaris-db optimize has a log to fit.
//   simulated_review_log WORDS [SEED [REVIEWS_PER_WORD]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "learning/review_log.h"
#include "learning/simulated_learner.h"
#include "platform/files.h"

// The records are gathered in memory and appended in one call, so a failure shows up once, as exit
// status 1; a missing WORDS argument gives 2.
int main(int argc, char** argv) {
  using namespace vok;
  if (argc < 2) {
    std::fprintf(stderr, "simulated_review_log WORDS [SEED]\n");
    return 2;
  }
  fsrs::Weights truth = fsrs::kWeights;
  truth[2] = 6.5;
  truth[8] = 1.95;
  truth[11] = 1.3;
  const int words = std::atoi(argv[1]);
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  const int most = argc > 3 ? std::atoi(argv[3]) : 1000;
  const std::vector<fsrs::History> log = fsrs::simulation::simulate(
      {.truth = truth, .words = words, .days = 730, .maxReviews = most, .seed = seed});
  std::vector<learning::ReviewRecord> records;
  constexpr long kFirstDay = 20000;
  // Records come out grouped by word, not sorted by time: the whole history of word 0 first, then
  // that of word 1.
  for (std::size_t k = 0; k < log.size(); ++k) {
    for (const fsrs::Review& r : log[k].reviews) {
      learning::ReviewRecord rec;
      rec.english = "word" + std::to_string(k);
      rec.german = "Wort" + std::to_string(k);
      // The second of the day comes from the word's index, so word 5 is answered at second 5 on
      // each of its days, and word 86400 wraps round to second 0.
      rec.when = {kFirstDay + r.day, static_cast<int>(k % 86400)};
      rec.grade = r.grade;
      // A gap of 0 days, as at a word's first review, is stored as -1; a gap of 3 stays 3.0.
      rec.elapsedDays = r.elapsedDays == 0 ? -1 : double(r.elapsedDays);
      rec.answerMs = 2000;
      records.push_back(rec);
    }
  }
  auto files = makePosixFiles();
  store::Status st = learning::appendReviews(*files, "", {}, records);
  if (!st) {
    std::fprintf(stderr, "%s\n", st.message().bytes().data());
    return 1;
  }
  std::printf("%zu reviews\n", records.size());
  return 0;
}
