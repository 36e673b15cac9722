// Whole screen rows as a test expects them: text placed at a column in an
// otherwise blank row, and the attributes of a row as runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace vok::test {

// A row of 80 cells in UTF-8: `col` blanks, `utf8`, blanks to the end.
inline std::string rowOf(int col, std::string_view utf8) {
  std::string out(static_cast<std::size_t>(col), ' ');
  out += utf8;
  int cells = col;
  for (unsigned char c : utf8) {
    cells += (c & 0xC0) != 0x80 ? 1 : 0;
  }
  out.append(static_cast<std::size_t>(cells < kCols ? kCols - cells : 0), ' ');
  return out;
}

// `n` copies of `s` (a frame's line, "─").
inline std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

// The attributes of row `r` as runs "attr*count", e.g. "07*34 1F*12 07*34".
inline std::string attributeRuns(const Screen& screen, int r) {
  std::string out;
  int c = 0;
  while (c < kCols) {
    uint8_t a = screen.cell(r, c).attr;
    int n = 0;
    while (c < kCols && screen.cell(r, c).attr == a) {
      ++n;
      ++c;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", a, n);
    out += buf;
  }
  return out;
}

}  // namespace vok::test
