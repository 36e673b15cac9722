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
  }

  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(writeEnd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Keyboard& keyboard() { return platform_->keyboard(); }

  int writeEnd_ = -1;
  std::unique_ptr<TerminalPlatform> platform_;
};

TEST_F(PipeInputTest, TurnsTheBytesOfKeysAndCharactersIntoKeys) {
  type("a\033[A\033[1;5D\033OP\303\244\r");
  for (int expected : {int{'a'}, key::kUp, key::kCtrlLeft, key::kF1, 0x84, key::kReturn}) {
    EXPECT_EQ(keyboard().inkey(1.0), expected);
  }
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

}  // namespace
}  // namespace vok
