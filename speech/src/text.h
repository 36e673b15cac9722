// Small text helpers shared by the speech engine's sources (private).
#pragma once

#include <string>
#include <string_view>

namespace vok::speech::text {

// Upper case as the speech rules know it: a-z only.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') {
    s.remove_suffix(1);
  }
  return s;
}

inline std::string_view trim(std::string_view s) {
  s = trimRight(s);
  while (!s.empty() && s.front() == ' ') {
    s.remove_prefix(1);
  }
  return s;
}

// True when s holds something other than blanks, tabs, CR and LF.
inline bool hasContent(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace vok::speech::text
