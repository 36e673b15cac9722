// Files kept in memory, for the fuzz targets: fast, and nothing on the disk.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/files.h"

namespace vok::store::fuzzing {

class MemoryFiles : public Files {
 public:
  MemoryFiles() = default;
  // A copy holds copies of the files, not the same ones.
  MemoryFiles(const MemoryFiles& other);

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> create(const std::string& path) override;
  bool exists(const std::string& path) override { return files_.count(path) > 0; }
  bool remove(const std::string& path) override { return files_.erase(path) > 0; }
  bool rename(const std::string& from, const std::string& to) override;
  bool copy(const std::string& from, const std::string& to) override;
  std::optional<std::vector<DirEntry>> list(const std::string& dir) override;
  std::string currentDirectory() override { return "/"; }
  bool changeDirectory(const std::string&) override { return false; }
  std::string lastError() override { return "Fehler"; }

  // The bytes of a file, created empty if missing.
  std::string& bytes(const std::string& path);

 private:
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace vok::store::fuzzing
