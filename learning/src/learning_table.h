// Opening a learning table that may not exist yet. Two trainers (or the
// trainer and voktaris-db) starting at once may both find the file missing;
// the create therefore never replaces a file, and the one that comes second
// opens what the first made, records and all.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

// The table at `path`, created empty with `structure` when there is none
// (not for a read-only open: that reports kNotFound).
inline store::Result<std::unique_ptr<store::Table>> openOrCreate(
    Files& files, const std::string& path, const store::Structure& structure,
    const store::TableOptions& options) {
  auto table = store::Table::open(files, path, options);
  if (table || table.status().code() != store::Code::kNotFound || options.readOnly) {
    return table;
  }
  auto made = store::Table::createNew(files, path, structure, options);
  if (made || made.status().code() != store::Code::kExists) {
    return made;
  }
  return store::Table::open(files, path, options);
}

}  // namespace vok::learning
