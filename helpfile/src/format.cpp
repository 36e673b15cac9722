#include "helpfile/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vok::helpfile {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<DirectoryEntry> readDirectory(std::string_view head) {
  std::vector<DirectoryEntry> entries;
  std::size_t end = head.find(kDirectoryEnd);
  if (end == std::string_view::npos) {
    return entries;
  }
  for (std::size_t at = 0; at + kNamePos < end; at += kEntrySize) {
    auto field = [&](std::size_t pos, std::size_t width) {
      std::string out(width, ' ');
      for (std::size_t i = 0; i < width && at + pos + i < head.size(); ++i) {
        out[i] = head[at + pos + i];
      }
      return out;
    };
    DirectoryEntry e;
    e.offset = readDecimal(field(kOffsetPos, kOffsetWidth));
    e.length = readDecimal(field(kLengthPos, kLengthWidth));
    e.name = field(kNamePos, kNameWidth);
    entries.push_back(std::move(e));
  }
  return entries;
}

bool nameMatches(std::string_view field, std::string_view name) {
  if (name.size() > kNameWidth || name.find_first_not_of(' ') == std::string_view::npos) {
    return false;
  }
  std::string padded(name);
  padded.resize(kNameWidth, ' ');
  std::string stored(field.substr(0, kNameWidth));
  stored.resize(kNameWidth, ' ');
  return padded == stored;
}

std::optional<DirectoryEntry> findSection(std::string_view head, std::string_view name) {
  for (auto& e : readDirectory(head)) {
    if (nameMatches(e.name, name)) {
      return e;
    }
  }
  return std::nullopt;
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
  std::string text(digits);
  if (text.front() == '.') {
    text.insert(text.begin(), '0');
  }
  double value = 0;
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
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
