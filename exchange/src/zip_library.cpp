/*
 * Opens libzip at run time and fills a table of function pointers from it. zipLibrary is the way
 * in: its first call runs load, which has take look up one symbol after another, and later calls
 * get the same table or the same failure.
 */
#include "zip_library.h"

#include <dlfcn.h>

namespace vok::exchange {

namespace {

template <typename F>
bool take(void* handle, const char* symbol, F& slot, std::string& error) {
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) {
    error = std::string("libzip lacks ") + symbol;
    // The slot stays null, so a table that is only partly filled must not be used.
    return false;
  }
  // POSIX guarantees that a function's address survives the round trip
  // through void*.
  slot = reinterpret_cast<F>(address);
  return true;
}

bool load(ZipLibrary& lib, std::string& error) {
  // Never closed: a package read later finds it loaded.
  void* handle = ::dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : "cannot load libzip.so.4";
    return false;
  }
  // The chain stops at the first missing symbol, which is the one `error` names.
  return take(handle, "zip_error_init", lib.errorInit, error) &&
         take(handle, "zip_error_fini", lib.errorFini, error) &&
         take(handle, "zip_source_buffer_create", lib.sourceBufferCreate, error) &&
         take(handle, "zip_source_free", lib.sourceFree, error) &&
         take(handle, "zip_open_from_source", lib.openFromSource, error) &&
         take(handle, "zip_discard", lib.discard, error) &&
         take(handle, "zip_get_num_entries", lib.numEntries, error) &&
         take(handle, "zip_stat_index", lib.statIndex, error) &&
         take(handle, "zip_fopen_index", lib.fopenIndex, error) &&
         take(handle, "zip_fread", lib.fread, error) &&
         take(handle, "zip_fclose", lib.fclose, error);
}

}  // namespace

const ZipLibrary* zipLibrary(std::string& error) {
  static std::string failure;
  // Runs once, even with several threads calling. A failure is kept as well: the library is not
  // tried again in this run, and each caller gets the stored reason.
  static const ZipLibrary* loaded = [] {
    static ZipLibrary lib;
    return load(lib, failure) ? &lib : nullptr;
  }();
  if (loaded == nullptr) {
    error = failure;
  }
  return loaded;
}

}  // namespace vok::exchange
