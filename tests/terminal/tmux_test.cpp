// The terminal platform on a real terminal: termdemo runs in a tmux pane of
// 80 x 25, keys go in with send-keys, the pane is read with capture-pane.
// Each test has its own tmux server (socket), so tests may run in parallel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
    out.append(buf, n);
  }
  ::pclose(p);
  return out;
}

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "tmux is not installed";
    }
    demo_ = std::string(VOK_BIN_DIR) + "/termdemo";
    ASSERT_TRUE(std::filesystem::exists(demo_)) << demo_;
    static std::atomic<int> counter{0};
    socket_ = "vok-term-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  }
  void TearDown() override {
    if (!socket_.empty()) {
      run(tmux("kill-server") + " 2>/dev/null");
      // The server leaves its socket file behind.
      run("rm -f \"${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/" + socket_ + "\"");
    }
  }

  std::string tmux(const std::string& args) const {
    return "env LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args;
  }

  // Starts termdemo in a shell that afterwards reports its exit status and
  // the terminal modes it was left with. (The command passes one shell on
  // its way to tmux, hence the escaped dollars.)
  void start(const std::string& term = "tmux-256color", int cols = 80, int rows = 25) {
    std::string script = "TERM=" + term + " " + demo_ +
                         " 2>/dev/null; echo EXIT=\\$?; stty -a | tr ' ;' '\\n\\n' | "
                         "grep -E '^-?(icanon|echo|isig|ixon)\\$' | tr '\\n' ' '; echo; sleep 60";
    if (!session_.empty()) {
      run(tmux("kill-session -t " + session_));
    }
    session_ = "t";
    session_ += std::to_string(sessions_++);
    run(tmux("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s " +
             session_ + " \"" + script + "\""));
    ASSERT_TRUE(waitFor(cols >= 80 && rows >= 25 ? "bereit" : "zu klein")) << pane();
  }

  std::string pane(bool escapes = false) const {
    return run(tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t " + session_));
  }
  std::string format(const std::string& f) const {
    return run(tmux("display-message -p -t " + session_ + " '" + f + "'"));
  }
  void keys(const std::string& k) const { run(tmux("send-keys -t " + session_ + " " + k)); }

  // Polls the pane until `text` shows, for at most three seconds.
  bool waitFor(const std::string& text, bool escapes = false) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane(escapes).find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string keyRow() const {
    std::smatch m;
    std::string p = pane();
    static const std::regex row("Tasten:[^\\n]*");
    return std::regex_search(p, m, row) ? m.str() : std::string();
  }
  int demoPid() const {
    std::smatch m;
    std::string p = pane();
    static const std::regex pid("PID ([0-9]+)");
    return std::regex_search(p, m, pid) ? std::stoi(m[1]) : 0;
  }

  std::string demo_;
  std::string socket_;
  std::string session_;
  int sessions_ = 0;
};

TEST_F(TmuxTest, DrawsCodePage437AsItsGlyphs) {
  start();
  std::string p = pane();
  for (const char* glyphs :
       {"┌───────", "┐", "└──", "Rahmen: ┌─┬─┐ │ ├─┼─┤ └─┴─┘  ╔═╗ ║ ╚═╝", "░▒▓█", "↑↓←→", "äöüÄÖÜß",
        "☺☻♥♦♣♠", "Steuerbytes: ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"}) {
    EXPECT_NE(p.find(glyphs), std::string::npos) << glyphs << "\n" << p;
  }
  EXPECT_EQ(format("#{alternate_on}"), "1\n") << "drawn on the alternate screen";
}

TEST_F(TmuxTest, ShowsThePcColours) {
  start();
  std::string p = pane(true);
  // PC 1 blue, 3 cyan, 4 red, 6 brown; bright ones as colours 8-15.
  for (const char* coloured : {"\033[34m 1 ", "\033[36m 3 ", "\033[31m 4 ", "\033[33m 6 ",
                               "\033[94m 9 ", "\033[97m 15 ", "\033[5m"}) {
    EXPECT_NE(p.find(coloured), std::string::npos) << coloured + 1;
  }
}

TEST_F(TmuxTest, DecodesTheKeysOfTheKeyTable) {
  start();
  keys("F1 BTab C-c Home End PPage NPage IC DC Up Down Left Right BSpace Enter Tab F2 F9");
  EXPECT_TRUE(waitFor("Tasten: 28 271 3 1 6 18 3 22 7 5 24 19 4 8 13 9 -1 -8")) << keyRow();
}

TEST_F(TmuxTest, DecodesTheCtrlFormsOfTheCursorKeys) {
  for (const char* term : {"tmux-256color", "xterm", "screen"}) {
    SCOPED_TRACE(term);
    start(term);
    keys("C-Left C-Right C-Home C-End C-PPage C-NPage");
    EXPECT_TRUE(waitFor("Tasten: 26 2 29 23 31 30")) << keyRow();
  }
}

TEST_F(TmuxTest, TurnsTypedUmlautsIntoCodePage437AndRefusesTheEuroSign) {
  start();
  keys("-l 'äöüÄÖÜß€x'");
  EXPECT_TRUE(waitFor("Tasten: 132 148 129 142 153 154 225 120")) << keyRow();
  EXPECT_EQ(format("#{window_bell_flag}"), "1\n") << "the refused € beeps";
}

TEST_F(TmuxTest, GivesEscAtOnceAndSwallowsAltCombinations) {
  start();
  keys("Escape");
  EXPECT_TRUE(waitFor("Tasten: 27")) << keyRow();
  keys("M-x");
  keys("a");
  EXPECT_TRUE(waitFor("Tasten: 27 97")) << keyRow();
}

TEST_F(TmuxTest, TurnsMouseMovementAndButtonsIntoKeys) {
  start();
  EXPECT_EQ(format("#{mouse_any_flag}"), "1\n") << "movement reports asked for";
  // X10 reports: ESC [ M, button+32, column+33, row+33; 67 = movement.
  const char* reports[] = {"43 2b 26", "43 2c 26", "43 2c 27", "43 2b 27",
                           "22 2b 27", "23 2b 27", "20 2b 27", "23 2b 27"};
  for (const char* r : reports) {
    keys(std::string("-H 1b 5b 4d ") + r);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(waitFor("Tasten: 4 24 19 13 27")) << keyRow();
}

TEST_F(TmuxTest, TurnsSgrMouseReportsIntoKeys) {
  start();
  EXPECT_EQ(format("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1\n") << "SGR reports asked for";
  // The same moves and presses as above, as SGR reports (1-based cells).
  const char* reports[] = {"35;11;6M", "35;12;6M", "35;12;7M", "35;11;7M",
                           "2;11;7M",  "2;11;7m",  "0;11;7M",  "0;11;7m"};
  for (const char* r : reports) {
    std::string hex = "1b 5b 3c";
    for (const char* c = r; *c != '\0'; ++c) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(*c));
      hex += byte;
    }
    keys("-H " + hex);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(waitFor("Tasten: 4 24 19 13 27")) << keyRow();
}

TEST_F(TmuxTest, PutsTheCursorWhereTheScreenHasItAndInItsShape) {
  start();
  EXPECT_EQ(format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 10 20\n");
  keys("F2");  // hidden
  ASSERT_TRUE(waitFor("Tasten: -1"));
  EXPECT_EQ(format("#{cursor_flag}"), "0\n");
  keys("IC");  // insert shape: visible again
  ASSERT_TRUE(waitFor("Tasten: -1 22"));
  EXPECT_EQ(format("#{cursor_flag} #{cursor_x}"), "1 16\n");
}

TEST_F(TmuxTest, AsksForALargerTerminalWhileTooSmall) {
  start();
  run(tmux("resize-window -t " + session_ + " -x 60 -y 20"));
  EXPECT_TRUE(waitFor("Das Terminal ist zu klein: mindestens 80 × 25 Zeichen nötig")) << pane();
  run(tmux("resize-window -t " + session_ + " -x 80 -y 25"));
  EXPECT_TRUE(waitFor("VOKTARIS Terminal")) << pane();
  EXPECT_EQ(pane().find("zu klein"), std::string::npos);
}

// Bug: while the size notice stood, Down moved the highlight nobody saw
// and Esc ended the program.
TEST_F(TmuxTest, SwallowsKeysWhileTooSmallAndTakesThemAgainWhenLargeEnough) {
  start("tmux-256color", 80, 24);
  EXPECT_TRUE(waitFor("Bitte vergrößern Sie das Fenster auf mindestens 80 Spalten und 25"))
      << pane();
  keys("Down Escape F10");  // F10 ends termdemo
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pane().find("EXIT="), std::string::npos) << "still running\n" << pane();
  run(tmux("resize-window -t " + session_ + " -x 80 -y 25"));
  ASSERT_TRUE(waitFor("VOKTARIS Terminal")) << pane();
  EXPECT_EQ(keyRow(), "Tasten:") << "no key of those typed while too small";
  keys("Down");
  EXPECT_TRUE(waitFor("Tasten: 24")) << keyRow();
}

// Bug: on a terminal without an alternate screen the program's screen
// stayed after it ended, and the shell's prompt landed on top of it.
TEST_F(TmuxTest, ClearsATerminalWithoutAlternateScreenOnTheWayOut) {
  start("vt100");
  EXPECT_EQ(format("#{alternate_on}"), "0\n") << "vt100 has no alternate screen";
  keys("F10");
  ASSERT_TRUE(waitFor("EXIT=0")) << pane();
  std::string p = pane();
  EXPECT_EQ(p.find("VOKTARIS Terminal"), std::string::npos) << p;
  EXPECT_EQ(p.find("Tasten:"), std::string::npos) << p;
  EXPECT_EQ(p.rfind("EXIT=0", 0), 0u) << "the shell goes on at the top left\n" << p;
}

// A stop from outside (Ctrl+Z is a key here) gives the terminal back, as
// an ending does; going on takes it again with the screen drawn anew.
TEST_F(TmuxTest, GivesTheTerminalBackWhileStoppedAndRedrawsWhenContinued) {
  start();
  int pid = demoPid();
  ASSERT_GT(pid, 0);
  run("kill -TSTP " + std::to_string(pid));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (format("#{alternate_on}") != "0\n" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  EXPECT_EQ(pane().find("VOKTARIS Terminal"), std::string::npos) << pane();
  run("kill -CONT " + std::to_string(pid));
  ASSERT_TRUE(waitFor("VOKTARIS Terminal")) << pane();
  EXPECT_EQ(format("#{alternate_on}"), "1\n");
  keys("Down");
  EXPECT_TRUE(waitFor("Tasten: 24")) << keyRow();
}

struct Ending {
  const char* name;
  const char* signal;  // nullptr: F10
  const char* exit;
};
// Test listings show the case by what it is.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }

class TmuxEndingTest : public TmuxTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(TmuxEndingTest, GivesTheTerminalBackAsItWas) {
  start();
  if (GetParam().signal == nullptr) {
    keys("F10");
  } else {
    int pid = demoPid();
    ASSERT_GT(pid, 0);
    run(std::string("kill -") + GetParam().signal + " " + std::to_string(pid));
  }
  ASSERT_TRUE(waitFor(GetParam().exit)) << pane();
  ASSERT_TRUE(waitFor("icanon")) << pane();
  std::string p = pane();
  EXPECT_NE(p.find("ixon isig icanon echo"), std::string::npos) << p;
  EXPECT_EQ(format("#{alternate_on} #{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag} "
                   "#{cursor_flag}"),
            "0 0 0 0 1\n");
}

INSTANTIATE_TEST_SUITE_P(Endings, TmuxEndingTest,
                         ::testing::Values(Ending{"F10", nullptr, "EXIT=0"},
                                           Ending{"SIGTERM", "TERM", "EXIT=143"},
                                           Ending{"SIGHUP", "HUP", "EXIT=129"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
