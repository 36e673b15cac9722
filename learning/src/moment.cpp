/*
 * Converts between calendar dates, times of day and a serial day count, so that other code can do
 * arithmetic on moments. A moment pairs that day count with a second of the day, both taken from
 * the broken-down local time of the clock.
 */
#include "learning/moment.h"

#include <cstdio>

namespace vok::learning {

// Days from civil dates in the proleptic Gregorian calendar.
long dayNumber(const Date& d) {
  // The year is shifted to start in March, which puts the leap day at its end; 1970-01-01 comes
  // out as day 0.
  long y = d.year - (d.month <= 2 ? 1 : 0);
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long mp = (d.month + 9) % 12;
  long doy = (153 * mp + 2) / 5 + d.day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date dateOfDay(long day) {
  long z = day + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

Moment momentOf(const std::tm& t) {
  return {dayNumber({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}),
          (t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec};
}

Moment nowOf(Clock& clock) { return momentOf(clock.localTime()); }

double daysBetween(const Moment& from, const Moment& to) {
  // The seconds may differ negatively: day 10 at 18:00 to day 11 at 06:00 gives 1 - 0.5 = 0.5.
  return static_cast<double>(to.day - from.day) + (to.second - from.second) / 86400.0;
}

std::string timeText(int second) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (second / 3600) % 24, (second / 60) % 60,
                second % 60);
  return buf;
}

// Malformed text gives 0, the same result as midnight; characters after the eighth are ignored.
int secondOfText(std::string_view text) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') {
    return 0;
  }
  auto two = [&](std::size_t i) {
    char a = text[i];
    char b = text[i + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
  };
  int h = two(0);
  int m = two(3);
  int s = two(6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
    return 0;
  }
  return (h * 60 + m) * 60 + s;
}

}  // namespace vok::learning
