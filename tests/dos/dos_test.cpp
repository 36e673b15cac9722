/*
 * Checks how the path of a file next to the running program is formed, and how mouse events turn
 * into key presses in the keyboard buffer. The MouseKeys fixture holds a headless platform and a
 * MausState, and its install hands a list of values to H_MAUSI. The tests then send events through
 * p.mouse() and read the outcome from p.keyboard(). The settings stay in state from one call to
 * the next, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "dos/heimat.h"
#include "dos/mouse.h"
#include "platform/headless.h"
#include "platform/keys.h"

using namespace vok;

TEST(SiblingPath, ReplacesTheProgramNameBesideIt) {
  EXPECT_EQ(siblingPath("/opt/vok/bin/voktaris", "VOKTARIS.HLP"), "/opt/vok/bin/VOKTARIS.HLP");
  EXPECT_EQ(siblingPath("/a/voktaris", "VOKTARIS.BIN"), "/a/VOKTARIS.BIN");
  // With no slash in the program path the result is the bare file name.
  EXPECT_EQ(siblingPath("voktaris", "X.HLP"), "X.HLP");
  // A program name longer than DOS allowed goes whole, too.
  EXPECT_EQ(siblingPath("/b/voktaris-speak", "VOKTARIS.BIN"), "/b/VOKTARIS.BIN");
}

TEST(ExecutablePath, IsTheRunningTestBinary) {
  EXPECT_NE(executablePath().find("dos_test"), std::string::npos);
}

class MouseKeys : public ::testing::Test {
 protected:
  HeadlessPlatform p;
  MausState state;
  int install(const std::vector<Value>& args) { return H_MAUSI(p.context(), state, args); }
};

TEST_F(MouseKeys, TheDefaultArgumentsInstallTheDefaultSettings) {
  ASSERT_EQ(install(mausDefaultArgs()), 0);
  EXPECT_EQ(state.settings, kMausDefaults);
  EXPECT_EQ(p.mouse().sensitivity().horizontal, 16);
}

TEST_F(MouseKeys, MovementAndButtonsBecomeKeysOnlyIntoAnEmptyBuffer) {
  // The first value is the key for the right button, the fifth the key for moving up, and the last
  // the sensitivity.
  ASSERT_EQ(install({13, 27, 4, 19, 5, 24, 16}), 0);
  struct Case {
    int dx, dy, buttons, key;
  } cases[] = {
      {3, 0, 0, key::kRight},
      {-1, 0, 0, key::kLeft},
      {0, -2, 0, key::kUp},
      {0, 5, 0, key::kDown},
      {2, 2, 0, key::kRight},
      {0, 0, kLeftButton, key::kEsc},
      {0, 0, kRightButton, key::kReturn},
      {0, 0, kLeftButton | kRightButton, 0},
  };
  // Each inkey takes the key out again, so the next event finds an empty buffer. Equal movement on
  // both axes, as in {2, 2}, gives the horizontal key.
  for (const auto& c : cases) {
    p.mouse().event(c.dx, c.dy, c.buttons);
    EXPECT_EQ(p.keyboard().inkey(), c.key) << c.dx << "," << c.dy << "," << c.buttons;
  }
  p.mouse().event(1, 0, 0);
  p.mouse().event(0, 1, 0);  // a key is still waiting: nothing is added
  EXPECT_EQ(p.keyboard().inkey(), key::kRight);
  EXPECT_EQ(p.keyboard().inkey(), 0);
}

TEST_F(MouseKeys, ArgumentsAreCheckedAndLimited) {
  EXPECT_EQ(install({0, 27, 4, 19, 5, 24, 16}), 0);
  p.mouse().event(0, 0, kRightButton);
  EXPECT_EQ(p.keyboard().inkey(), 0);  // the right button sends nothing

  // The sensitivity is limited at both ends: 99 is cut to 32, and 1 still leaves a vertical value
  // of 3.
  EXPECT_EQ(install({13, 27, 4, 19, 5, 24, 99}), 0);
  EXPECT_EQ(p.mouse().sensitivity().horizontal, 32);
  EXPECT_EQ(install({13, 27, 4, 19, 5, 24, 1}), 0);
  EXPECT_EQ(p.mouse().sensitivity().vertical, 3);
  EXPECT_EQ(p.mouse().sensitivity().doubleSpeed, 25);

  EXPECT_EQ(install({13, 27, 4, 19, 100, 24, 16}), 0);
  p.mouse().event(0, -1, 0);
  EXPECT_EQ(p.keyboard().inkey(), key::kUp);  // 100 is no key: the default

  // The result is the negated position of the bad argument, here the second.
  EXPECT_EQ(install({13, "x", 4}), -2);
  EXPECT_EQ(state.settings[4], 5);  // unchanged by the refused call
}

TEST_F(MouseKeys, RemovingGivesTheDriverItsOldHandlerAndSensitivity) {
  p.mouse().setSensitivity({40, 41, 42});
  ASSERT_EQ(install({}), 0);  // not installed: nothing to do
  ASSERT_EQ(install({13}), 0);
  // Installing twice must not save the program's own sensitivity as the old one, or the removal
  // below would not bring back 40 and 42.
  ASSERT_EQ(install({13, 27}), 0);
  EXPECT_TRUE(p.mouse().hasHandler());
  ASSERT_EQ(install({}), 0);
  EXPECT_FALSE(p.mouse().hasHandler());
  EXPECT_EQ(p.mouse().sensitivity().horizontal, 40);
  EXPECT_EQ(p.mouse().sensitivity().doubleSpeed, 42);
}

TEST(MouseKeysWithoutMouse, BothCallsReturnMinusOne) {
  HeadlessPlatform p(true, false);
  MausState state;
  EXPECT_EQ(H_MAUSI(p.context(), state, {13, 27, 4, 19, 5, 24, 16}), -1);
  EXPECT_EQ(H_MAUSI(p.context(), state, {}), -1);
  p.keys().type('a');
  EXPECT_EQ(p.keyboard().waitKey(), 'a');
}
