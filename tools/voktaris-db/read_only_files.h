// ReadOnlyFiles: the file layer for the commands that must never write
// (export, check): every call that would create, change, rename or remove a
// file is refused with EROFS, whatever the layer above tries. An open for
// writing is refused quietly (the store then opens for reading); the other
// refusals are counted, since they mean that something wanted to write.
#pragma once

#include <cerrno>

#include "platform/files_wrapper.h"

namespace vok::dbtool {

class ReadOnlyFiles : public FilesWrapper {
 public:
  explicit ReadOnlyFiles(Files& target) : FilesWrapper(target) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    if (mode != OpenMode::kRead) {
      error_ = EROFS;
      return nullptr;
    }
    error_ = 0;
    return FilesWrapper::open(path, OpenMode::kRead);
  }
  std::unique_ptr<File> create(const std::string&) override {
    refuse();
    return nullptr;
  }
  bool remove(const std::string&) override { return refuse(); }
  bool rename(const std::string&, const std::string&) override { return refuse(); }
  bool renameNoReplace(const std::string&, const std::string&) override { return refuse(); }
  bool copy(const std::string&, const std::string&) override { return refuse(); }
  int lastErrno() override { return error_ != 0 ? error_ : FilesWrapper::lastErrno(); }

  // How many creates, removes, renames and copies were refused.
  int refused() const { return refused_; }

 private:
  bool refuse() {
    ++refused_;
    error_ = EROFS;
    return false;
  }
  int refused_ = 0;
  int error_ = 0;
};

}  // namespace vok::dbtool
