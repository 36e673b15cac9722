/*
 * Shows help texts in framed windows on a headless screen and compares the screen rows, the key
 * queue and the clock afterwards. The fixture holds the texts, the platform and the
 * TextWindowState that links one call to the next: a call with a text opens a window, and a later
 * call with the state alone closes one that was left open. Tests that open a second window
 * therefore make the closing call first, unless the window was a timed one that closed itself.
 */
#include "toolkit/text_window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "support/help_builder.h"
#include "support/screen_rows.h"

using namespace vok;
using namespace vok::literals;
using vok::test::crlf;
using vok::test::rowOf;

namespace {

std::string lines(int n, const std::string& prefix = "Zeile ") {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += prefix + std::to_string(i) + "\n";
  }
  return s;
}

class TextWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    texts = {{"DREISSIG", lines(30)},
             {"BREIT", std::string(90, 'b') + "\nkurz\n"},
             {"OFFEN", "eins\nzwei\ndrei ohne Ende"},
             {"LEER", "\n\n\n"},
             {"GLOCKE", "\aversteckt\nsichtbar\n"},
             {"INFO", "Information\n"}};
    // Bound by reference, so the conversion replaces the texts in the map itself.
    for (auto& [name, text] : texts) {
      text = crlf(text);
    }
  }
  int show(const char* name, const TextWindowArgs& a) {
    return H_TEXTFE(p.context(), state, TextView::ofBytes(texts.at(name)), a);
  }
  static TextWindowArgs automatic() {
    TextWindowArgs a;
    // The value 100 in all four edges lets the window choose its own place and size.
    a.top = a.left = a.bottom = a.right = 100;
    return a;
  }

  std::map<std::string, std::string> texts;
  HeadlessPlatform p;
  TextWindowState state;
};

}  // namespace

TEST_F(TextWindow, ThirtyLinesShowTwentyThreeOrTwentyTwoWithAHintRow) {
  EXPECT_EQ(show("DREISSIG", automatic()), 0);
  // The longest line, "Zeile 10", has 8 characters; with a blank and a border on each side the
  // frame is 12 wide and starts at (80 - 12) / 2 = 34. Of the 25 rows the frame takes two, which
  // leaves 23 for text.
  EXPECT_EQ(p.row(0), rowOf(34, "┌──────────┐"));
  EXPECT_EQ(p.row(1), rowOf(34, "│ Zeile 1  │"));
  EXPECT_EQ(p.row(23), rowOf(34, "│ Zeile 23 │"));
  EXPECT_EQ(p.row(24), rowOf(34, "└──────────┘"));
  H_TEXTFE(p.context(), state);

  TextWindowArgs a = automatic();
  a.hintRow = 24;
  a.hint = "Hinweis"_cp;
  EXPECT_EQ(show("DREISSIG", a), 0);
  EXPECT_EQ(p.row(22), rowOf(34, "│ Zeile 22 │"));
  // The hint occupies row 24, so the bottom border moves up one row and costs one line of text.
  EXPECT_EQ(p.row(23), rowOf(34, "└──────────┘"));
  EXPECT_EQ(p.row(24), rowOf(36, "Hinweis"));
}

TEST_F(TextWindow, LongLinesAreCutAndTheLastLineNeedsItsEnd) {
  TextWindowArgs a;
  a.top = 2;
  a.left = 10;
  a.bottom = 8;
  a.right = 40;
  a.centred = false;
  EXPECT_EQ(show("BREIT", a), 0);
  EXPECT_EQ(p.screen().textAt(3, 12, 27), std::string(27, 'b'));  // inner width 40-10-3
  // The text fills columns 12 to 38; column 39 stays blank before the border at 40.
  EXPECT_EQ(p.screen().textAt(3, 39, 1), " ");
  H_TEXTFE(p.context(), state);

  EXPECT_EQ(show("OFFEN", automatic()), 0);
  std::string all = p.dump();
  EXPECT_NE(all.find("zwei"), std::string::npos);
  // The last line has no line end and is left out, although the two before it are shown.
  EXPECT_EQ(all.find("drei"), std::string::npos);
}

TEST_F(TextWindow, EmptySectionsAndTheBellCharacter) {
  EXPECT_EQ(show("LEER", automatic()), kTextWindowEmpty);
  // An empty screen dumps as one bare line feed for each of its 25 rows, so no frame was drawn.
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
  EXPECT_EQ(show("GLOCKE", automatic()), 0);
  EXPECT_EQ(p.dump().find("versteckt"), std::string::npos);
  EXPECT_NE(p.dump().find("sichtbar"), std::string::npos);
}

TEST_F(TextWindow, TimedWindowClosesOnAnyKeyAndSwallowsIt) {
  p.screen().write(12, 0, Text::ofBytes(std::string(80, '#')));
  std::string before = p.dump();
  TextWindowArgs a = automatic();
  a.wait = 120;
  a.hintRow = 24;
  a.hint = "Hauptmenü: <Escape>"_cp;
  // Runs when the window reaches this place in the key queue, before it gets the x, so it sees the
  // window while it is open.
  p.keys().at([&] { EXPECT_NE(p.dump().find("Information"), std::string::npos); });
  p.keys().type('x');
  EXPECT_EQ(show("INFO", a), 0);
  EXPECT_EQ(p.dump(), before);
  EXPECT_EQ(p.keyboard().inkey(), 0);  // the key did not reach the caller
  EXPECT_FALSE(state.cH_TextfeF);

  double t0 = p.clock().now();
  EXPECT_EQ(show("INFO", a), 0);  // no key: it closes after 120 seconds
  // The platform's clock is virtual: the wait moves it on by 120 seconds without the test taking
  // that long.
  EXPECT_DOUBLE_EQ(p.clock().now() - t0, 120);
  EXPECT_EQ(p.dump(), before);
}

TEST_F(TextWindow, AWindowLeftOpenIsClosedByTheCallWithoutArguments) {
  EXPECT_EQ(H_TEXTFE(p.context(), state), 0);  // nothing open: nothing happens
  std::string before = p.dump();
  TextWindowArgs a = automatic();
  a.hintRow = 24;
  a.hint = "Hinweis"_cp;
  EXPECT_EQ(show("INFO", a), 0);
  EXPECT_NE(p.dump(), before);
  ASSERT_TRUE(state.cH_TextfeF);
  EXPECT_EQ(H_TEXTFE(p.context(), state), 0);
  EXPECT_EQ(p.dump(), before);

  a.wait = 100;  // stays for good
  EXPECT_EQ(show("INFO", a), 0);
  // With no window noted in the state, the closing call below finds nothing to close and the text
  // remains.
  EXPECT_FALSE(state.cH_TextfeF);
  H_TEXTFE(p.context(), state);
  EXPECT_NE(p.dump(), before);
}

// F1 in the information window closed it instead of showing the help
// chapter: the timed wait read its key past the program-wide handlers.
TEST_F(TextWindow, AHandledKeyRunsItsHandlerAndTheTimedWindowStays) {
  std::string before = p.dump();
  int ran = 0;
  bool windowWhileHandled = false;
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ++ran;
    windowWhileHandled = p.dump().find("Information") != std::string::npos;
    EXPECT_EQ(call.function, "H_TEXTFE");
  });
  TextWindowArgs a = automatic();
  a.wait = 120;
  // Both flags start false, so a handler or a queue step that never ran fails the test too.
  bool stillShown = false;
  p.keys().type(key::kF1);
  p.keys().at([&] { stillShown = p.dump().find("Information") != std::string::npos; });
  // The order in the queue matters: F1 runs the handler, the step after it looks at the screen,
  // and Esc, which has no handler, ends the wait.
  p.keys().type(key::kEsc);
  EXPECT_EQ(show("INFO", a), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(windowWhileHandled);
  EXPECT_TRUE(stillShown) << "the window stays after the handler";
  EXPECT_EQ(p.dump(), before) << "Esc closes it";
  EXPECT_EQ(p.keyboard().inkey(), 0);
}
