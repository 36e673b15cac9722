#include "helpfile/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vok::helpfile {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

// Byte `i` of the head; bytes it does not hold read as blanks.
char headByte(std::string_view head, std::size_t i) { return i < head.size() ? head[i] : ' '; }

std::string headField(std::string_view head, std::size_t pos, std::size_t width) {
  std::string out(width, ' ');
  for (std::size_t i = 0; i < width; ++i) {
    out[i] = headByte(head, pos + i);
  }
  return out;
}

// A number field of the head; read in place when the head holds all of it.
long headDecimal(std::string_view head, std::size_t pos, std::size_t width) {
  if (pos + width <= head.size()) {
    return readDecimal(head.substr(pos, width));
  }
  return readDecimal(headField(head, pos, width));
}

DirectoryEntry entryAt(std::string_view head, std::size_t at) {
  DirectoryEntry e;
  e.offset = headDecimal(head, at + kOffsetPos, kOffsetWidth);
  e.length = headDecimal(head, at + kLengthPos, kLengthWidth);
  e.name = headField(head, at + kNamePos, kNameWidth);
  return e;
}

bool validName(std::string_view name) {
  return name.size() <= kNameWidth && name.find_first_not_of(' ') != std::string_view::npos;
}

// nameMatches on the name field at `pos` of the head, without copying it.
bool nameAt(std::string_view head, std::size_t pos, std::string_view name) {
  for (std::size_t i = 0; i < kNameWidth; ++i) {
    char wanted = i < name.size() ? name[i] : ' ';
    if (headByte(head, pos + i) != wanted) {
      return false;
    }
  }
  return true;
}

// Calls f(at) for the start of each entry that counts, until f returns true.
template <typename F>
void forEachEntry(std::string_view head, F f) {
  std::size_t end = head.find(kDirectoryEnd);
  if (end == std::string_view::npos) {
    return;
  }
  for (std::size_t at = 0; at + kNamePos < end; at += kEntrySize) {
    if (f(at)) {
      return;
    }
  }
}

}  // namespace

std::vector<DirectoryEntry> readDirectory(std::string_view head) {
  std::vector<DirectoryEntry> entries;
  forEachEntry(head, [&](std::size_t at) {
    entries.push_back(entryAt(head, at));
    return false;
  });
  return entries;
}

bool nameMatches(std::string_view field, std::string_view name) {
  if (!validName(name)) {
    return false;
  }
  return nameAt(field.substr(0, kNameWidth), 0, name);
}

std::optional<DirectoryEntry> findSection(std::string_view head, std::string_view name) {
  std::optional<DirectoryEntry> found;
  if (!validName(name)) {
    return found;
  }
  // The first match; no entry is built for the others.
  forEachEntry(head, [&](std::size_t at) {
    if (nameAt(head, at + kNamePos, name)) {
      found = entryAt(head, at);
    }
    return found.has_value();
  });
  return found;
}

double readNumber(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return 0;
  }
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  std::size_t digitsStart = i;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
    }
  }
  std::string_view digits = s.substr(digitsStart, i - digitsStart);
  if (digits.empty() || digits == ".") {
    return 0;
  }
  std::string withZero;
  if (digits.front() == '.') {
    withZero = "0";
    withZero += digits;
    digits = withZero;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                   std::chars_format::fixed);
  if (ec != std::errc() || !std::isfinite(value)) {
    return 0;
  }
  if (value == 0) {
    return 0;  // no negative zero
  }
  return negative ? -value : value;
}

long readDecimal(std::string_view field) {
  // The fields are at most 7 digits wide; the cap only guards odd callers.
  double d = std::clamp(std::trunc(readNumber(field)), -999'999'999.0, 999'999'999.0);
  return static_cast<long>(d);
}

std::string formatEntry(long offset, long length, std::string_view name) {
  char buf[kOffsetWidth + kLengthWidth + 1];
  std::snprintf(buf, sizeof buf, "%07ld%05ld", offset, length);
  std::string out(buf, kOffsetWidth + kLengthWidth);
  std::string padded(name.substr(0, kNameWidth));
  padded.resize(kNameWidth, ' ');
  out += padded;
  out += kLineEnd;
  return out;
}

}  // namespace vok::helpfile
