// Journal: the undo log of one change to the store's files.
//
// Every write of a change goes through the journal, which first keeps the
// bytes it overwrites and the size each file had when the change first
// touched it. rollback() puts them back (and cuts what was appended), so a
// change that fails on the way leaves every file byte for byte as before;
// forget() makes the change final. The files must stay open until then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vok::store {

class Journal {
 public:
  // false when the write failed (file.lastErrno() tells why).
  bool write(File& file, uint64_t offset, const void* data, std::size_t n);
  bool truncate(File& file, uint64_t size);
  bool empty() const { return touched_.empty(); }
  // Writes the kept bytes back, cuts every file to its old size and syncs;
  // false when that failed too. The journal is empty afterwards.
  bool rollback();
  void forget();

 private:
  struct Touched {
    File* file;
    uint64_t size;
    bool changed = false;  // a write or cut reached it (or may have)
  };
  struct Saved {
    File* file;
    uint64_t offset;
    std::string bytes;
  };
  Touched& touch(File& file);
  std::vector<Touched> touched_;
  std::vector<Saved> saved_;
};

}  // namespace vok::store
