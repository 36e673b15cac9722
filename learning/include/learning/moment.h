// A moment of the calendar as the memory states keep it: a day number
// (days since 1 January 1970) and the second of that day. Dates of the
// tables convert to and from day numbers; fractional days between two
// moments are what the scheduler calls elapsed time.
#pragma once

#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/value.h"

namespace vok::learning {

struct Moment {
  long day = 0;
  int second = 0;  // 0 to 86,399
  friend bool operator==(const Moment&, const Moment&) = default;
};

long dayNumber(const Date& d);
Date dateOfDay(long day);

// The local time of the clock as a moment.
Moment momentOf(const std::tm& t);
// The clock's local time now.
Moment nowOf(Clock& clock);

// Days from `from` to `to`, with fractions.
double daysBetween(const Moment& from, const Moment& to);

// "hh:mm:ss" and back (a text that is no time gives 0).
std::string timeText(int second);
int secondOfText(std::string_view text);

}  // namespace vok::learning
