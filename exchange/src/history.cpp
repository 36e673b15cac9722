/*
 * Turns what a word list knows of past learning into log records for the words of a plan. Planned
 * words lead back to their pairs by index, so list and plan must belong together. Dated reviews
 * and answers made up from Leitner boxes are put into one time order per word, the gaps are
 * counted within a direction, and the finished records are sorted once more over all words.
 */
#include "exchange/history.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace vok::exchange {

namespace {

constexpr int64_t kDayMs = 86400000;

learning::Moment momentOfMs(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return learning::momentOf(local);
}

int directionOf(Direction d) {
  return d == Direction::kGermanToEnglish ? learning::kToEnglish : learning::kToGerman;
}

}  // namespace

std::vector<learning::ReviewRecord> historyOf(const WordList& list, const ImportPlan& plan,
                                              int64_t nowMs) {
  std::vector<learning::ReviewRecord> out;
  for (const PlannedWord& w : plan.words) {
    const WordPair& p = list.pairs[w.pair];
    struct Answer {
      int64_t ms;
      int grade;
      int direction;
      long answerMs;
    };
    std::vector<Answer> answers;
    for (const Review& r : p.reviews) {
      answers.push_back(
          {r.timeMs, std::clamp(r.grade, 1, 3), directionOf(r.direction), r.answerMs});
    }
    // A box becomes that many right answers, the last at the grade's date, or now when it has
    // none. Going back, the gap is 2^(k-2) days, at least one: box 4 gives answers at the last
    // date and 4, 6 and 7 days before it. Box 0 gives none.
    for (const LeitnerGrade& g : p.grades) {
      const int64_t last = g.timeMs > 0 ? g.timeMs : nowMs;
      int64_t at = last;
      std::vector<int64_t> times;
      for (int k = g.box; k >= 1; --k) {
        times.push_back(at);
        at -= (int64_t{1} << (k - 2 >= 0 ? k - 2 : 0)) * kDayMs;
      }
      for (auto it = times.rbegin(); it != times.rend(); ++it) {
        answers.push_back({*it, 3, directionOf(g.direction), 0});
      }
    }
    std::stable_sort(answers.begin(), answers.end(),
                     [](const Answer& a, const Answer& b) { return a.ms < b.ms; });
    std::map<int, learning::Moment> previous;  // by direction
    for (const Answer& a : answers) {
      learning::ReviewRecord r;
      r.english = w.english;
      r.german = w.german;
      r.direction = a.direction;
      r.when = momentOfMs(a.ms);
      r.grade = a.grade;
      r.answerMs = a.answerMs;
      // The first answer in a direction has no predecessor, so elapsedDays and firstOfDay keep the
      // record's defaults.
      auto before = previous.find(a.direction);
      if (before != previous.end()) {
        r.elapsedDays = learning::daysBetween(before->second, r.when);
        r.firstOfDay = before->second.day != r.when.day;
      }
      previous[a.direction] = r.when;
      out.push_back(std::move(r));
    }
  }
  // The log keeps answers in the order they were given, across pairs too.
  std::stable_sort(
      out.begin(), out.end(), [](const learning::ReviewRecord& a, const learning::ReviewRecord& b) {
        return a.when.day != b.when.day ? a.when.day < b.when.day : a.when.second < b.when.second;
      });
  return out;
}

}  // namespace vok::exchange
