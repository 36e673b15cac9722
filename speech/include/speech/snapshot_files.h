// SnapshotFiles: a file layer that reads the files of the given names whole
// when they are opened for reading and hands out the copy, so the file
// itself is neither held open nor locked.
//
// The trainer reads the user's own pronunciation dictionary through it: it
// keeps the dictionary open for the whole run, and a read lock held that
// long would keep voktaris-speak --learn from changing it meanwhile (the
// change is heard at the next start). Every other file passes through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files_wrapper.h"
#include "platform/memory_files.h"

namespace vok::speech {

class SnapshotFiles : public FilesWrapper {
 public:
  // `names`: file names (any case, any directory) to take copies of.
  SnapshotFiles(Files& target, std::vector<std::string> names)
      : FilesWrapper(target), names_(std::move(names)) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;

 private:
  bool snapshot(const std::string& path) const;

  std::vector<std::string> names_;
  MemoryFiles copies_;
};

}  // namespace vok::speech
