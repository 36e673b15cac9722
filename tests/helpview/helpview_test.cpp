/*
 * Runs the help viewer against a headless screen of 25 rows and 80 columns. A test writes a small
 * help file, opens it to a handle and shows its sections by direct painting, by F1 or in the text
 * window. Keys are queued before the call that shows a window, because that same call reads them.
 * Checks queued between the keys run when the reading reaches them, so they see the window while
 * it is still open.
 */
#include "helpview/helpview.h"

#include <gtest/gtest.h>

#include "helpfile/sections.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "support/help_builder.h"
#include "support/screen_rows.h"
#include "toolkit/prompts.h"

using namespace vok;
using namespace vok::test;

namespace {

class HelpView : public ::testing::Test {
 protected:
  // The program path is set before the open, which gets the bare file name. A handle of 0 or more
  // means success.
  void open(const std::vector<Section>& sections) {
    writeFile(tmp.path() / "VOKTARIS.HLP", helpFileBytes(sections));
    p.context().programPath = (tmp.path() / "voktaris").string();
    handle = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    ASSERT_GE(handle, 0);
  }
  void installHelp() {
    // The handler reads handle when F1 is pressed, so it uses the file opened last.
    p.keyboard().setHandler(
        key::kF1, [this](const HandlerCall& c) { ONLINE_HIL(p.context(), handle, "W+/G", c); });
  }

  TempDir tmp;
  HeadlessPlatform p;
  int handle = -1;
};

// A row of the help window (rows 6 to 18, columns 9 to 70) showing `text`.
std::string helpRow(const std::string& text) {
  // "Kapitel Einheit" has 15 characters and gets 45 blanks. The padding counts bytes, so the text
  // must be ASCII and at most 60 long, or the unsigned subtraction wraps.
  return rowOf(9, "│" + text + std::string(60 - text.size(), ' ') + "│");
}

}  // namespace

TEST_F(HelpView, PaintingShowsWhatFitsAndClearsTheRest) {
  open({{"LOGO", "eins\nzwei\ndrei\nvier\n"}, {"KURZ", "oben\n"}});
  p.screen().clear({0, 0, 24, 79}, 0x11);
  // Rows 2 to 4 and columns 5 to 20 hold three lines of 16 characters, so the fourth line "vier"
  // is cut off.
  EXPECT_EQ(H_TEXT(p.context(), handle, "LOGO", {2, 5, 4, 20}, "W+/B"), 0);
  EXPECT_EQ(p.screen().textAt(2, 5, 16), "eins            ");
  EXPECT_EQ(p.screen().textAt(4, 5, 4), "drei");
  EXPECT_EQ(p.dump().find("vier"), std::string::npos);
  // The colour fills the area to its last column although "drei" ends at column 8; column 21 keeps
  // the 0x11 set before.
  EXPECT_EQ(p.screen().cell(4, 20).attr, 0x1F);
  EXPECT_EQ(p.screen().cell(4, 21).attr, 0x11);

  EXPECT_EQ(H_TEXT(p.context(), handle, "KURZ", {10, 0, 12, 79}, "W/N"), 0);
  EXPECT_EQ(p.screen().cell(12, 0).attr, 0x07);  // cleared below the text

  std::string before = p.dump();
  // An unknown section gives a negative result and must leave the screen untouched.
  EXPECT_LT(H_TEXT(p.context(), handle, "FEHLT"), 0);
  EXPECT_EQ(p.dump(), before);
}

TEST_F(HelpView, F1ShowsTheChapterOfTheInnermostFunctionThatHasOne) {
  struct Case {
    bool withEinheit;
    const char* expected;
  } cases[] = {{true, "Kapitel Einheit"}, {false, "Kapitel Hauptmenue"}};
  for (const auto& c : cases) {
    std::vector<Section> sections = {{"HAUPTMENUE", "Kapitel Hauptmenue\n"}};
    if (c.withEinheit) {
      sections.push_back({"EINHEIT", "Kapitel Einheit\n"});
    }
    open(sections);
    installHelp();
    // The innermost function comes last. H_MENUE and TRAINING never have a chapter, so the search
    // passes over H_MENUE to EINHEIT, or on to HAUPTMENUE when EINHEIT has none.
    ActiveFunction a(p.context().keyboard.trace(), "HAUPTMENUE");
    ActiveFunction b(p.context().keyboard.trace(), "TRAINING");
    ActiveFunction d(p.context().keyboard.trace(), "EINHEIT");
    ActiveFunction e(p.context().keyboard.trace(), "H_MENUE");
    // Without this flag the checks in the callback could be skipped unnoticed.
    bool seen = false;
    p.keys().at([&] {
      seen = true;
      EXPECT_EQ(p.row(6), rowOf(9, "┌" + repeated("─", 60) + "┐")) << p.dump();
      EXPECT_EQ(p.row(7), helpRow(c.expected)) << p.dump();
      EXPECT_EQ(p.row(8), helpRow(""));
      EXPECT_EQ(p.row(23), rowOf(29, "VOKTARIS Hilfefunktion"));
      EXPECT_EQ(p.row(24),
                rowOf(5, "Beenden: <Return> oder <Escape>  Scrollen: <Cursor>  Blättern: <Bild>"));
    });
    p.keys().type(key::kEsc);
    std::string before = p.dump();
    EXPECT_TRUE(p.keyboard().dispatch(key::kF1, {"H_MENUE", 0, ""}));
    EXPECT_TRUE(seen);
    EXPECT_EQ(p.dump(), before);
  }
}

TEST_F(HelpView, MissingChapterAndF1InsideTheHelpWindow) {
  open({{"ANDERES", "x\n"}});
  installHelp();
  ActiveFunction a(p.context().keyboard.trace(), "HAUPTMENUE");
  int waits = 0;
  p.keys().at([&] {
    ++waits;
    EXPECT_EQ(p.row(7), helpRow("Zu diesem Kapitel sind keine"));
    EXPECT_EQ(p.row(8), helpRow("Hilfe-Informationen vorhanden!"));
  });
  // F1 inside the help window opens nothing more; Return closes it.
  p.keys().type({key::kF1, key::kReturn});
  p.keyboard().dispatch(key::kF1, {"HAUPTMENUE", 0, ""});
  EXPECT_EQ(waits, 1);
  // An empty queue shows that the one window read both F1 and Return.
  EXPECT_TRUE(p.keys().empty());
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(HelpView, WideLinesAreReachedByScrollingRight) {
  // The line has 62 characters and the window 60 columns, so End moves the view two columns and 56
  // of the 58 letters stay visible.
  std::string wide = std::string(58, 'a') + "ENDE\n";
  open({{"HAUPTMENUE", wide}});
  installHelp();
  ActiveFunction a(p.context().keyboard.trace(), "HAUPTMENUE");
  bool seen = false;
  p.keys().type({key::kEnd});
  p.keys().at([&] {
    seen = true;
    EXPECT_EQ(p.row(7), helpRow(std::string(56, 'a') + "ENDE")) << p.dump();
  });
  p.keys().type(key::kEsc);
  p.keyboard().dispatch(key::kF1, {"HAUPTMENUE", 0, ""});
  EXPECT_TRUE(seen);
}

TEST_F(HelpView, F1InTheMiddleOfAFieldEntryLeavesTheEntryAsItWas) {
  open({{"HAUPTMENUE", "Hilfe zum Hauptmenü\n"}});
  installHelp();
  ActiveFunction a(p.context().keyboard.trace(), "HAUPTMENUE");
  // Escape must end only the help window; the entry then goes on with 'c' behind "ab".
  p.keys().type({'a', 'b', key::kF1});
  bool helpShown = false;
  p.keys().at([&] { helpShown = p.dump().find("Hilfe zum Hauptmen") != std::string::npos; });
  p.keys().type({key::kEsc, 'c', key::kReturn});
  Value v = H_CENTG(p.context(), 12, Value("      "), "@K");
  EXPECT_TRUE(helpShown);
  EXPECT_EQ(v, Value("abc   "));
  EXPECT_EQ(p.dump().find("Hilfe"), std::string::npos);
}

TEST_F(HelpView, TheTextWindowShowsASectionOrTellsWhyNot) {
  open({{"INFO", "Information\n"}, {"LEER", "\n\n"}});
  TextWindowState state;
  TextWindowArgs a;
  // With 100 for all four sides the window comes out centred: 32 blanks, 15 columns of window and
  // 33 blanks make 80.
  a.top = a.left = a.bottom = a.right = 100;
  EXPECT_EQ(H_TEXTFE(p.context(), state, handle, "FEHLT", a), kHelpNoSection);
  EXPECT_EQ(H_TEXTFE(p.context(), state, handle, "LEER", a), kTextWindowEmpty);
  EXPECT_EQ(p.dump(), std::string(25, '\n')) << "nothing is drawn";
  EXPECT_EQ(H_TEXTFE(p.context(), state, handle, "INFO", a), 0);
  EXPECT_EQ(p.row(12), std::string(32, ' ') + "│ Information │" + std::string(33, ' '));
  // Called with the state alone, the function takes the window off the screen again.
  H_TEXTFE(p.context(), state);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

// F1 in the information window closed the window instead of showing the
// window's help chapter.
TEST_F(HelpView, F1InTheInformationWindowShowsItsChapterAndTheWindowStays) {
  open({{"INFO", "Information\n"}, {"INFORMATIO", "Hilfe zur Information\n"}});
  installHelp();
  ActiveFunction active(p.context().keyboard.trace(), "INFORMATIO");
  TextWindowState state;
  TextWindowArgs a;
  a.top = a.left = a.bottom = a.right = 100;
  // With a wait the call itself reads the keys and removes the window before it returns.
  a.wait = 120;
  bool helpShown = false, windowKept = false;
  p.keys().type(key::kF1);
  p.keys().at([&] { helpShown = p.dump().find("Hilfe zur Information") != std::string::npos; });
  // This Escape closes the help, the later one the information window.
  p.keys().type(key::kEsc);
  p.keys().at([&] {
    windowKept = p.row(12).find("│ Information │") != std::string::npos &&
                 p.dump().find("Hilfe zur") == std::string::npos;
  });
  p.keys().type(key::kEsc);
  EXPECT_EQ(H_TEXTFE(p.context(), state, handle, "INFO", a), 0);
  EXPECT_TRUE(helpShown);
  EXPECT_TRUE(windowKept);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}
