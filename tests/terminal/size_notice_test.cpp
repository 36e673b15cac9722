#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vok::terminal {
namespace {

std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring out;
  for (const std::wstring& l : lines) {
    out += (out.empty() ? L"" : L"|") + l;
  }
  return out;
}

// The words of a text, blanks of either kind and line breaks all alike.
std::vector<std::wstring> words(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\u00A0' || c == L'\n') {
      c = L' ';
    }
  }
  std::wistringstream in(text);
  std::vector<std::wstring> out;
  for (std::wstring w; in >> w;) {
    out.push_back(w);
  }
  return out;
}

std::vector<std::wstring> words(const std::vector<std::wstring>& lines) {
  std::wstring all;
  for (const std::wstring& l : lines) {
    all += l + L' ';
  }
  return words(all);
}

// Bug: at 70 columns the notice broke inside "70 × 20", and the sentence
// saying how to get a larger terminal was missing.
TEST(SizeNoticeTest, KeepsSizesWholeAndStartsEverySentenceOnALineOfItsOwn) {
  EXPECT_EQ(joined(wrapWords(sizeNoticeText(20, 70, true), 70)),
            L"Das Terminal ist zu klein: mindestens 80 × 25 Zeichen nötig, jetzt|"
            L"70 × 20.|"
            L"Bitte vergrößern Sie das Fenster auf mindestens 80 Spalten und 25|"
            L"Zeilen; das Programm wartet so lange.");
}

TEST(SizeNoticeTest, SpellsUmlautsOutForATerminalWithoutUnicode) {
  std::wstring text = sizeNoticeText(24, 80, false);
  EXPECT_NE(text.find(L"noetig, jetzt 80\u00A0x\u00A024."), std::wstring::npos);
  EXPECT_NE(text.find(L"vergroessern"), std::wstring::npos);
  for (wchar_t c : text) {
    EXPECT_TRUE(c < 0x80 || c == L'\u00A0') << static_cast<int>(c);
  }
}

// Every width from one that fits the longest word up: no line too long,
// no word lost, broken or moved, no blank at either end of a line.
TEST(SizeNoticeTest, WrapsAtWordsForEveryWidth) {
  for (bool unicode : {true, false}) {
    std::wstring text = sizeNoticeText(10, 12, unicode);
    for (int width = 12; width <= 120; ++width) {
      SCOPED_TRACE(testing::Message() << "width " << width << (unicode ? " unicode" : " ascii"));
      std::vector<std::wstring> lines = wrapWords(text, width);
      ASSERT_FALSE(lines.empty());
      for (const std::wstring& l : lines) {
        EXPECT_LE(static_cast<int>(l.size()), width);
        EXPECT_NE(l.front(), L' ');
        EXPECT_NE(l.back(), L' ');
        EXPECT_EQ(l.find(L'\u00A0'), std::wstring::npos) << "shown as a blank";
      }
      EXPECT_EQ(words(lines), words(text));
      EXPECT_NE(joined(lines).find(unicode ? L"80 × 25" : L"80 x 25"), std::wstring::npos);
      EXPECT_NE(joined(lines).find(L"|Bitte"), std::wstring::npos);
    }
  }
}

struct NarrowCase {
  std::wstring text;
  int width;
  std::wstring lines;
};

TEST(SizeNoticeTest, CutsOnlyWordsWiderThanTheLine) {
  const NarrowCase cases[] = {
      {L"mindestens 80\u00A0×\u00A025", 5, L"minde|stens|80 ×|25"},
      {L"ab cd", 1, L"a|b|c|d"},
      {L"ab cd\nef", 5, L"ab cd|ef"},
      {L"  ab   cd  ", 2, L"ab|cd"},
      {L"ab", 0, L""},
      {L"", 10, L""},
  };
  for (const NarrowCase& c : cases) {
    EXPECT_EQ(joined(wrapWords(c.text, c.width)), c.lines) << "width " << c.width;
  }
}

}  // namespace
}  // namespace vok::terminal
