#include "helpfile/format.h"

#include <algorithm>
#include <cstdio>

namespace vok::helpfile {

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

long readDecimal(std::string_view field) {
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return 0;
  }
  bool negative = false;
  if (field[i] == '-' || field[i] == '+') {
    negative = field[i] == '-';
    ++i;
  }
  long value = 0;
  // The fields are at most 7 digits wide; the cap only guards odd callers.
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = std::min(value * 10 + (field[i] - '0'), 999'999'999L);
  }
  return negative ? -value : value;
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
