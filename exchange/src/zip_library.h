// The parts of libzip the Anki reader uses, loaded at the first package.
//
// libzip brings libcrypto, libbz2, libz and libzstd with it: linked into
// the trainer they would be loaded at every start, though few runs read an
// Anki package. So libzip.so.4 is opened when a package is first read and
// its few functions are taken by name; it stays loaded for the run.
#pragma once

#include <zip.h>

#include <string>

namespace vok::exchange {

struct ZipLibrary {
  decltype(&::zip_error_init) errorInit = nullptr;
  decltype(&::zip_error_fini) errorFini = nullptr;
  decltype(&::zip_source_buffer_create) sourceBufferCreate = nullptr;
  decltype(&::zip_source_free) sourceFree = nullptr;
  decltype(&::zip_open_from_source) openFromSource = nullptr;
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_get_num_entries) numEntries = nullptr;
  decltype(&::zip_stat_index) statIndex = nullptr;
  decltype(&::zip_fopen_index) fopenIndex = nullptr;
  decltype(&::zip_fread) fread = nullptr;
  decltype(&::zip_fclose) fclose = nullptr;
};

// libzip, loaded once; nullptr with why in `error` (English, from the
// loader) when it or one of its functions is missing.
const ZipLibrary* zipLibrary(std::string& error);

}  // namespace vok::exchange
