// MemoryFiles: a whole file system in memory, for tests and fuzz targets.
//
// Fast and leaves nothing on the disk. Paths are names as given (no
// directories beyond one flat namespace; the current directory is "/").
// Locks behave as open-file-description locks do. What was written but not
// synced can be thrown away with crash(), as a power cut would.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace vok {

class MemoryFiles : public Files {
 public:
  MemoryFiles() = default;
  // A copy holds copies of the files, not the same ones.
  MemoryFiles(const MemoryFiles& other);
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> create(const std::string& path) override;
  bool exists(const std::string& path) override { return files_.count(path) > 0; }
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool renameNoReplace(const std::string& from, const std::string& to) override;
  bool copy(const std::string& from, const std::string& to) override;
  std::optional<std::vector<DirEntry>> list(const std::string& dir) override;
  std::string currentDirectory() override { return "/"; }
  bool changeDirectory(const std::string&) override { return fail(ENOENT); }
  bool syncDirectory(const std::string&) override { return true; }
  int lastErrno() override { return error_; }

  // The bytes of a file, created empty if missing.
  std::string& bytes(const std::string& path);
  // Every file falls back to what was last synced of it.
  void crash();
  // Files larger than this cannot be written (EFBIG), as a ulimit would.
  void setSizeLimit(uint64_t bytes) { limit_ = bytes; }

  struct Node;

 private:
  bool fail(int err) {
    error_ = err;
    return false;
  }
  std::map<std::string, std::shared_ptr<Node>> files_;
  uint64_t limit_ = 64u << 20;
  int error_ = 0;
};

}  // namespace vok
