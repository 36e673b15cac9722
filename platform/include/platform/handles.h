// Handles: files opened by name and then used by a small number, as the
// original's file functions do (the help file is kept open by its handle
// for the whole run).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/files.h"

namespace vok {

class FileHandles {
 public:
  // Returns a handle of 0 or more, or -1 when the file cannot be opened.
  int open(Files& files, const std::string& path, OpenMode mode) {
    auto f = files.open(path, mode);
    if (!f) {
      return -1;
    }
    int h = next_++;
    open_[h] = std::move(f);
    return h;
  }
  // nullptr for a handle that is not open.
  File* get(int handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second.get();
  }
  void close(int handle) { open_.erase(handle); }

 private:
  std::map<int, std::unique_ptr<File>> open_;
  int next_ = 5;  // after the standard handles, as on DOS
};

}  // namespace vok
