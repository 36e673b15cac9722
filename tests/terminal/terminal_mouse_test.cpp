/*
 * Drives TerminalMouse with hand-made reports and a fake terminal that logs each request to turn
 * reporting on or off. Installing a handler through swapHandler() asks for reports and removing it
 * ends them. In between, report() turns cell changes into mickeys, tracks the held buttons and
 * runs the handler, and readMotion() hands out the mickeys and clears them.
 */
#include "terminal/terminal_mouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok {
namespace {

// A terminal that may or may not have a mouse, recording what it was told.
struct FakeTerminal {
  bool hasMouse = true;
  std::vector<bool> calls;
  // The callback holds a pointer to this object, so the FakeTerminal must stay in place and
  // outlive the mouse using it.
  std::function<bool(bool)> tracking() {
    return [this](bool on) {
      calls.push_back(on);
      return hasMouse;
    };
  }
};

class TerminalMouseTest : public ::testing::Test {
 protected:
  // Declared before mouse, whose initializer calls tracking() on it.
  FakeTerminal term;
  TerminalMouse mouse{term.tracking()};
  int handled = 0;
  void install() {
    mouse.swapHandler([this] { ++handled; });
  }
};

TEST_F(TerminalMouseTest, ResetTellsWhetherTheTerminalHasAMouse) {
  EXPECT_TRUE(mouse.reset());
  FakeTerminal none;
  none.hasMouse = false;
  TerminalMouse without(none.tracking());
  EXPECT_FALSE(without.reset());
  EXPECT_FALSE(without.reset());
  // A failed probe is remembered, and no request to turn reports off follows it.
  EXPECT_EQ(none.calls.size(), 1u) << "asked once";
}

TEST_F(TerminalMouseTest, AsksForReportsOnlyWhileAHandlerIsInstalled) {
  mouse.reset();
  EXPECT_EQ(term.calls, (std::vector<bool>{true, false})) << "probing leaves them off";
  install();
  EXPECT_EQ(term.calls.back(), true);
  auto previous = mouse.swapHandler({});
  EXPECT_TRUE(previous);
  EXPECT_EQ(term.calls.back(), false);
  mouse.swapHandler(previous);
  mouse.stop();
  EXPECT_EQ(term.calls, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(TerminalMouseTest, CountsEightMickeysACellAtTheDefaultSensitivity) {
  install();
  mouse.report({10, 40, 0, 0});
  EXPECT_EQ(handled, 0) << "the first report only fixes the position";
  mouse.report({10, 42, 0, 0});
  mouse.report({9, 42, 0, 0});
  MouseMotion m = mouse.readMotion();
  EXPECT_EQ(m.horizontal, 16);
  EXPECT_EQ(m.vertical, -8);
  EXPECT_EQ(handled, 2);
  m = mouse.readMotion();
  EXPECT_EQ(m.horizontal, 0) << "reading clears the counters";
}

// The expected values are sensitivity * 8 / 50, rounded to the nearest and at least 1: 16 gives
// 2.56, so 3, and 3 gives 0.48, raised to 1.
TEST_F(TerminalMouseTest, ScalesTheMickeysWithTheSensitivity) {
  struct Case {
    int sensitivity;
    int perCell;
  } cases[] = {{50, 8}, {16, 3}, {3, 1}, {32, 5}, {100, 16}, {0, 1}};
  for (const Case& c : cases) {
    mouse.setSensitivity({c.sensitivity, c.sensitivity, 25});
    // From the second round on, this moves back from the last cell and counts mickeys, which the
    // next read throws away.
    mouse.report({5, 5, 0, 0});
    mouse.readMotion();
    mouse.report({6, 4, 0, 0});
    MouseMotion m = mouse.readMotion();
    EXPECT_EQ(m.horizontal, -c.perCell) << c.sensitivity;
    EXPECT_EQ(m.vertical, c.perCell) << c.sensitivity;
  }
}

TEST_F(TerminalMouseTest, RunsTheHandlerOnPressesButNotOnReleasesOrStillReports) {
  install();
  mouse.report({1, 1, 0, 0});
  // The result tells whether the handler ran, so the release further down returns false though it
  // changes buttons().
  EXPECT_TRUE(mouse.report({1, 1, kLeftButton, 0}));
  EXPECT_EQ(mouse.buttons(), kLeftButton);
  EXPECT_TRUE(mouse.report({1, 1, kRightButton, 0}));
  EXPECT_EQ(mouse.buttons(), kLeftButton | kRightButton);
  EXPECT_FALSE(mouse.report({1, 1, 0, kLeftButton}));
  EXPECT_EQ(mouse.buttons(), kRightButton);
  EXPECT_FALSE(mouse.report({1, 1, 0, 0}));
  EXPECT_EQ(handled, 2);
}

// Were the old cell kept, going from column 1 to 70 would count 69 * 8 = 552 mickeys.
TEST_F(TerminalMouseTest, ForgetsThePositionWhileReportsWereOff) {
  install();
  mouse.report({1, 1, 0, 0});
  auto h = mouse.swapHandler({});
  mouse.swapHandler(h);
  EXPECT_FALSE(mouse.report({20, 70, 0, 0})) << "no jump across the screen";
  EXPECT_EQ(mouse.readMotion().horizontal, 0);
}

}  // namespace
}  // namespace vok
