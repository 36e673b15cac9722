// CupsPrinter: the printer "at LPT1" as the user's default CUPS destination.
//
// Server and destination are chosen as CUPS chooses them for every program:
// the server by CUPS_SERVER or client.conf, the destination by LPDEST or
// PRINTER, lpoptions, or else the server's default. The program adds no
// setting of its own. Both are looked up afresh on every call, so a
// scheduler started or a default changed while the program runs is found.
//
// ready() is true when that destination exists, accepts jobs and is not
// stopped; no server, or no default destination, is "not ready".
// write() collects code page 437 bytes. finish() sends them as one job of
// UTF-8 text (text/plain, printerUtf8) and forgets them, sent or not; a job
// that fails on the way is cancelled, so nothing half-sent stays queued.
//
// libcups itself is loaded at the first ready() or finish(), not with the
// program: a run that prints nothing never loads it. Without it (or with a
// libcups that lacks a function) the printer is "not ready".
//
// Nothing hangs: connecting and every wait for the server end at `timeout`
// after the call began (cancelling a failed job may take one more timeout),
// so a screen can show its waiting box and ask again.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace vok {

namespace cups {
struct Library;
}

class CupsPrinter : public Printer {
 public:
  struct Options {
    std::chrono::milliseconds timeout{3000};  // bound of one call
    std::string title = "VOKTARIS";           // job and document name
    std::string library = "libcups.so.2";     // the shared library to load
  };

  CupsPrinter();
  explicit CupsPrinter(Options options);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  bool ready() override;
  bool write(std::string_view cp437) override;
  bool finish() override;

  // Why the last ready() or finish() said no (CUPS's own words, English);
  // empty after a yes.
  const std::string& lastError() const { return lastError_; }

 private:
  // libcups, loaded at the first need; nullptr with lastError_ set when it
  // cannot be.
  const cups::Library* library();

  Options options_;
  std::unique_ptr<cups::Library> loaded_;
  std::string pending_;
  std::string lastError_;
};

}  // namespace vok
