/*
 * Runs a CUPS scheduler of its own for a test and drives it through the command-line tools and
 * libcups. start() builds a temporary directory with configuration, spool, logs and helper
 * programs, points this process's environment at the socket in it, and lets launch() fork cupsd
 * and poll until it accepts a connection. Queues made by addQueue() print through a shell backend
 * that appends to a file under out/, which printed() reads; call waitForJobs() first, since
 * printing runs in other processes. The environment is shared by the whole process, so commands go
 * to the scheduler started last.
 */
#include "private_cupsd.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vok::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kServerBin = "/usr/lib/cups";

// Appends the job (its file, or standard input) to the path in its device
// URI; run without arguments it lists itself, as cupsd asks every backend.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct vokfile "Unknown" "VOKTARIS test file"'
  exit 0
fi
out=${DEVICE_URI#vokfile:}
if [ $# -ge 6 ]; then
  cat "$6" >> "$out"
else
  cat >> "$out"
fi
)";

bool writeFile(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

// A file that cannot be opened reads as an empty string. printed() relies on this for a queue that
// has not printed yet, and logTail() for a log not yet created.
std::string readFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Steps back over n + 1 newlines, since the first one found normally ends the last line. For
// "a\nb\nc\n" and n = 2 it finds positions 5, 3 and 1 and returns "b\nc\n". A text with fewer
// newlines comes back whole.
std::string lastLines(const std::string& text, int n) {
  std::size_t start = text.size();
  for (int i = 0; i <= n; ++i) {
    // At start 0 the subtraction would wrap to the largest size, and rfind would search the whole
    // text again.
    std::size_t nl = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
    if (nl == std::string::npos) {
      return text;
    }
    start = nl;
  }
  return text.substr(start + 1);
}

// The CUPS command-line tools live in /usr/sbin (lpadmin, cupsdisable) or
// /usr/bin (lpoptions, lpstat); PATH need not hold both.
std::string toolPath(const std::string& name) {
  for (const char* d : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string p = d + name;
    if (access(p.c_str(), X_OK) == 0) {
      return p;
    }
  }
  // execv does not search PATH, so a bare name normally fails there and command() reports exit
  // code 127.
  return name;
}

// The user's side of CUPS (HOME/.cups/lpoptions, CUPS_SERVERROOT/lpoptions
// and client.conf): libcups reads HOME and CUPS_SERVERROOT once per thread,
// so they stay one directory for the whole test process, emptied for every
// new scheduler and removed at exit.
class ClientDir {
 public:
  ClientDir() {
    // mkdtemp writes the final name into the pattern, so it must be a writable array. On failure
    // dir_ stays empty, which reset() reports and the destructor takes as nothing to remove.
    char pattern[] = "/tmp/vok-cups-client-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      dir_ = pattern;
    }
  }
  ~ClientDir() {
    std::error_code ec;
    if (!dir_.empty()) {
      fs::remove_all(dir_, ec);
    }
  }
  ClientDir(const ClientDir&) = delete;
  ClientDir& operator=(const ClientDir&) = delete;

  // Empties the directory and points this process at it.
  bool reset() {
    std::error_code ec;
    if (dir_.empty()) {
      return false;
    }
    fs::remove_all(dir_ / "home", ec);
    fs::remove(dir_ / "lpoptions", ec);
    fs::remove(dir_ / "client.conf", ec);
    fs::create_directories(dir_ / "home", ec);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("CUPS_SERVERROOT", dir_.c_str(), 1);
    // Each filesystem call sets ec anew, so this is the outcome of create_directories alone;
    // removing something that does not exist is no error anyway.
    return !ec;
  }

 private:
  fs::path dir_;
};

ClientDir& clientDir() {
  // Built at the first call, so a process that never starts a scheduler makes no directory.
  static ClientDir dir;
  return dir;
}

}  // namespace

std::unique_ptr<PrivateCupsd> PrivateCupsd::start(std::string& error,
                                                  const std::string& extraConfig) {
  if (access(kCupsd, X_OK) != 0) {
    error = std::string("cannot start the CUPS scheduler: ") + kCupsd +
            " is missing (Debian package cups-daemon)";
    return nullptr;
  }
  // Plain new, because make_unique cannot reach the private constructor. From here each early
  // return destroys the object, which stops a scheduler already forked and removes the directory.
  std::unique_ptr<PrivateCupsd> cupsd(new PrivateCupsd);
  char pattern[] = "/tmp/vok-cupsd-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
    return nullptr;
  }
  cupsd->dir_ = pattern;
  const fs::path& d = cupsd->dir_;
  // The scheduler's user must reach its files below the directory.
  chmod(d.c_str(), 0755);
  std::error_code ec;
  for (const char* sub : {"spool", "cache", "state", "log", "out", "bin/backend"}) {
    fs::create_directories(d / sub, ec);
  }
  // As root, cupsd will not run its jobs as root: it needs User lp, and lp
  // needs the directories it writes.
  std::string user;
  const passwd* lp = getpwnam("lp");
  if (geteuid() == 0) {
    if (lp == nullptr) {
      error = "cannot start the CUPS scheduler as root: there is no user lp";
      return nullptr;
    }
    user = "User lp\nGroup lp\n";
    // bin is not handed over: lp only has to run what is in it.
    for (const char* sub : {"spool", "cache", "state", "log", "out"}) {
      if (chown((d / sub).c_str(), lp->pw_uid, lp->pw_gid) != 0) {
        error = std::string("chown lp ") + (d / sub).string() + ": " + std::strerror(errno);
        return nullptr;
      }
    }
  }
  // The distribution's helpers, but a file backend of our own: a file: device
  // finishes its jobs without writing anything.
  for (const auto& entry : fs::directory_iterator(kServerBin, ec)) {
    // bin/backend is already a real directory here, holding only the test's backend; the other
    // helpers are links to the installed ones.
    if (entry.path().filename() != "backend") {
      fs::create_symlink(entry.path(), d / "bin" / entry.path().filename(), ec);
    }
  }
  fs::path backend = d / "bin/backend/vokfile";
  // Others need execute permission too: when the test runs as root, the file belongs to root but
  // the jobs run as lp.
  if (!writeFile(backend, kBackend) || chmod(backend.c_str(), 0755) != 0) {
    error = "cannot write the test backend " + backend.string();
    return nullptr;
  }
  // Allow all without any authentication lets lpadmin change queues with no password prompt.
  std::string conf = "Listen " + cupsd->socket() +
                     "\n"
                     "LogLevel info\n"
                     "Browsing No\n"
                     "WebInterface No\n"
                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                     "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                     "  </Limit>\n</Policy>\n" +
                     extraConfig + "\n";
  // Moves the spool, cache, state and logs below the test's directory; only DataDir stays the
  // machine's own. user is empty unless the test runs as root.
  std::string files =
      user + "ServerRoot " + d.string() + "\nRequestRoot " + (d / "spool").string() +
      "\nCacheDir " + (d / "cache").string() + "\nStateDir " + (d / "state").string() +
      "\nServerBin " + (d / "bin").string() + "\nDataDir /usr/share/cups\nAccessLog " +
      (d / "log/access_log").string() + "\nErrorLog " + (d / "log/error_log").string() +
      "\nPageLog " + (d / "log/page_log").string() + "\n";
  if (!writeFile(d / "cupsd.conf", conf) || !writeFile(d / "cups-files.conf", files)) {
    error = "cannot write the scheduler's configuration in " + d.string();
    return nullptr;
  }
  // This process, the tools it runs and the printer under test talk to this
  // scheduler only, and know no default of the machine's own.
  if (!clientDir().reset()) {
    error = "cannot make the user's CUPS directory";
    return nullptr;
  }
  setenv("CUPS_SERVER", cupsd->socket().c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  // libcups remembers its server per thread. Null drops that, so the next use takes CUPS_SERVER
  // from above and not the socket of an earlier scheduler.
  cupsSetServer(nullptr);
  if (!cupsd->launch(error)) {
    return nullptr;
  }
  return cupsd;
}

bool PrivateCupsd::launch(std::string& error) {
  std::string conf = (dir_ / "cupsd.conf").string();
  std::string files = (dir_ / "cups-files.conf").string();
  std::string out = (dir_ / "log/cupsd.out").string();
  pid_ = fork();
  if (pid_ < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // no scheduler outlives a crashed test
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      // Messages printed before the error log is open land in cupsd.out, which logTail() also
      // shows.
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    // -f keeps cupsd in the foreground, so pid_ stays the scheduler itself. If it went into the
    // background, the forked process would end and the loop below would report a failed start.
    execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    // _exit skips the exit handlers copied from the test process; a normal exit would run
    // ClientDir's destructor and delete the directory the parent still uses. The parent sees this
    // as raw status 32512, which is 127 * 256.
    _exit(127);
  }
  auto until = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped and its number may be used again, so stop() must not signal
      // it.
      pid_ = -1;
      error =
          "the CUPS scheduler ended at once (status " + std::to_string(status) + "):\n" + logTail();
      return false;
    }
    // Ready means that a connection succeeds; the connection is only a probe and is closed at
    // once.
    http_t* http = httpConnect2(socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                200, nullptr);
    if (http != nullptr) {
      httpClose(http);
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  // pid_ stays set here, so the destructor still ends the slow scheduler when start() drops the
  // object.
  error = "the CUPS scheduler did not open " + socket() + " within 15 s:\n" + logTail();
  return false;
}

PrivateCupsd::~PrivateCupsd() {
  // The scheduler has to be gone before its directory is removed, or it could still write there.
  stop();
  std::error_code ec;
  if (!dir_.empty()) {
    fs::remove_all(dir_, ec);
  }
}

void PrivateCupsd::stop() {
  // Without this check kill would get -1, which signals every process this user may signal.
  if (pid_ <= 0) {
    return;
  }
  kill(pid_, SIGTERM);
  auto until = std::chrono::steady_clock::now() + 10s;
  // Zero means still running. The process number, once it is reaped, or -1 on an error ends the
  // loop.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  pid_ = -1;
}

bool PrivateCupsd::command(const std::vector<std::string>& argv, std::string& error) {
  int pipeFds[2];
  if (argv.empty() || pipe(pipeFds) != 0) {
    error = "cannot run a command";
    return false;
  }
  std::string path = toolPath(argv[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read loop would never see the end of the
  // output.
  close(pipeFds[1]);
  std::string output;
  char buf[512];
  ssize_t n;
  // Reads to the end before waiting: a child that fills the pipe would block on its write, and
  // waitpid would never return.
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) {
    output.append(buf, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::string line;
    for (const auto& a : argv) {
      line += a + " ";
    }
    // status is the raw wait status, so a tool that exits with 1 shows as 256.
    error = line + "failed (status " + std::to_string(status) + "): " + output;
    return false;
  }
  return true;
}

bool PrivateCupsd::addQueue(const std::string& name, std::string& error) {
  // The scheme selects the backend program of the same name; the script strips it from DEVICE_URI
  // and appends to the path that is left.
  std::string device = "vokfile:" + (dir_ / "out" / (name + ".txt")).string();
  // -E has to follow -p: there it enables the queue and accepts jobs, while before it the option
  // asks for encryption. The raw model passes the bytes on unfiltered.
  return command({"lpadmin", "-p", name, "-E", "-v", device, "-m", "raw"}, error);
}

std::string PrivateCupsd::printed(const std::string& name) const {
  return readFile(dir_ / "out" / (name + ".txt"));
}

JobCount PrivateCupsd::waitForJobs(const std::string& name, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  JobCount count;
  do {
    // Each round counts from zero, or jobs seen in earlier rounds would be added again.
    count = JobCount{};
    http_t* http = httpConnect2(socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                1000, nullptr);
    if (http != nullptr) {
      cups_job_t* jobs = nullptr;
      // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes the finished ones,
      // which the counts need.
      int n = cupsGetJobs2(http, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ALL);
      for (int i = 0; i < n; ++i) {
        switch (jobs[i].state) {
          case IPP_JSTATE_COMPLETED:
            ++count.completed;
            break;
          case IPP_JSTATE_CANCELED:
          case IPP_JSTATE_ABORTED:
            ++count.stopped;
            break;
          default:
            // Also takes jobs in the state processing-stopped: they can still go on, so they count
            // as unfinished and not in the field named stopped.
            ++count.unfinished;
        }
      }
      cupsFreeJobs(n, jobs);
      httpClose(http);
      // A queue without jobs meets this at once, so submit the jobs before waiting.
      if (count.unfinished == 0) {
        return count;
      }
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < until);
  return count;
}

std::string PrivateCupsd::logTail() const {
  return lastLines(readFile(dir_ / "log/error_log"), 20) +
         lastLines(readFile(dir_ / "log/cupsd.out"), 10);
}

}  // namespace vok::testing
