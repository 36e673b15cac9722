// The learning history a file brings, as records of the review log
// LERNLOG.DBF (learning/review_log.h), from which the memory states are
// replayed.
//
// Anki's answers come over one for one: the time, the grade (again, hard,
// good, easy → 1, 2, 3, 3), the answer time, the direction of the card.
// KVTML keeps only a Leitner box per direction (0 to 7, how often asked
// and how often wrong, the last date): a box b ≥ 1 becomes b right answers
// that end on that date (or on the day of the import when it has none),
// spaced as a Leitner learner's promotions are: 1, 2, 4, ... days apart, so
// that the replay starts the word about where the box says it stood. The
// error count has no dates and is left out; box 0 means not learned.
// Elapsed days and the day's first review are filled in per pair and
// direction; the records come in the order the answers were given.
#pragma once

#include <vector>

#include "exchange/import_plan.h"
#include "learning/review_log.h"

namespace vok::exchange {

// `nowMs`: the import's moment, for grades without a date.
std::vector<learning::ReviewRecord> historyOf(const WordList& list, const ImportPlan& plan,
                                              int64_t nowMs);

}  // namespace vok::exchange
