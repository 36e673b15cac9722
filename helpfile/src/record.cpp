/*
 * Turns the text of a help-file section into typed values and back. recordLines cuts a section
 * into lines; parseLine cuts a line at the delimiter and hands the fields to parseField, which
 * picks the type by the first letter and calls expandAmpersands or parseDate where needed.
 * formatLine goes the other way, one value per line with the same letters. No state is kept
 * between calls, and the views from recordLines and splitFields point into the caller's text,
 * which must outlive them.
 */
#include "helpfile/record.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "helpfile/format.h"

namespace vok::helpfile {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

// An empty line ends the records, and so does a tail without a line end: of two records, an empty
// line and a third record, two views come back.
std::vector<std::string_view> recordLines(std::string_view section) {
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t end = section.find(kLineEnd);
    if (end == std::string_view::npos || end == 0) {
      break;
    }
    lines.push_back(section.substr(0, end));
    section.remove_prefix(end + kLineEnd.size());
  }
  return lines;
}

std::vector<std::string_view> splitFields(std::string_view line, char delimiter) {
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t d = line.find(delimiter);
    if (d == std::string_view::npos) {
      fields.push_back(line);
      return fields;
    }
    fields.push_back(line.substr(0, d));
    line.remove_prefix(d + 1);
  }
}

Text expandAmpersands(TextView text) {
  // Everything left of the first "&" is final, so the work is one pass:
  // `done` holds the finished text, rest[pos..] what is still to be scanned,
  // and each step moves pos forward.
  if (text.bytes().find('&') == std::string_view::npos) {
    return Text(text);
  }
  std::string done;
  done.reserve(text.size());
  std::string rest(text.bytes());
  std::size_t pos = 0;
  while (true) {
    std::size_t amp = rest.find('&', pos);
    if (amp == std::string::npos) {
      done.append(rest, pos, std::string::npos);
      return Text::ofBytes(std::move(done));
    }
    done.append(rest, pos, amp - pos);
    std::size_t i = amp + 1;
    std::size_t firstSignificant = std::string::npos;
    std::size_t count = 0;
    // The remainder is tracked apart from count, because capping count at kMaxExpandedText would
    // change it.
    std::size_t countMod3 = 0;
    while (i < rest.size() && isDigit(rest[i])) {
      std::size_t digit = static_cast<std::size_t>(rest[i] - '0');
      if (digit != 0 && firstSignificant == std::string::npos) {
        firstSignificant = i;
      }
      count = std::min(count * 10 + digit, kMaxExpandedText);
      countMod3 = (countMod3 * 10 + digit) % 3;
      ++i;
    }
    // The character to repeat is found by the count's length without leading zeros; a missing or
    // zero count still takes one place. In "&3x" it is the x at index 2, giving "xxx". In "&xy"
    // the y is taken zero times, so the three characters vanish.
    std::size_t significant = firstSignificant == std::string::npos ? 1 : i - firstSignificant;
    std::size_t last = amp + 1 + significant;
    if (last >= rest.size()) {
      // The text ends before the character to repeat: the rest goes.
      return Text::ofBytes(std::move(done));
    }
    std::size_t next = last + 1;
    char c = rest[last];
    if (c == '&') {
      // The copies are scanned again, and each "&&&" removes itself: only
      // the remainder of three is left to go on with.
      pos = next - countMod3;
      // Writes the remainder over characters already consumed. For "&5&" it is 2, so pos goes back
      // from 3 to 1 and indexes 1 and 2 become "&&". next is at least amp + 3, so pos still lands
      // past amp and the loop ends.
      for (std::size_t k = pos; k < next; ++k) {
        rest[k] = '&';
      }
      continue;
    }
    // A count in a damaged file must not blow the text up.
    std::size_t room = kMaxExpandedText - std::min(kMaxExpandedText, done.size());
    done.append(std::min(count, room), c);
    pos = next;
  }
}

// Reads day.month.year after leading blanks and ignores text behind the year. A malformed or
// impossible date comes back empty: "5.3.92" is 5 March 1992, but "29.2.1900" fails because 1900
// is no leap year.
Date parseDate(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return {};
  }
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p) {
    while (i < text.size() && isDigit(text[i]) && digits[p] < 4) {
      parts[p] = parts[p] * 10 + (text[i] - '0');
      ++digits[p];
      ++i;
    }
    if (digits[p] == 0) {
      return {};
    }
    if (p < 2) {
      if (i >= text.size() || text[i] != '.') {
        return {};
      }
      ++i;
    }
  }
  int day = parts[0], month = parts[1], year = parts[2];
  if (digits[0] > 2 || digits[1] > 2 || digits[2] == 3) {
    return {};
  }
  if (digits[2] <= 2) {
    year += 1900;
  }
  // The month is tested first, since daysIn uses it as an index into twelve entries.
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) {
    return {};
  }
  return {year, month, day};
}

// The dots of the empty form matter when it is read back: parseField takes an all-blank D field as
// today, but hands this one to parseDate, which finds no digit and returns an empty date.
std::string formatDate(const Date& d) {
  if (d.empty()) {
    return "  .  .    ";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

std::string formatNumber(double d) {
  if (!std::isfinite(d) || d == 0) {
    return "0";
  }
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (ec != std::errc()) {
    return "0";
  }
  return std::string(buf, ptr);
}

Value parseField(std::string_view field, bool expand, const Date& today) {
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return {};
  }
  char type = field[i];
  std::string_view text = field.substr(i + 1);
  switch (type) {
    case 'C':
    case 'c':
      if (expand) {
        return Value(expandAmpersands(TextView::ofBytes(text)).release());
      }
      return Value(TextView::ofBytes(text));
    case 'N':
    case 'n':
      return Value(readNumber(text));
    case 'D':
    case 'd':
      return Value(allBlank(text) ? today : parseDate(text));
    case 'L':
    case 'l':
      // One upper-case T, Y or J at any place makes it true, so "LF" from formatLine reads back as
      // false.
      return Value(text.find_first_of("TYJ") != std::string_view::npos);
    default:
      return {};
  }
}

// Returns exactly `columns` values: fields missing at the end of the line stay default values, and
// surplus fields are ignored.
std::vector<Value> parseLine(std::string_view line, std::size_t columns, char delimiter,
                             bool expand, const Date& today) {
  std::vector<Value> values(columns);
  // The fields as splitFields gives them, without building the list.
  for (std::size_t c = 0; c < columns; ++c) {
    std::size_t d = line.find(delimiter);
    values[c] = parseField(line.substr(0, d), expand, today);
    if (d == std::string_view::npos) {
      break;
    }
    line.remove_prefix(d + 1);
  }
  return values;
}

std::optional<Text> formatLine(const Value& v) {
  std::string line;
  if (v.isText()) {
    line = 'C';
    line += v.text();
  } else if (v.isNumber()) {
    line = 'N';
    line += formatNumber(v.number());
  } else if (v.isDate()) {
    line = 'D';
    line += formatDate(v.date());
  } else if (v.isLogical()) {
    return Text::ofBytes(v.logical() ? "LT" : "LF");
  } else {
    return std::nullopt;
  }
  return Text::ofBytes(std::move(line));
}

}  // namespace vok::helpfile
