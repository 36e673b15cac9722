// Handles: files opened by name and then used by a small number, as the
// original's file functions do (the help file is kept open by its handle
// for the whole run).
//
// Copies share one table: a Context derived from another (context.h) sees
// the files its base opened, and opens its own into the same table.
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
    int h = table_->next++;
    table_->open[h] = std::move(f);
    return h;
  }
  // nullptr for a handle that is not open.
  File* get(int handle) {
    auto it = table_->open.find(handle);
    return it == table_->open.end() ? nullptr : it->second.get();
  }
  void close(int handle) { table_->open.erase(handle); }

 private:
  struct Table {
    std::map<int, std::unique_ptr<File>> open;
    int next = 5;  // after the standard handles, as on DOS
  };
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

}  // namespace vok
