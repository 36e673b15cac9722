// PrivateCupsd: Debian's CUPS scheduler (cups-daemon) run for one test as a
// process of its own, with its configuration, spool and logs in a temporary
// directory and a Unix socket as its only listener (no network port).
//
// Its queues are raw queues whose device is a file: a small backend of the
// test's own appends every job's bytes to out/<queue>.txt, so a test can
// compare what was printed byte for byte. start() also points this process
// at the scheduler the way CUPS expects (CUPS_SERVER) and away from the
// machine's own defaults (HOME and CUPS_SERVERROOT lead to an empty
// directory kept for the whole process; LPDEST and PRINTER are unset).
// Destroying it stops the scheduler and removes the directory; the
// scheduler also ends when the test process dies.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vok::testing {

struct JobCount {
  int completed = 0;
  int unfinished = 0;  // pending, held or processing
  int stopped = 0;     // canceled or aborted
};

class PrivateCupsd {
 public:
  // Starts the scheduler; nullptr and the reason in `error` when it does not
  // come up. `extraConfig` is appended to cupsd.conf.
  static std::unique_ptr<PrivateCupsd> start(std::string& error,
                                             const std::string& extraConfig = "");
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string socket() const { return (dir_ / "cups.sock").string(); }

  // Runs a CUPS command (lpadmin, cupsdisable, ...) against this scheduler;
  // false and its output in `error` when it fails.
  bool command(const std::vector<std::string>& argv, std::string& error);
  // Adds a raw queue printing into out/<name>.txt, enabled and accepting.
  bool addQueue(const std::string& name, std::string& error);
  // What the queue printed so far ("" when nothing).
  std::string printed(const std::string& name) const;
  // Waits until no job of the queue is unfinished (at most `limit`) and
  // counts its jobs by state.
  JobCount waitForJobs(const std::string& name,
                       std::chrono::seconds limit = std::chrono::seconds(20));
  // The end of the scheduler's error log, for failure messages.
  std::string logTail() const;

 private:
  PrivateCupsd() = default;
  bool launch(std::string& error);
  void stop();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

}  // namespace vok::testing
