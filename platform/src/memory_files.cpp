/*
 * Keeps a file system in memory, as a map from path to a shared Node. Files opened on the same
 * path share the Node, so a write through one shows in the others at once, and a Node taken out of
 * the map lives on until its last open file is gone. sync() copies the data to `synced`, and
 * crash() goes back to that copy, which imitates the loss of unsynced writes.
 */
#include "platform/memory_files.h"

#include <cerrno>
#include <cstring>

namespace vok {

struct MemoryFiles::Node {
  std::string data;
  std::string synced;
  int shared = 0;                   // shared locks held
  const void* exclusive = nullptr;  // the open file holding the write lock
};

namespace {

class MemoryFile : public File {
 public:
  // The limit is held by reference, so what it refers to must outlive the file, and a later change
  // of it applies to files already open.
  MemoryFile(std::shared_ptr<MemoryFiles::Node> node, bool writable, const uint64_t& limit)
      : node_(std::move(node)), writable_(writable), limit_(limit) {}
  ~MemoryFile() override { unlock(); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  long readAt(uint64_t offset, void* buf, std::size_t n) override {
    const std::string& d = node_->data;
    // Also keeps the subtraction below from wrapping around.
    if (offset >= d.size()) {
      return 0;
    }
    std::size_t k = std::min<std::size_t>(n, d.size() - offset);
    std::memcpy(buf, d.data() + offset, k);
    return static_cast<long>(k);
  }
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    if (!writable_) {
      return failed(EBADF);
    }
    // Tested before anything changes, so a refused write leaves the data as it was.
    if (offset + n > limit_) {
      return failed(EFBIG);
    }
    std::string& d = node_->data;
    // A gap before the offset is filled with zeros: 2 bytes written at offset 10 of a 3-byte file
    // make it 12 long, with zeros at 3 to 9.
    if (d.size() < offset + n) {
      d.resize(offset + n, '\0');
    }
    std::memcpy(d.data() + offset, buf, n);
    return static_cast<long>(n);
  }
  int64_t size() override { return static_cast<int64_t>(node_->data.size()); }
  bool truncate(uint64_t size) override {
    if (!writable_) {
      // failed() returns -1, so the comparison records the code and yields false in one
      // expression.
      return failed(EBADF) == 0;
    }
    if (size > limit_) {
      return failed(EFBIG) == 0;
    }
    node_->data.resize(size);
    return true;
  }
  bool sync() override {
    node_->synced = node_->data;
    return true;
  }
  bool lock(LockKind kind) override {
    // Its own lock goes first, so a change from shared to exclusive does not trip over its own
    // count. If the new lock is refused, the file holds none.
    unlock();
    if (kind == LockKind::kShared) {
      if (node_->exclusive != nullptr) {
        return failed(EAGAIN) == 0;
      }
      ++node_->shared;
      held_ = 1;
    } else {
      if (node_->exclusive != nullptr || node_->shared > 0) {
        return failed(EAGAIN) == 0;
      }
      node_->exclusive = this;
      held_ = 2;
    }
    return true;
  }
  void unlock() override {
    if (held_ == 1) {
      --node_->shared;
    } else if (held_ == 2) {
      node_->exclusive = nullptr;
    }
    held_ = 0;
  }
  int lastErrno() const override { return errno_; }

 private:
  long failed(int err) {
    errno_ = err;
    return -1;
  }
  std::shared_ptr<MemoryFiles::Node> node_;
  bool writable_;
  const uint64_t& limit_;
  int held_ = 0;  // 0 none, 1 shared, 2 exclusive
  int errno_ = 0;
};

}  // namespace

// Makes new Nodes, so later writes on one side do not reach the other. Locks are not carried over.
MemoryFiles::MemoryFiles(const MemoryFiles& other) : Files(), limit_(other.limit_) {
  for (const auto& [name, node] : other.files_) {
    auto copy = std::make_shared<Node>();
    copy->data = node->data;
    copy->synced = node->synced;
    files_[name] = copy;
  }
}

std::unique_ptr<File> MemoryFiles::open(const std::string& path, OpenMode mode) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    fail(ENOENT);
    return nullptr;
  }
  return std::make_unique<MemoryFile>(it->second, mode == OpenMode::kReadWrite, limit_);
}

std::unique_ptr<File> MemoryFiles::create(const std::string& path) {
  auto& node = files_[path];
  if (!node) {
    node = std::make_shared<Node>();
  }
  // The Node stays, so files already open on it see it empty too. `synced` is not touched, so a
  // crash() before the next sync brings the old content back.
  node->data.clear();
  return std::make_unique<MemoryFile>(node, true, limit_);
}

bool MemoryFiles::remove(const std::string& path) { return files_.erase(path) > 0 || fail(ENOENT); }

bool MemoryFiles::rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    return fail(ENOENT);
  }
  // This copy keeps the Node alive through the erase. A Node already stored under `to` is
  // replaced, but its open files go on using it.
  auto node = it->second;
  files_.erase(it);
  files_[to] = node;
  return true;
}

bool MemoryFiles::renameNoReplace(const std::string& from, const std::string& to) {
  if (files_.count(to) > 0) {
    return fail(EEXIST);
  }
  return rename(from, to);
}

bool MemoryFiles::copy(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) {
    return fail(ENOENT);
  }
  auto node = std::make_shared<Node>();
  node->data = it->second->data;
  // The copy counts as synced and so survives crash().
  node->synced = node->data;
  files_[to] = node;
  return true;
}

// Ignores the directory and lists each stored path in full, with a time of 0.
std::optional<std::vector<DirEntry>> MemoryFiles::list(const std::string&) {
  std::vector<DirEntry> out;
  for (const auto& [name, node] : files_) {
    out.push_back({name, node->data.size(), 0, false});
  }
  return out;
}

// Gives direct access to the content, creating the file if needed. Changes made this way pass by
// the size limit and are lost in crash() unless a sync follows.
std::string& MemoryFiles::bytes(const std::string& path) {
  auto& node = files_[path];
  if (!node) {
    node = std::make_shared<Node>();
  }
  return node->data;
}

void MemoryFiles::crash() {
  // A file that was never synced stays in the map but becomes empty.
  for (auto& [name, node] : files_) {
    node->data = node->synced;
  }
}

}  // namespace vok
