// The terminal platform on a pipe: bytes as a terminal sends them go in,
// keys come out of the keyboard through curses and the key decoder, as in
// the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/keys.h"
#include "terminal/terminal_platform.h"

namespace vok {
namespace {

class PipeInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    writeEnd_ = fds[1];
    // A pipe has no size: the terminal is taken as 80 x 25.
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    TerminalOptions options;
    options.streams.in = ::fdopen(fds[0], "r");
    options.streams.out = std::fopen("/dev/null", "w");
    options.streams.term = "xterm-256color";
    options.streams.requireTerminal = false;
    std::string error;
    platform_ = TerminalPlatform::open(std::move(options), error);
    ASSERT_TRUE(platform_) << error;
  }
  void TearDown() override {
    platform_.reset();
    ::close(writeEnd_);
    // Programs the later tests start (in tmux) must take their real size.
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
  }

  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Keyboard& keyboard() { return platform_->keyboard(); }
  // Turns the mouse on as the program does; each movement or press the
  // handler sees becomes a Return.
  void mouseOn() {
    platform_->mouse().swapHandler([this] {
      ++handled_;
      keyboard().pushIfEmpty(key::kReturn);
    });
  }

  int writeEnd_ = -1;
  int handled_ = 0;
  std::unique_ptr<TerminalPlatform> platform_;
};

TEST_F(PipeInputTest, TurnsTheBytesOfKeysAndCharactersIntoKeys) {
  type("a\033[A\033[1;5D\033OP\303\244\r");
  for (int expected : {int{'a'}, key::kUp, key::kCtrlLeft, key::kF1, 0x84, key::kReturn}) {
    EXPECT_EQ(keyboard().inkey(1.0), expected);
  }
}

// The bytes are read in blocks now, not by curses one at a time: a long
// burst (a paste) comes through whole and in order, and a key whose
// sequence is cut between two reads is still one key.
TEST_F(PipeInputTest, ReadsABurstOfKeysAndAKeyCutBetweenTwoReads) {
  std::string burst;
  for (int i = 0; i < 600; ++i) {
    burst += static_cast<char>('a' + i % 26);
    if (i % 100 == 99) {
      burst += "\033[B";
    }
  }
  type(burst);
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(keyboard().inkey(1.0), 'a' + i % 26) << i;
    if (i % 100 == 99) {
      ASSERT_EQ(keyboard().inkey(1.0), key::kDown) << i;
    }
  }
  type("\033[");
  ::usleep(5000);  // well inside the pause curses allows within a key
  type("A");
  EXPECT_EQ(keyboard().inkey(1.0), key::kUp);
}

// Bug: a byte that is no UTF-8 (a Latin-1 "ä", a cut character) made curses
// report the wait as run out at once, and it dropped the keys after it.
TEST_F(PipeInputTest, RefusesBytesThatAreNoUtf8AndKeepsTheKeysAfterThem) {
  type("\344b\342\202\033[A\200c");
  EXPECT_EQ(keyboard().inkey(1.0), 'b');
  EXPECT_EQ(keyboard().inkey(1.0), key::kUp);
  EXPECT_EQ(keyboard().inkey(1.0), 'c');
}

// Bug: "Esc [ <" began a mouse report for curses even with no reports
// asked for, and the read waited for the report's end, eating the keys.
TEST_F(PipeInputTest, TakesTheStartOfAMouseReportAsTextWhileTheMouseIsOff) {
  type("\033[<0;1xyz");
  EXPECT_EQ(keyboard().inkey(1.0), 'y');  // "Esc [ < 0 ; 1 x" is one unknown sequence
  EXPECT_EQ(keyboard().inkey(1.0), 'z');
}

TEST_F(PipeInputTest, TurnsSgrAndX10MouseReportsIntoMovementAndPresses) {
  mouseOn();
  // SGR: still, then one cell right; X10: the left button down where the
  // pointer is (column 11, row 5), then up; SGR: the right button.
  type("\033[<35;10;5M\033[<35;11;5M\033[M +%\033[M#+%\033[<2;11;5M\033[<2;11;5mx");
  EXPECT_EQ(keyboard().inkey(1.0), key::kReturn);  // the movement
  EXPECT_EQ(platform_->mouse().readMotion().horizontal, 8);
  EXPECT_EQ(keyboard().inkey(1.0), key::kReturn);  // the left press
  EXPECT_EQ(keyboard().inkey(1.0), key::kReturn);  // the right press
  EXPECT_EQ(keyboard().inkey(1.0), 'x');
  EXPECT_EQ(handled_, 3);
  EXPECT_EQ(platform_->mouse().buttons(), 0) << "both released";
  EXPECT_EQ(platform_->mouse().readMotion().horizontal, 0) << "no movement after the first";
}

// Bug: a malformed SGR mouse report (after "Esc [ < 5 ;" 33 semicolons and
// "11;5M") crashed the program inside curses' own reading of mouse reports
// while the mouse was on; a terminal passes pasted text through, so any
// user could end the program with it. The other inputs the key fuzzer
// found go along.
TEST_F(PipeInputTest, DropsMalformedMouseReportsAndReadsOnWhileTheMouseIsOn) {
  mouseOn();
  type("\033[<5;" + std::string(32, ';') + ";11;5M" + "a");
  EXPECT_EQ(keyboard().inkey(1.0), 'a');
  // Alt+";" and text, a report with a foreign final byte, text, a report
  // with 46 semicolons.
  type("\033;20;100;5M\033[<;10c6m\033[<35" + std::string(46, ';') + "11;5Mb");
  for (char expected : std::string("20;100;5M6mb")) {
    EXPECT_EQ(keyboard().inkey(1.0), expected);
  }
  type("\033[<\303\266\303\274\342\202\061\033[c");
  EXPECT_EQ(keyboard().inkey(1.0), 0x94);  // the "ö" that cut the report
  EXPECT_EQ(keyboard().inkey(1.0), 0x81);  // "ü"
  EXPECT_EQ(keyboard().inkey(1.0), '1') << "the broken character refused, the byte after it kept";
  EXPECT_EQ(keyboard().inkey(0.1), 0) << "Esc [ c is one unnamed sequence";
  EXPECT_EQ(handled_, 0);
}

TEST_F(PipeInputTest, DropsACutMouseReportWhenTheWaitRunsOut) {
  mouseOn();
  type("\033[<0;10");
  EXPECT_EQ(keyboard().inkey(0.2), 0);
  type(";5Mc");  // the rest, too late: text
  for (char expected : std::string(";5Mc")) {
    EXPECT_EQ(keyboard().inkey(1.0), expected);
  }
  EXPECT_EQ(handled_, 0);
}

TEST_F(PipeInputTest, DropsMouseReportsThatComeWhileTheMouseIsOff) {
  type("\033[<0;10;5M\033[M +%z");
  EXPECT_EQ(keyboard().inkey(1.0), 'z');
  EXPECT_EQ(platform_->mouse().buttons(), 0);
}

}  // namespace
}  // namespace vok
