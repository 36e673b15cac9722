#include "cups_library.h"

#include <dlfcn.h>

namespace vok::cups {

namespace {

// Takes the function `symbol` from the open library into `slot`.
template <typename F>
bool take(void* handle, const char* symbol, F& slot, std::string& error) {
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) {
    error = std::string("libcups lacks ") + symbol;
    return false;
  }
  // POSIX guarantees that a function's address survives the round trip
  // through void*.
  slot = reinterpret_cast<F>(address);
  return true;
}

}  // namespace

bool load(const std::string& name, Library& lib, std::string& error) {
  // Never closed: libcups keeps per-thread state and atexit work of its own.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = "cannot load " + name + (why != nullptr ? std::string(": ") + why : std::string());
    return false;
  }
  return take(handle, "cupsSetServer", lib.setServer, error) &&
         take(handle, "cupsServer", lib.server, error) &&
         take(handle, "ippPort", lib.port, error) &&
         take(handle, "cupsEncryption", lib.encryption, error) &&
         take(handle, "httpConnect2", lib.connect, error) &&
         take(handle, "httpSetTimeout", lib.setTimeout, error) &&
         take(handle, "httpClose", lib.close, error) &&
         take(handle, "cupsGetNamedDest", lib.getNamedDest, error) &&
         take(handle, "cupsFreeDests", lib.freeDests, error) &&
         take(handle, "cupsGetOption", lib.getOption, error) &&
         take(handle, "cupsLastErrorString", lib.lastErrorString, error) &&
         take(handle, "cupsCreateJob", lib.createJob, error) &&
         take(handle, "cupsStartDocument", lib.startDocument, error) &&
         take(handle, "cupsWriteRequestData", lib.writeRequestData, error) &&
         take(handle, "cupsFinishDocument", lib.finishDocument, error) &&
         take(handle, "cupsCancelJob2", lib.cancelJob, error);
}

}  // namespace vok::cups
