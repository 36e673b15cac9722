// The store's messages for failed file calls: what failed, on which file, and
// the system's reason in German (Files::errorText), never a stale text.
#pragma once

#include <string>

#include "store/status.h"

namespace vok::store {

enum class IoStep { kOpen, kCreate, kRead, kWrite, kSync, kTruncate, kRename, kRemove, kLock };

// `err` is the errno of that very call (File::lastErrno, Files::lastErrno).
Status ioFailure(IoStep step, const std::string& path, int err);

// A writer or reader that another open of the file excludes.
Status inUse(const std::string& path);

}  // namespace vok::store
