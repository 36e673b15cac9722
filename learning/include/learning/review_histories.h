// The review log cut into the optimizer's training histories: one per pair
// and direction, one review per day, in the order they were given.
//
// A day's review is its first answer; its grade is the one the memory
// state took for the day, so a wrong repetition later that day makes it
// wrong, and an imported "easy" is right. Records the memory states skip
// (no grade, no direction) are skipped here too. Elapsed time is whole calendar days since the day
// of the previous review, as the scheduler counts it.
#pragma once

#include <vector>

#include "learning/optimizer.h"
#include "learning/review_log.h"

namespace vok::learning {

std::vector<fsrs::History> reviewHistories(const std::vector<ReviewRecord>& records);

}  // namespace vok::learning
