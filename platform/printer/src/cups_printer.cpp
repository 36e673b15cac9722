#include "printer/cups_printer.h"

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "cups_library.h"
#include "printer/printer_text.h"

namespace vok {

namespace {

using Clock = std::chrono::steady_clock;

// libcups calls this whenever a wait for the server has lasted the poll
// interval; 0 gives the wait up.
int keepWaiting(http_t*, void* deadline) {
  return Clock::now() < *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

// One connection to the server CUPS names, every wait on it bounded by one
// deadline; closed on destruction.
class Connection {
 public:
  Connection(const cups::Library& lib, std::chrono::milliseconds timeout)
      : lib_(lib), deadline_(Clock::now() + timeout) {
    // Forget the server chosen before: CUPS_SERVER and client.conf are read again.
    lib_.setServer(nullptr);
    http_ = lib_.connect(lib_.server(), lib_.port(), nullptr, AF_UNSPEC, lib_.encryption(), 1,
                         static_cast<int>(timeout.count()), nullptr);
    if (http_ != nullptr) {
      lib_.setTimeout(http_, 0.2, keepWaiting, &deadline_);
    }
  }
  ~Connection() {
    if (http_ != nullptr) {
      lib_.close(http_);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* get() const { return http_; }
  // Why there is no connection.
  std::string error() const {
    const char* server = lib_.server();
    std::string message = std::string("cannot reach the CUPS server at ") + server;
    if (server[0] != '/') {
      message += ':';  // not a socket path
      message += std::to_string(lib_.port());
    }
    return message;
  }

 private:
  const cups::Library& lib_;
  Clock::time_point deadline_;
  http_t* http_ = nullptr;
};

// The default destination with the server's word on its state.
class DefaultDest {
 public:
  DefaultDest(const cups::Library& lib, http_t* http)
      : lib_(lib), dest_(lib.getNamedDest(http, nullptr, nullptr)) {}
  ~DefaultDest() {
    if (dest_ != nullptr) {
      lib_.freeDests(1, dest_);
    }
  }
  DefaultDest(const DefaultDest&) = delete;
  DefaultDest& operator=(const DefaultDest&) = delete;

  cups_dest_t* get() const { return dest_; }
  const char* option(const char* name) const {
    return lib_.getOption(name, dest_->num_options, dest_->options);
  }

 private:
  const cups::Library& lib_;
  cups_dest_t* dest_;
};

std::string noDefault(const cups::Library& lib) {
  return std::string("no default destination: ") + lib.lastErrorString();
}

}  // namespace

CupsPrinter::CupsPrinter() : CupsPrinter(Options{}) {}

CupsPrinter::CupsPrinter(Options options) : options_(std::move(options)) {}

CupsPrinter::~CupsPrinter() = default;

const cups::Library* CupsPrinter::library() {
  if (!loaded_) {
    auto loaded = std::make_unique<cups::Library>();
    if (!cups::load(options_.library, *loaded, lastError_)) {
      return nullptr;  // tried again at the next call
    }
    loaded_ = std::move(loaded);
  }
  return loaded_.get();
}

bool CupsPrinter::ready() {
  const cups::Library* lib = library();
  if (lib == nullptr) {
    return false;
  }
  Connection http(*lib, options_.timeout);
  if (http.get() == nullptr) {
    lastError_ = http.error();
    return false;
  }
  DefaultDest dest(*lib, http.get());
  if (dest.get() == nullptr) {
    lastError_ = noDefault(*lib);
    return false;
  }
  const char* accepting = dest.option("printer-is-accepting-jobs");
  const char* state = dest.option("printer-state");
  if (accepting == nullptr || std::strcmp(accepting, "true") != 0) {
    lastError_ = std::string(dest.get()->name) + " is not accepting jobs";
    return false;
  }
  if (state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED) {
    lastError_ = std::string(dest.get()->name) + " is stopped";
    return false;
  }
  lastError_.clear();
  return true;
}

bool CupsPrinter::write(std::string_view cp437) {
  pending_.append(cp437);
  return true;
}

bool CupsPrinter::finish() {
  std::string text = printerUtf8(pending_);
  pending_.clear();
  if (text.empty()) {
    lastError_.clear();
    return true;  // nothing to print is no job
  }
  const cups::Library* lib = library();
  if (lib == nullptr) {
    return false;
  }
  Connection http(*lib, options_.timeout);
  if (http.get() == nullptr) {
    lastError_ = http.error();
    return false;
  }
  DefaultDest dest(*lib, http.get());
  if (dest.get() == nullptr) {
    lastError_ = noDefault(*lib);
    return false;
  }
  const char* name = dest.get()->name;
  // The destination's own options (an lpoptions instance, say) go with the
  // job, as lp sends them.
  int jobId = lib->createJob(http.get(), name, options_.title.c_str(), dest.get()->num_options,
                             dest.get()->options);
  if (jobId == 0) {
    lastError_ = std::string("job not created on ") + name + ": " + lib->lastErrorString();
    return false;
  }
  bool sent = lib->startDocument(http.get(), name, jobId, options_.title.c_str(),
                                 "text/plain;charset=utf-8", 1) == HTTP_STATUS_CONTINUE &&
              lib->writeRequestData(http.get(), text.data(), text.size()) == HTTP_STATUS_CONTINUE;
  // The document is closed in any case, so the server reads no more of it.
  ipp_status_t status = lib->finishDocument(http.get(), name);
  if (sent && status <= IPP_STATUS_OK_CONFLICTING) {
    lastError_.clear();
    return true;
  }
  lastError_ = std::string("job ") + std::to_string(jobId) + " on " + name +
               " not sent: " + lib->lastErrorString();
  // Cancel over a fresh connection: the failed one may be half-way through a request.
  Connection again(*lib, options_.timeout);
  if (again.get() != nullptr) {
    lib->cancelJob(again.get(), name, jobId, 0);
  }
  return false;
}

}  // namespace vok
