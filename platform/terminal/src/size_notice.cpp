/*
 * Builds the German notice for a terminal smaller than 80 by 25 and breaks text into lines of a
 * given width. The two parts share one convention: sizes are joined with no-break spaces, which
 * wrapWords does not split at and turns into plain blanks once a word is taken out.
 */
#include "terminal/size_notice.h"

#include <algorithm>
#include <utility>

namespace vok::terminal {
namespace {

constexpr wchar_t kNoBreak = L'\u00A0';

// A line left empty after trimming is dropped, so an empty paragraph adds no line.
void pushTrimmed(std::vector<std::wstring>& lines, std::wstring line) {
  while (!line.empty() && line.back() == L' ') {
    line.pop_back();
  }
  if (!line.empty()) {
    lines.push_back(std::move(line));
  }
}

std::wstring size(int cols, int rows, bool unicode) {
  std::wstring times = unicode ? L"\u00A0×\u00A0" : L"\u00A0x\u00A0";
  return std::to_wstring(cols) + times + std::to_wstring(rows);
}

}  // namespace

// Takes rows first, while size() takes and prints columns first.
std::wstring sizeNoticeText(int rows, int cols, bool unicode) {
  if (unicode) {
    return L"Das Terminal ist zu klein: mindestens " + size(80, 25, true) +
           L" Zeichen nötig, jetzt " + size(cols, rows, true) +
           L".\nBitte vergrößern Sie das Fenster auf mindestens 80 Spalten und 25 Zeilen; "
           L"das Programm wartet so lange.";
  }
  return L"Das Terminal ist zu klein: mindestens " + size(80, 25, false) +
         L" Zeichen noetig, jetzt " + size(cols, rows, false) +
         L".\nBitte vergroessern Sie das Fenster auf mindestens 80 Spalten und 25 Zeilen; "
         L"das Programm wartet so lange.";
}

std::vector<std::wstring> wrapWords(std::wstring_view text, int width) {
  std::vector<std::wstring> lines;
  // With a width of 0 the cutting loop below would erase nothing and never end.
  if (width < 1) {
    return lines;
  }
  const auto w = static_cast<std::size_t>(width);
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // One paragraph: up to the next '\n'.
    std::size_t end = std::min(text.find(L'\n', pos), text.size());
    std::wstring_view paragraph = text.substr(pos, end - pos);
    std::wstring line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
      if (paragraph[i] == L' ') {
        ++i;
        continue;
      }
      std::size_t wordEnd = std::min(paragraph.find(L' ', i), paragraph.size());
      std::wstring word(paragraph.substr(i, wordEnd - i));
      i = wordEnd;
      std::replace(word.begin(), word.end(), kNoBreak, L' ');
      // The 1 is the blank between words: at width 10, "abcd" and "efghi" just fit, 4 + 1 + 5.
      if (!line.empty() && line.size() + 1 + word.size() > w) {
        pushTrimmed(lines, std::move(line));
        line.clear();
      }
      if (!line.empty()) {
        line += L' ';
      }
      line += word;
      // A word wider than the line is cut into pieces that fill it.
      while (line.size() > w) {
        pushTrimmed(lines, line.substr(0, w));
        line.erase(0, w);
        // Only former no-break spaces can stand here: at width 4, "80 × 25" gives "80 ×", and the
        // rest " 25" loses its blank.
        while (!line.empty() && line.front() == L' ') {
          line.erase(0, 1);
        }
      }
    }
    pushTrimmed(lines, std::move(line));
    // After the last paragraph this is text.size() + 1, which ends the loop.
    pos = end + 1;
  }
  return lines;
}

}  // namespace vok::terminal
