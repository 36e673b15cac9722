// FilesWrapper and FileWrapper: a file layer that passes every call on.
//
// A test that wants one call to behave differently (fail the third write,
// refuse a rename, find the samples elsewhere) derives from these and
// overrides just that call; everything else reaches the wrapped layer.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"

namespace vok {

// Forwards file operations to another File or Files object, so a derived class changes only what
// it overrides. Files that FilesWrapper opens or creates come back as the target made them;
// changing their reads or writes takes an override of open() or create() that puts the result into
// a FileWrapper. No error is stored here: lastErrno() asks the target, so an override that fails
// by itself must supply its errno too.
class FileWrapper : public File {
 public:
  // Takes ownership. The target must not be null, since the calls dereference it unchecked: test
  // the result of open() before wrapping it.
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  long readAt(uint64_t offset, void* buf, std::size_t n) override {
    return target_->readAt(offset, buf, n);
  }
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    return target_->writeAt(offset, buf, n);
  }
  int64_t size() override { return target_->size(); }
  bool truncate(uint64_t size) override { return target_->truncate(size); }
  bool sync() override { return target_->sync(); }
  // The base class has a default for this and for id(); without forwarding, the answer would be
  // nullopt even where the target knows better.
  std::optional<int64_t> modifiedNanoseconds() override { return target_->modifiedNanoseconds(); }
  std::optional<FileId> id() override { return target_->id(); }
  bool lock(LockKind kind) override { return target_->lock(kind); }
  void unlock() override { target_->unlock(); }
  int lastErrno() const override { return target_->lastErrno(); }

 protected:
  File& target() { return *target_; }

 private:
  std::unique_ptr<File> target_;
};

class FilesWrapper : public Files {
 public:
  // Borrows the layer: owned_ stays empty, and the target must outlive this object.
  explicit FilesWrapper(Files& target) : target_(target) {}
  // Owns the layer it passes calls on to.
  explicit FilesWrapper(std::unique_ptr<Files> owned)
      : owned_(std::move(owned)), target_(*owned_) {}
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return target_.open(path, mode);
  }
  std::unique_ptr<File> create(const std::string& path) override { return target_.create(path); }
  bool exists(const std::string& path) override { return target_.exists(path); }
  std::optional<FileId> idOf(const std::string& path) override { return target_.idOf(path); }
  bool remove(const std::string& path) override { return target_.remove(path); }
  bool rename(const std::string& from, const std::string& to) override {
    return target_.rename(from, to);
  }
  bool renameNoReplace(const std::string& from, const std::string& to) override {
    return target_.renameNoReplace(from, to);
  }
  bool copy(const std::string& from, const std::string& to) override {
    return target_.copy(from, to);
  }
  std::optional<std::vector<DirEntry>> list(const std::string& dir) override {
    return target_.list(dir);
  }
  // Asks the target's listTypes(), not this object's list(), so overriding list() alone leaves
  // this call unchanged.
  std::optional<std::vector<DirEntry>> listTypes(const std::string& dir) override {
    return target_.listTypes(dir);
  }
  std::string currentDirectory() override { return target_.currentDirectory(); }
  bool changeDirectory(const std::string& path) override { return target_.changeDirectory(path); }
  bool syncDirectory(const std::string& dir) override { return target_.syncDirectory(dir); }
  int lastErrno() override { return target_.lastErrno(); }

 protected:
  Files& target() { return target_; }

 private:
  // Declared before target_ because members are initialised in that order, and the owning
  // constructor binds target_ to *owned_.
  std::unique_ptr<Files> owned_;
  Files& target_;
};

}  // namespace vok
