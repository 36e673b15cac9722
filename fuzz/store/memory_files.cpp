/*
 * Keeps whole files as byte strings in a map from path to shared string. Opening a file hands out
 * a handle that shares the string, so a write through one handle shows at once in the others and
 * in the map. Removing or renaming a path changes only the map, and a handle already open keeps
 * its bytes alive.
 */
#include "memory_files.h"

#include <cstring>

namespace vok::store::fuzzing {
namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::string> data, bool writable)
      : data_(std::move(data)), writable_(writable) {}
  long readAt(uint64_t offset, void* buf, std::size_t n) override {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the end.
    if (offset >= data_->size()) {
      return 0;
    }
    // A read across the end comes back short: 20 bytes wanted at offset 90 of 100 give 10.
    std::size_t k = std::min<std::size_t>(n, data_->size() - offset);
    std::memcpy(buf, data_->data() + offset, k);
    return static_cast<long>(k);
  }
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    if (!writable_ || offset + n > (64u << 20)) {
      return -1;
    }
    // Only grows the file; a gap reads as zeros. Writing 4 bytes at 20 into 10 bytes gives 24,
    // with 10 to 19 zero.
    if (data_->size() < offset + n) {
      data_->resize(offset + n, '\0');
    }
    std::memcpy(data_->data() + offset, buf, n);
    return static_cast<long>(n);
  }
  int64_t size() override { return static_cast<int64_t>(data_->size()); }
  bool truncate(uint64_t size) override {
    if (!writable_ || size > (64u << 20)) {
      return false;
    }
    data_->resize(size);
    return true;
  }
  bool sync() override { return true; }

 private:
  std::shared_ptr<std::string> data_;
  bool writable_;
};

}  // namespace

MemoryFiles::MemoryFiles(const MemoryFiles& other) : Files() {
  for (const auto& [name, data] : other.files_) {
    files_[name] = std::make_shared<std::string>(*data);
  }
}

std::unique_ptr<File> MemoryFiles::open(const std::string& path, OpenMode mode) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    return nullptr;
  }
  return std::make_unique<MemoryFile>(it->second, mode == OpenMode::kReadWrite);
}

std::unique_ptr<File> MemoryFiles::create(const std::string& path) {
  auto data = std::make_shared<std::string>();
  // Replaces the map's string instead of emptying it, so handles opened earlier still see the old
  // content.
  files_[path] = data;
  return std::make_unique<MemoryFile>(data, true);
}

bool MemoryFiles::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    return false;
  }
  files_[to] = it->second;
  files_.erase(from);
  return true;
}

bool MemoryFiles::copy(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    return false;
  }
  files_[to] = std::make_shared<std::string>(*it->second);
  return true;
}

std::optional<std::vector<DirEntry>> MemoryFiles::list(const std::string&) {
  std::vector<DirEntry> out;
  for (const auto& [name, data] : files_) {
    out.push_back({name, data->size(), 0, false});
  }
  return out;
}

std::string& MemoryFiles::bytes(const std::string& path) {
  auto& p = files_[path];
  // Indexing the map adds a null pointer for a new path, which must be filled before a handle can
  // use it.
  if (!p) {
    p = std::make_shared<std::string>();
  }
  return *p;
}

}  // namespace vok::store::fuzzing
