/*
 * Scrolls a text in a small window with scripted keys and compares the rows shown with the
 * position passed to the callback. Kind 3 is the call at the start, 0 the idle call and 1 a key
 * that the viewer does not know; lines count from 1 and columns from 0. The position and the first
 * line shown are separate things: near the ends of the text the position moves while the window
 * stands still. Esc ends the viewer, and the platform supplies one when the script is used up.
 */
#include "widgets/text_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::literals;

namespace {

using Call = std::tuple<int, int, int>;  // kind, line, column

// Thirty short lines and one wide line in a five-row, twenty-column window.
class TextViewerTest : public ::testing::Test {
 protected:
  // Rows 2 to 6 and columns 10 to 29, both ends included.
  static constexpr Rect kArea{2, 10, 6, 29};

  TextViewerTest() {
    for (int i = 1; i <= 30; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "Zeile %02d\r\n", i);
      text += line;
    }
    text += wide() + "\r\n";
  }

  // Neighbouring columns hold different letters, so a sideways shift by even one column shows in
  // the comparison.
  static std::string wide() {
    std::string s;
    for (int i = 0; i < 50; ++i) {
      s += static_cast<char>('A' + i % 26);
    }
    return s;  // 50 characters
  }

  void view(std::initializer_list<int> keys, ViewerOptions options = {}) {
    p.keys().type(keys);
    textViewer(
        p.context(), kArea, TextView::ofBytes(text),
        [this](int kind, int line, int column) {
          calls.emplace_back(kind, line, column);
          return 0;
        },
        options);
  }

  std::string shown(int r) { return p.screen().textAt(kArea.top + r, kArea.left, 20); }
  // Where the viewer was when it went idle after the keys.
  Call lastIdle() const {
    // Searches from the back, since a run makes several idle calls. Without one the result is all
    // zeros, which cannot be mistaken for a real position because lines start at 1.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (std::get<0>(*it) == 0) {
        return *it;
      }
    }
    return {};
  }

  HeadlessPlatform p;
  std::string text;
  std::vector<Call> calls;
};

// `n` times Down, then the keys `then`.
std::vector<int> downs(int n, std::initializer_list<int> then = {}) {
  std::vector<int> keys(static_cast<std::size_t>(n), key::kDown);
  keys.insert(keys.end(), then);
  return keys;
}

struct ScrollCase {
  const char* what;
  std::vector<int> keys;
  std::string firstRow;
  int line;
  int column;
};

TEST_F(TextViewerTest, KeysScrollTheView) {
  using namespace key;
  const std::string w = wide();
  const ScrollCase cases[] = {
      {"start", {}, "Zeile 01", 1, 0},
      {"Down scrolls one line", {kDown}, "Zeile 02", 2, 0},
      {"Return scrolls one line", {kReturn, kReturn}, "Zeile 03", 3, 0},
      {"Up at the top stays", {kUp}, "Zeile 01", 1, 0},
      {"PgDn scrolls a page", {kPgDn}, "Zeile 06", 6, 0},
      {"PgUp scrolls back", {kPgDn, kPgDn, kPgUp}, "Zeile 06", 6, 0},
      {"Ctrl+PgDn goes to the end", {kCtrlPgDn}, "Zeile 27", 31, 0},
      {"Ctrl+PgUp goes back to the start", {kCtrlPgDn, kCtrlPgUp}, "Zeile 01", 1, 0},
      {"Down at the end moves inside the view", downs(28), "Zeile 27", 29, 0},
      {"PgDn at the end goes to the last line", downs(26, {kPgDn}), "Zeile 27", 31, 0},
      {"Up scrolls before it moves inside the view", {kCtrlPgDn, kUp}, "Zeile 26", 30, 0},
      {"Ctrl+End goes to the last line", {kCtrlEnd}, "Zeile 27", 31, 0},
      {"Ctrl+Home goes to the first line", {kCtrlEnd, kCtrlHome}, "Zeile 01", 1, 0},
      {"End goes to the last line when its line is in view", {kEnd}, "Zeile 27", 31, 0},
      {"Home goes to the first line when its line is in view", {kPgDn, kHome}, "Zeile 01", 1, 0},
      {"Ctrl+Right goes to the next word", {kCtrlRight}, "Zeile 01", 1, 6},
      {"Ctrl+Left goes back a word", {kCtrlRight, kCtrlLeft}, "Zeile 01", 1, 0},
  };
  for (const auto& c : cases) {
    calls.clear();
    HeadlessPlatform fresh;
    for (int k : c.keys) {
      fresh.keys().type(k);
    }
    textViewer(fresh.context(), kArea, TextView::ofBytes(text),
               [&](int kind, int line, int column) {
                 calls.emplace_back(kind, line, column);
                 return 0;
               });
    EXPECT_EQ(fresh.screen().textAt(kArea.top, kArea.left, 8), c.firstRow) << c.what;
    EXPECT_EQ(lastIdle(), (Call{0, c.line, c.column})) << c.what;
  }
}

TEST_F(TextViewerTest, WideLinesScrollSideways) {
  view({key::kCtrlPgDn, key::kRight, key::kRight, key::kRight});
  EXPECT_EQ(shown(4), wide().substr(3, 20));
  // The whole window shifts, not just the wide line: three columns are gone from the short lines
  // as well.
  EXPECT_EQ(shown(0), "le 27               ");
  EXPECT_EQ(lastIdle(), (Call{0, 31, 3}));

  calls.clear();
  view({key::kCtrlPgDn, key::kEnd});
  // End puts the position on the last character, column 49, and shifts only as far as needed: 50 -
  // 20 = 30 columns.
  EXPECT_EQ(shown(4), wide().substr(30, 20));
  EXPECT_EQ(lastIdle(), (Call{0, 31, 49}));

  calls.clear();
  view({key::kCtrlPgDn, key::kEnd, key::kHome});
  EXPECT_EQ(shown(4), wide().substr(0, 20));
}

TEST_F(TextViewerTest, RightStopsWhenTheWidestLineIsInView) {
  // More than the 30 steps that bring the end of the wide line into view; the ten left over must
  // have no effect.
  std::vector<int> keys(40, key::kRight);
  p.keys().type({key::kCtrlPgDn});
  for (int k : keys) {
    p.keys().type(k);
  }
  view({});
  EXPECT_EQ(shown(4), wide().substr(30, 20));
}

TEST_F(TextViewerTest, LongLinesAreCutAtTheLineLength) {
  text = wide() + "\r\nkurz";
  // The first option is the line length. The 50 characters break into pieces of 20, 20 and 10,
  // each taking a row of its own.
  view({}, ViewerOptions{20, 4});
  EXPECT_EQ(shown(0), wide().substr(0, 20));
  EXPECT_EQ(shown(1), wide().substr(20, 20));
  EXPECT_EQ(shown(2), wide().substr(40, 10) + std::string(10, ' '));
  EXPECT_EQ(shown(3), "kurz                ");  // text after the last line end is shown
  EXPECT_EQ(shown(4), std::string(20, ' '));
}

TEST_F(TextViewerTest, LayoutOfLineEndsAndTabs) {
  text = "a\tb\r\n\r\nc\nd";
  view({});
  // The tab fills up to the next multiple of four columns, so "b" stands in column 4. The empty
  // line keeps a row, and a lone line feed ends a line just as a carriage return with line feed
  // does.
  EXPECT_EQ(shown(0).substr(0, 6), "a   b ");
  EXPECT_EQ(shown(1).substr(0, 2), "  ");
  EXPECT_EQ(shown(2).substr(0, 2), "c ");
  EXPECT_EQ(shown(3).substr(0, 2), "d ");
}

TEST_F(TextViewerTest, CallbackKindsStartIdleAndUnknownKey) {
  view({'x', key::kDown});
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}));
}

TEST_F(TextViewerTest, IdleCallWaitsForTheKeysTypedAhead) {
  p.keys().typeAhead({key::kDown, key::kDown, key::kDown});
  view({});
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 0}, {0, 4, 0}}));
}

// A callback that throws the typed-ahead keys away when it meets a key the
// viewer does not know: the keys behind it are lost, those before it not.
TEST_F(TextViewerTest, UnknownKeyReachesTheCallbackBeforeTheKeysBehindIt) {
  p.keys().typeAhead({key::kDown, 'x', key::kDown, key::kDown});
  textViewer(p.context(), kArea, TextView::ofBytes(text), [&](int kind, int, int) {
    if (kind == 1) {
      p.keyboard().discard();
    }
    return 0;
  });
  EXPECT_EQ(shown(0).substr(0, 8), "Zeile 02");
}

TEST_F(TextViewerTest, EscEndsTheViewer) {
  view({key::kDown, key::kEsc, key::kDown});
  // The Down behind Esc is still in the queue: the viewer reads nothing after its end key.
  EXPECT_EQ(p.keys().remaining(), 1u);
  EXPECT_EQ(shown(0).substr(0, 8), "Zeile 02");
}

TEST_F(TextViewerTest, HandlerKeyRunsItsHandlerNotTheCallback) {
  int ran = 0;
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall&) { ++ran; });
  view({key::kF1, key::kDown});
  EXPECT_EQ(ran, 1);
  for (const auto& c : calls) {
    EXPECT_NE(std::get<0>(c), 1);
  }
  EXPECT_EQ(shown(0).substr(0, 8), "Zeile 02");
}

TEST_F(TextViewerTest, EmptyTextShowsABlankWindow) {
  text.clear();
  // Old text in the window, so the check shows that the viewer blanks the rows even without a line
  // to draw.
  p.screen().write(kArea.top, kArea.left, "alt"_cp);
  view({key::kDown, key::kRight, key::kEnd, key::kCtrlPgDn});
  EXPECT_EQ(shown(0), std::string(20, ' '));
  EXPECT_EQ(lastIdle(), (Call{0, 1, 0}));
}

// Home, End, Ctrl+Home and Ctrl+End moved only the hidden position inside
// the view: the help window did not change at all.
TEST_F(TextViewerTest, HomeAndEndKeysChangeWhatIsShown) {
  for (int k : {key::kEnd, key::kCtrlEnd}) {
    HeadlessPlatform fresh;
    fresh.keys().type({k});
    // The viewer also runs without a callback; only the screen is checked here.
    textViewer(fresh.context(), kArea, TextView::ofBytes(text), nullptr);
    EXPECT_EQ(fresh.screen().textAt(kArea.top + 4, kArea.left, 20), wide().substr(0, 20)) << k;
    EXPECT_EQ(fresh.screen().textAt(kArea.top, kArea.left, 20), "Zeile 27            ") << k;
  }
  for (int k : {key::kHome, key::kCtrlHome}) {
    HeadlessPlatform fresh;
    fresh.keys().type({key::kPgDn, key::kPgDn, k});
    textViewer(fresh.context(), kArea, TextView::ofBytes(text), nullptr);
    EXPECT_EQ(fresh.screen().textAt(kArea.top, kArea.left, 20), "Zeile 01            ") << k;
  }
}

}  // namespace
