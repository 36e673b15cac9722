// Times the real program from its start to the complete main menu on a
// pseudo terminal: the clock stops when the F1 notice, drawn last, has been
// written. Usage: startup_pty PATH-TO-voktaris [RUNS]
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static double runOnce(const fs::path& program, const fs::path& dir) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  double ms = -1;
  while (true) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) {
      break;
    }
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) {
      break;
    }
    seen.append(buf, static_cast<std::size_t>(n));
    if (ms < 0 && seen.find("<F1>-Taste") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (write(master, "\x1b", 1) != 1) {
        break;
      }
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_pty PATH-TO-voktaris [RUNS]\n");
    return 2;
  }
  fs::path bin = fs::path(argv[1]).parent_path();
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  char tmpl[] = "/tmp/voktaris-start-XXXXXX";
  fs::path root = mkdtemp(tmpl);
  fs::create_directories(root / "bin");
  fs::create_directories(root / "vocab");
  for (const char* f : {"voktaris", "VOKTARIS.HLP", "VOKTARIS.BIN"}) {
    fs::copy_file(bin / f, root / "bin" / f);
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double ms = runOnce(root / "bin" / "voktaris", root / "vocab");
    if (ms < 0) {
      std::fprintf(stderr, "run %d: the main menu never appeared\n", i);
      fs::remove_all(root);
      return 1;
    }
    times.push_back(ms);
  }
  fs::remove_all(root);
  std::sort(times.begin(), times.end());
  std::printf(
      "start-up to the complete main menu (real binary, pty): median %.2f ms, "
      "min %.2f ms, max %.2f ms over %d runs\n",
      times[times.size() / 2], times.front(), times.back(), runs);
  return 0;
}
