// The real program on a pseudo terminal, timed as a user meets it, beside
// vim on the same kind of terminal in the same run:
//   - start-up to the complete main menu (vim -u NONE to its first screen);
//   - PgDn in the entry grid over 99,999 records (vim's Ctrl-F over the
//     same number of lines);
//   - the unit choice to the first question of order 4, and the progress
//     screen, each in a fresh process, on 99,999 words with 99,999 memory
//     states (beside a fresh process that reads the files they read).
// Every time runs from the moment the key (or the start) is sent to the last
// byte of the screen it brings: the screen's text has come and then nothing
// more for kQuiet. Measures are interleaved and their medians compared.
// Usage: startup_pty PATH-TO-voktaris [RUNS] [--only=MEASURE,...] [--pgdn=N]
//   --only   runs only these of start-up, pgdn, order4, progress (all when
//            not given); a faster loop while working on one of them.
//   --pgdn   the number of PgDn and Ctrl-F keys (RUNS, at least 50, when
//            not given): more give a steadier median.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_installation.h"
#include "learning/moment.h"
#include "learning_data.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A repaint is over when nothing more has come for this long.
constexpr std::chrono::milliseconds kQuiet{40};
// Nothing a measure waits for takes longer than this.
constexpr std::chrono::milliseconds kPatience{10000};

double millisecondsSince(Clock::time_point t0, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - t0).count();
}

// One program on a pseudo terminal of 25 x 80; killed and reaped at the end.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& config) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) {
        _exit(127);
      }
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      std::vector<char*> args;
      args.reserve(argv.size() + 1);
      for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
      }
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() { stop(); }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  Clock::time_point started() const { return started_; }

  // Sends the bytes of a key; answers the moment they went.
  Clock::time_point send(std::string_view bytes) {
    seen_.clear();
    Clock::time_point t = Clock::now();
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::perror("write");
      std::exit(1);
    }
    return t;
  }

  // Reads until `marker` has come (any output, when it is empty) and then
  // nothing for kQuiet; answers the milliseconds from t0 to the last byte,
  // or -1 when the marker never came.
  double settle(Clock::time_point t0, std::string_view marker) {
    const Clock::time_point giveUp = Clock::now() + kPatience;
    Clock::time_point last = t0;
    bool found = false;
    while (true) {
      Clock::time_point now = Clock::now();
      if (!found && now > giveUp) {
        return -1;
      }
      auto wait = found ? kQuiet - std::chrono::duration_cast<std::chrono::milliseconds>(now - last)
                        : std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now);
      if (found && wait.count() <= 0) {
        return millisecondsSince(t0, last);
      }
      pollfd p{master_, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(1, wait.count())));
      if (ready <= 0) {
        if (found) {
          return millisecondsSince(t0, last);
        }
        continue;
      }
      char buf[65536];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        return found ? millisecondsSince(t0, last) : -1;
      }
      last = Clock::now();
      seen_.append(buf, static_cast<std::size_t>(n));
      if (!found) {
        found = marker.empty() || seen_.find(marker) != std::string::npos;
      }
    }
  }

  // Waits for the screen with the marker, untimed; false when it never came.
  bool awaitScreen(std::string_view marker) { return settle(Clock::now(), marker) >= 0; }

  // Waits until the program has ended by itself.
  void awaitEnd() {
    while (true) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kPatience.count())) <= 0) {
        break;
      }
      char buf[4096];
      if (::read(master_, buf, sizeof buf) <= 0) {
        break;
      }
    }
    reap();
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
    }
    reap();
  }

 private:
  void reap() {
    if (master_ >= 0) {
      ::close(master_);
      master_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string seen_;
};

// Keys as xterm sends them in keypad mode.
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kDown = "\x1bOB";
constexpr std::string_view kPgDn = "\x1b[6~";
constexpr std::string_view kCtrlF = "\x06";

// The texts that show a screen has come.
constexpr std::string_view kMainMenu = "<F1>-Taste";
constexpr std::string_view kTrainingMenu = "Deutsch nach Englisch";
constexpr std::string_view kUnitMenu = "Alle Lerneinheiten";
constexpr std::string_view kQuestion = "Die deutsche Form einer Vokabel ist:";
constexpr std::string_view kProgress = "Lernstand am";
constexpr std::string_view kGrid = "Englisch";

struct Series {
  std::string name;
  std::vector<double> ms;
  double median() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }
};

[[noreturn]] void failed(const std::string& what) {
  std::fprintf(stderr, "startup_pty: %s\n", what.c_str());
  std::exit(1);
}

void add(Series& s, double ms, const char* what) {
  if (ms < 0) {
    failed(std::string(what) + " never came");
  }
  s.ms.push_back(ms);
}

struct Bench {
  vok::bench::BenchInstallation inst{"pty-bench"};
  fs::path program;
  fs::path empty;   // a vocabulary directory without a vocabulary
  fs::path config;  // XDG_CONFIG_HOME of every run
  fs::path lines;   // vim's 99,999 lines

  std::vector<std::string> voktaris() const { return {program.string()}; }

  // Question order 4 (due words first) as the user's setting, chosen in
  // the settings menu and kept at the end as the user's own.
  void chooseOrderFour() {
    PtyProgram p(voktaris(), inst.root / "vocab", config);
    if (!p.awaitScreen(kMainMenu)) {
      failed("the main menu never came");
    }
    p.send("E");
    if (!p.awaitScreen("Abfragereihenfolge")) {
      failed("no settings menu");
    }
    p.send(kEnter);
    if (!p.awaitScreen("zuerst")) {
      failed("no question orders");
    }
    for (int i = 0; i < 3; ++i) {
      p.send(kDown);
      p.awaitScreen("");
    }
    p.send(kEnter);
    p.awaitScreen("");
    p.send(kEsc);
    if (!p.awaitScreen(kMainMenu)) {
      failed("no way back to the main menu");
    }
    p.send(kEsc);
    p.awaitEnd();
  }

  double startUp() {
    PtyProgram p(voktaris(), empty, config);
    return p.settle(p.started(), kMainMenu);
  }

  double vimStartUp() {
    PtyProgram p({"vim", "-u", "NONE"}, empty, config);
    return p.settle(p.started(), "");
  }

  double orderFour() {
    PtyProgram p(voktaris(), inst.root / "vocab", config);
    if (!p.awaitScreen(kMainMenu)) {
      return -1;
    }
    p.send("T");
    if (!p.awaitScreen(kTrainingMenu)) {
      return -1;
    }
    p.send(kEnter);
    if (!p.awaitScreen(kUnitMenu)) {
      return -1;
    }
    return p.settle(p.send(kEnter), kQuestion);
  }

  double progress() {
    PtyProgram p(voktaris(), inst.root / "vocab", config);
    if (!p.awaitScreen(kMainMenu)) {
      return -1;
    }
    p.send("T");
    if (!p.awaitScreen(kTrainingMenu)) {
      return -1;
    }
    return p.settle(p.send("L"), kProgress);
  }

  // A fresh process that reads the files order 4 and the progress screen
  // read, whole, in blocks (cat to /dev/null), from its start to its end.
  double readFiles() const {
    Clock::time_point t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || chdir((inst.root / "vocab").c_str()) != 0) {
        _exit(127);
      }
      execlp("cat", "cat", "VOKTARIS.DBF", "UNIT.NTX", "LERNSTAN.DBF", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return -1;
    }
    return millisecondsSince(t0, Clock::now());
  }
};

// The files' own size, in MB.
double megabytes(const fs::path& dir, std::initializer_list<const char*> names) {
  double bytes = 0;
  for (const char* n : names) {
    bytes += static_cast<double>(fs::file_size(dir / n));
  }
  return bytes / 1e6;
}

void row(const char* measure, const char* peer, double peerMs, const Series& ours) {
  const double m = ours.median();
  std::printf("%-52s %-28s %8.2f ms  %8.2f ms  %5.2f\n", measure, peer, peerMs, m,
              peerMs > 0 ? m / peerMs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  int pgdnKeys = 0;
  std::string only;
  const char* programArg = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.rfind("--only=", 0) == 0) {
      only = "," + std::string(a.substr(7)) + ",";
    } else if (a.rfind("--pgdn=", 0) == 0) {
      pgdnKeys = std::max(1, std::atoi(argv[i] + 7));
    } else if (programArg == nullptr) {
      programArg = argv[i];
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  if (programArg == nullptr) {
    std::fprintf(stderr,
                 "usage: startup_pty PATH-TO-voktaris [RUNS] [--only=start-up,pgdn,order4,progress]"
                 " [--pgdn=N]\n");
    return 2;
  }
  auto wanted = [&only](const char* measure) {
    return only.empty() || only.find("," + std::string(measure) + ",") != std::string::npos;
  };
  const bool doStart = wanted("start-up");
  const bool doPgdn = wanted("pgdn");
  const bool doOrder = wanted("order4");
  const bool doProgress = wanted("progress");
  if (pgdnKeys == 0) {
    pgdnKeys = std::max(runs, 50);
  }
  const bool haveVim = std::system("command -v vim >/dev/null 2>&1") == 0;

  const fs::path given = fs::absolute(programArg);
  Bench b;
  fs::copy_file(given, b.inst.root / "bin" / "voktaris");
  b.program = b.inst.root / "bin" / "voktaris";
  b.empty = b.inst.root / "empty";
  b.config = b.inst.root / "config";
  fs::create_directories(b.empty);
  fs::create_directories(b.config);
  {
    vok::HeadlessPlatform p;
    vok::Session s = b.inst.settings(p);
    const long today = static_cast<long>(std::time(nullptr) / 86400);
    vok::bench::writeLearningData(p.context(), s, today);
  }
  // Making the data leaves some hundred megabytes of freed heap in this
  // process, from which every measured program is forked: copying their
  // page tables would otherwise be most of a start-up, the same for both
  // programs, and hide the difference between them.
  malloc_trim(0);
  b.lines = b.inst.root / "lines.txt";
  {
    std::ofstream out(b.lines);
    for (int i = 1; i <= vok::bench::kLearningWords; ++i) {
      out << "word" << i << std::string(26, ' ') << "Wort" << i << std::string(28, ' ') << i << "  "
          << (i * 37) % vok::bench::kLearningUnits << "\n";
    }
  }
  if (doOrder) {
    b.chooseOrderFour();
  }

  Series start{"start-up"}, vimStart{"vim start-up"}, pgdn{"PgDn"}, ctrlF{"vim Ctrl-F"},
      order{"order 4"}, prog{"progress"}, read{"read"};
  for (int i = 0; i < runs; ++i) {
    if (doStart) {
      add(start, b.startUp(), "the main menu");
      if (haveVim) {
        add(vimStart, b.vimStartUp(), "vim's first screen");
      }
    }
    if (doOrder) {
      add(order, b.orderFour(), "the first question of order 4");
    }
    if (doProgress) {
      add(prog, b.progress(), "the progress screen");
    }
    if (doOrder || doProgress) {
      add(read, b.readFiles(), "the read of the files");
    }
  }

  // PgDn and Ctrl-F, key by key in turn, each in one long-lived process.
  if (doPgdn) {
    PtyProgram grid(b.voktaris(), b.inst.root / "vocab", b.config);
    if (!grid.awaitScreen(kMainMenu)) {
      failed("the main menu never came");
    }
    grid.send("V");
    if (!grid.awaitScreen(kGrid)) {
      failed("the grid never came");
    }
    std::vector<std::string> vimArgs = {"vim", "-u", "NONE", b.lines.string()};
    std::unique_ptr<PtyProgram> vim;
    if (haveVim) {
      vim = std::make_unique<PtyProgram>(vimArgs, b.inst.root, b.config);
      vim->awaitScreen("");
    }
    for (int i = 0; i < pgdnKeys; ++i) {
      add(pgdn, grid.settle(grid.send(kPgDn), ""), "the grid's next page");
      if (vim) {
        add(ctrlF, vim->settle(vim->send(kCtrlF), ""), "vim's next page");
      }
    }
  }

  std::printf("The real program on a pty, medians of %d runs (%zu for PgDn), in one run:\n", runs,
              pgdn.ms.size());
  std::printf("%-52s %-28s %11s  %11s  %5s\n", "measure", "peer", "peer", "VOKTARIS", "ratio");
  const double sizes =
      megabytes(b.inst.root / "vocab", {"VOKTARIS.DBF", "UNIT.NTX", "LERNSTAN.DBF"});
  char readPeer[64];
  std::snprintf(readPeer, sizeof readPeer, "reading its %.0f MB", sizes);
  if (doStart) {
    row("start-up to the complete main menu", haveVim ? "vim -u NONE" : "(no vim)",
        vimStart.median(), start);
  }
  if (doPgdn) {
    row("PgDn in the grid, 99,999 records", haveVim ? "vim Ctrl-F, 99,999 lines" : "(no vim)",
        ctrlF.median(), pgdn);
  }
  if (doOrder) {
    row("unit choice to order 4's first question", readPeer, read.median(), order);
  }
  if (doProgress) {
    row("progress screen (fresh process)", readPeer, read.median(), prog);
  }
  std::printf("goals: start-up and PgDn ratio <= 1.0; order 4 <= 15 ms; progress <= 20 ms\n");
  return 0;
}
