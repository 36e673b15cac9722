#include "terminal/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <deque>

#include "platform/keys.h"

namespace vok {
namespace {

// Terminal events a test lines up; an empty list lets the virtual time run
// out, as a real wait would.
class ScriptedInput : public TerminalInput {
 public:
  explicit ScriptedInput(VirtualClock& clock) : clock_(clock) {}
  TerminalEvent next(int timeoutMs) override {
    waits.push_back(timeoutMs);
    if (!events.empty()) {
      TerminalEvent e = events.front();
      events.pop_front();
      if (e.kind == TerminalEvent::kResize) {
        rows = e.code;  // the terminal has its new size when it reports it
      }
      return e;
    }
    if (timeoutMs < 0) {
      ADD_FAILURE() << "waits for ever with nothing left";
      return {TerminalEvent::kCharacter, 27, {}};
    }
    clock_.advance(timeoutMs / 1000.0);
    return {};
  }
  void character(int c) { events.push_back({TerminalEvent::kCharacter, c, {}}); }
  void text(std::u32string_view s) {
    for (char32_t c : s) {
      character(static_cast<int>(c));
    }
  }
  void code(int c) { events.push_back({TerminalEvent::kKeyCode, c, {}}); }
  void pointer(int row, int col, int pressed = 0) {
    events.push_back({TerminalEvent::kPointer, 0, {row, col, pressed, 0}});
  }
  void resize(int newRows = kRows) { events.push_back({TerminalEvent::kResize, newRows, {}}); }

  std::deque<TerminalEvent> events;
  std::vector<int> waits;
  int rows = kRows;  // the terminal's height

 private:
  VirtualClock& clock_;
};

// Shows the screen when the terminal is high enough, else a size notice.
struct CountingDisplay : Display {
  explicit CountingDisplay(const int& rows) : terminalRows(rows) {}
  void show(const Screen&) override {
    ++shown;
    tooSmall = terminalRows < kRows;
  }
  const int& terminalRows;
  int shown = 0;
  bool tooSmall = false;
};

class TerminalKeysTest : public ::testing::Test {
 protected:
  TerminalKeysTest() { screen.setDisplay(&display); }

  VirtualClock clock;
  ScriptedInput input{clock};
  Screen screen;
  CountingDisplay display{input.rows};
  TerminalMouse mouse{[](bool) { return true; }};
  int beeps = 0;
  int resizes = 0;
  TerminalKeys keys{
      input,  clock,
      screen, mouse,
      {},     {[this] { ++beeps; }, [this] { ++resizes; }, [this] { return display.tooSmall; }}};
  Keyboard keyboard{keys, clock};

  std::vector<int> readAll() {
    std::vector<int> out;
    while (int k = keyboard.inkey()) {
      out.push_back(k);
    }
    return out;
  }
};

TEST_F(TerminalKeysTest, DeliversDecodedKeysInOrder) {
  input.code(KEY_F(1));
  input.code(KEY_BTAB);
  input.character(3);
  input.text(U"üß");
  input.character('\r');
  EXPECT_EQ(readAll(), (std::vector<int>{28, 271, 3, 0x81, 0xE1, 13}));
}

TEST_F(TerminalKeysTest, RefusesACharacterCodePage437LacksWithABeepAndReadsOn) {
  input.text(U"a€b");
  EXPECT_EQ(readAll(), (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(beeps, 1);
}

TEST_F(TerminalKeysTest, KeepsWaitingAfterARefusedCharacterUntilTheTimeIsUp) {
  input.text(U"€");
  EXPECT_EQ(keyboard.inkey(2.0), 0);
  EXPECT_EQ(beeps, 1);
  EXPECT_DOUBLE_EQ(clock.now(), 2.0);
}

TEST_F(TerminalKeysTest, PresentsTheScreenBeforeEveryWait) {
  screen.write(0, 0, vok::TextView::ofBytes("x"));
  EXPECT_EQ(keyboard.inkey(1.0), 0);
  EXPECT_GE(display.shown, 1);
  EXPECT_EQ(input.waits.back(), 1000);
  int before = display.shown;
  input.character('k');
  keyboard.waitKey();
  EXPECT_GT(display.shown, before);
  EXPECT_EQ(input.waits.back(), -1) << "waiting for ever";
}

// Bug: every look for a key showed the screen, so work that draws a grid
// row by row and looks for Esc after each row went out as one refresh a
// row instead of one screen.
TEST_F(TerminalKeysTest, ALookForAKeyShowsTheScreenOnlyOnceAFrameHasPassed) {
  input.character('k');
  EXPECT_EQ(keyboard.waitKey(), 'k');
  const int afterKey = display.shown;
  for (int row = 0; row < 20; ++row) {
    screen.write(row, 0, vok::TextView::ofBytes("row"));
    EXPECT_EQ(keyboard.inkey(), 0);
  }
  EXPECT_EQ(display.shown, afterKey) << "drawn within the key's frame";
  clock.advance(TerminalKeys::kFrame);
  EXPECT_EQ(keyboard.inkey(), 0);
  EXPECT_EQ(display.shown, afterKey + 1) << "long work is seen going on";
  EXPECT_EQ(keyboard.inkey(), 0);
  EXPECT_EQ(display.shown, afterKey + 1);
  EXPECT_EQ(keyboard.inkey(0.5), 0);
  EXPECT_EQ(display.shown, afterKey + 2) << "a wait shows it at once";
}

// Bug: work that drew a grid row by row and looked for Esc after each row
// asked the terminal once a row, twenty system calls a page.
TEST_F(TerminalKeysTest, LooksCloseTogetherAskTheTerminalOnceWhileItHasNothing) {
  EXPECT_EQ(keyboard.inkey(), 0);
  const std::size_t asked = input.waits.size();
  for (int row = 0; row < 20; ++row) {
    EXPECT_EQ(keyboard.inkey(), 0);
  }
  EXPECT_EQ(input.waits.size(), asked) << "one question for the 21 looks";
  input.character('k');
  clock.advance(TerminalKeys::kLookGap);
  EXPECT_EQ(keyboard.inkey(), 'k') << "a key typed meanwhile comes once the gap has passed";
  input.character('x');
  EXPECT_EQ(keyboard.inkey(), 'x') << "after a key the next look asks at once";
  EXPECT_EQ(keyboard.inkey(), 0);
  input.character('w');
  EXPECT_EQ(keyboard.inkey(0.5), 'w') << "a wait asks at once";
}

TEST_F(TerminalKeysTest, GivesEscAloneAsEsc) {
  input.character(27);
  EXPECT_EQ(keyboard.inkey(), 27);
}

TEST_F(TerminalKeysTest, GivesTwoQuickEscsAsTwo) {
  input.character(27);
  input.character(27);
  EXPECT_EQ(readAll(), (std::vector<int>{27, 27}));
}

TEST_F(TerminalKeysTest, SwallowsAltCombinationsAndUnnamedSequences) {
  input.text(U"\x1bx");      // Alt+X
  input.text(U"\x1b[1;3A");  // Alt+Up, unknown to the terminal's entry
  input.text(U"\x1bOx");     // an SS3 sequence
  input.character('k');
  EXPECT_EQ(readAll(), (std::vector<int>{'k'}));
}

TEST_F(TerminalKeysTest, KeepsAKeyThatFollowsEscDirectly) {
  input.character(27);
  input.code(KEY_UP);
  EXPECT_EQ(readAll(), (std::vector<int>{27, 5}));
}

TEST_F(TerminalKeysTest, RepaintsAfterAResize) {
  input.resize();
  input.character('a');
  EXPECT_EQ(keyboard.inkey(), 'a');
  EXPECT_EQ(resizes, 1);
}

// Bug: while the size notice stood in a too small terminal, Down moved the
// hidden highlight and Esc ended the program.
TEST_F(TerminalKeysTest, SwallowsKeysAndMouseReportsWhileTheTerminalIsTooSmall) {
  int mouseKeys = 0;
  mouse.swapHandler([&] { ++mouseKeys; });
  input.rows = 24;
  input.code(KEY_DOWN);
  input.character(27);
  input.pointer(5, 5);
  input.pointer(5, 6, kLeftButton);
  input.resize(20);  // still too small
  input.character('x');
  input.resize(25);
  input.character('a');
  EXPECT_EQ(readAll(), (std::vector<int>{'a'}));
  EXPECT_EQ(mouseKeys, 0);
  EXPECT_EQ(resizes, 2);
}

TEST_F(TerminalKeysTest, EndsATimedWaitWhileTheTerminalIsTooSmall) {
  input.rows = 24;
  input.code(KEY_DOWN);
  EXPECT_EQ(keyboard.inkey(2.0), 0);
  EXPECT_DOUBLE_EQ(clock.now(), 2.0);
}

// The mouse handler places a key into the keyboard buffer while the key
// source waits; the wait must end with that key, not with the time.
TEST_F(TerminalKeysTest, DeliversTheKeyTheMouseHandlerPlacedDuringTheWait) {
  mouse.swapHandler([this] { keyboard.pushIfEmpty(key::kRight); });
  input.pointer(5, 5);
  input.pointer(5, 6);
  EXPECT_EQ(keyboard.inkey(30.0), key::kRight);
  EXPECT_LT(clock.now(), 1.0) << "at once, not after the time limit";
}

TEST_F(TerminalKeysTest, DeliversTheMouseKeyToAReadThatOnlyLooks) {
  mouse.swapHandler([this] { keyboard.pushIfEmpty(key::kReturn); });
  input.pointer(5, 5);
  input.pointer(5, 5, kRightButton);
  EXPECT_EQ(keyboard.nextKey(), key::kReturn);
  EXPECT_EQ(keyboard.inkey(), key::kReturn);
}

TEST_F(TerminalKeysTest, WaitsOnWhenTheMouseHandlerPlacedNothing) {
  mouse.swapHandler([] {});
  input.pointer(5, 5);
  input.pointer(5, 6);
  input.character('z');
  EXPECT_EQ(keyboard.waitKey(), 'z');
}

TEST_F(TerminalKeysTest, DiscardDropsTypedKeysAndMouseKeys) {
  mouse.swapHandler([this] { keyboard.pushIfEmpty(key::kDown); });
  input.character('a');
  input.pointer(5, 5);
  input.pointer(6, 5);
  input.character('b');
  keyboard.discard();
  EXPECT_EQ(keyboard.inkey(), 0);
}

}  // namespace
}  // namespace vok
