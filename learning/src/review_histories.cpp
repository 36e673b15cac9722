/*
 * Groups logged answers into one history per English text, German text and direction, with one
 * review per day. Records must come in time order, since each is compared only with its history's
 * last review.
 */
#include "learning/review_histories.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "learning/memory_states.h"

namespace vok::learning {

std::vector<fsrs::History> reviewHistories(const std::vector<ReviewRecord>& records) {
  std::vector<fsrs::History> histories;
  std::unordered_map<std::string, std::size_t> index;
  std::string key;
  for (const ReviewRecord& r : records) {
    if (r.grade < fsrs::kWrong || r.direction < 1 || r.direction > kDirections) {
      continue;  // as the memory states skip them
    }
    key.assign(keyText(r.english));
    // The zero bytes keep "ab" and "c" apart from "a" and "bc".
    key += '\0';
    key += keyText(r.german);
    key += '\0';
    key += std::to_string(r.direction);
    auto [at, added] = index.try_emplace(key, histories.size());
    if (added) {
      histories.emplace_back();
    }
    std::vector<fsrs::Review>& reviews = histories[at->second].reviews;
    // Grades above right (an imported "easy") count as right, as in the states.
    const auto grade = static_cast<fsrs::Grade>(std::min(r.grade, static_cast<int>(fsrs::kRight)));
    if (reviews.empty()) {
      reviews.push_back({r.when.day, 0, grade});
    } else if (r.when.day != reviews.back().day) {
      // Right answers on days 100 and 103 give an interval of 3; a later wrong answer on day 103
      // turns that review wrong.
      reviews.push_back({r.when.day, r.when.day - reviews.back().day, grade});
    } else if (grade == fsrs::kWrong) {
      reviews.back().grade = fsrs::kWrong;
    }
  }
  return histories;
}

}  // namespace vok::learning
