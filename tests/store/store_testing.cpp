/*
 * Test helpers for the store, chiefly two layers over a file system that make it fail on command.
 * FaultyFiles works on real files and notes for each path the last synced content and the writes
 * and truncations since; after a simulated crash it rebuilds the files from those notes. A test
 * arms it with crashAfterWrites, works until calls fail, then calls restoreAfterCrash before
 * opening the files again. FailingFiles keeps no content: it counts operations by kind and refuses
 * a chosen one, once or with everything after it.
 */
#include "store_testing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace vok::store::testing {

// mkdtemp replaces the X's inside the string's own buffer, so tmpl holds the final name
// afterwards.
TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vokstore-XXXXXX").string();
  char* p = ::mkdtemp(tmpl.data());
  EXPECT_NE(p, nullptr);
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code reports a failed removal through ec instead of throwing, which
  // a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

// The widths add up to 89, and with the deletion flag a record has 90 bytes. Tests that build
// records by hand depend on this layout.
Structure vocabularyStructure() {
  return Structure::make({{"VOKTARIS", kText, 40, 0},
                          {"DEUTSCH", kText, 40, 0},
                          {"UNIT", kNumber, 4, 0},
                          {"NUMMER", kNumber, 5, 0}})
      .value();
}

// A file that cannot be opened gives an empty string; track() relies on this for paths that do not
// exist yet.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class FaultyFile : public FileWrapper {
 public:
  FaultyFile(FaultyFiles& owner, std::string path, std::unique_ptr<File> real)
      : FileWrapper(std::move(real)), owner_(owner), path_(std::move(path)) {}
  // The owner decides how much of the write still reaches the file. If it admits 700 of 2000
  // bytes, those 700 are written and the caller gets -1, as with a write torn by a power cut.
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    long admitted = owner_.admitWrite(path_, offset, static_cast<const char*>(buf), n);
    if (admitted <= 0) {
      return admitted;
    }
    long done = target().writeAt(offset, buf, static_cast<std::size_t>(admitted));
    return admitted == static_cast<long>(n) ? done : -1;
  }
  bool truncate(uint64_t size) override {
    if (owner_.dead_) {
      return false;
    }
    // For a truncation the offset field holds the new size.
    owner_.track(path_, false).pending.push_back({size, {}, true});
    return target().truncate(size);
  }
  bool sync() override {
    if (owner_.dead_) {
      return false;
    }
    FaultyFiles::Track& t = owner_.track(path_, false);
    // The synced content is read back from the real file, which already has every admitted write,
    // so the pending list can be emptied.
    t.synced = readFile(path_);
    t.pending.clear();
    return target().sync();
  }
  int lastErrno() const override { return owner_.dead_ ? EIO : FileWrapper::lastErrno(); }

 private:
  FaultyFiles& owner_;
  std::string path_;
};

// Must see a path before its first change, or the changed content would count as synced. Opening
// and creating a file both see to that.
FaultyFiles::Track& FaultyFiles::track(const std::string& path, bool fresh) {
  auto it = tracks_.find(path);
  if (it == tracks_.end()) {
    Track t;
    if (!fresh) {
      t.synced = readFile(path);  // what was there before we came counts as synced
    }
    it = tracks_.emplace(path, std::move(t)).first;
  } else if (fresh) {
    // A new, empty file: earlier content is gone for good (its creation
    // reached the disk).
    it->second = Track{};
  }
  return it->second;
}

void FaultyFiles::crashAfterWrites(int n, std::size_t keepBytes) {
  // The next n writes pass and the one after them crashes: with 7 writes done and n = 2, the crash
  // comes when the counter stands at 9.
  crashAt_ = writes_ + n;
  keepBytes_ = keepBytes;
}

long FaultyFiles::admitWrite(const std::string& path, uint64_t offset, const char* data,
                             std::size_t n) {
  if (dead_) {
    return -1;
  }
  // A write within one 512-byte sector lands whole or not at all. 20 bytes at offset 500 reach
  // from sector 0 into sector 1 and can be torn; 512 bytes at offset 512 cannot. The test for n ==
  // 0 keeps n - 1 from wrapping around.
  bool atomic = offset / 512 == (offset + (n == 0 ? 0 : n - 1)) / 512;
  std::size_t keep = n;
  if (crashAt_ >= 0 && writes_ == crashAt_) {
    dead_ = true;
    keep = atomic ? 0 : std::min(keepBytes_, n);
  }
  ++writes_;
  if (keep > 0) {
    // Only the part that got through is noted, so a replay cannot bring back bytes that were never
    // written.
    track(path, false).pending.push_back({offset, std::string(data, keep), false, atomic});
  }
  return dead_ ? (keep == 0 ? -1 : static_cast<long>(keep)) : static_cast<long>(n);
}

// Starts from the synced content and replays the pending changes in order: all of them, a random
// half or so chosen by the seed, or none in the remaining mode. Afterwards the result counts as
// synced, and the object works again.
void FaultyFiles::restoreAfterCrash(CrashMode mode, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& [path, t] : tracks_) {
    std::string content = t.synced;
    for (const Pending& p : t.pending) {
      bool keep = mode == CrashMode::kKeepInOrder || (mode == CrashMode::kKeepSome && rng() % 2);
      if (!keep) {
        continue;
      }
      if (p.truncate) {
        // A truncation only shortens here. If the write that made the file longer was dropped, the
        // content may already be below that size.
        content.resize(std::min<std::size_t>(content.size(), p.offset));
        continue;
      }
      // With an earlier write dropped, a later one may start beyond the end. The gap is filled
      // with zeros: 10 bytes at 1024 after 100 bytes of content give 1034 bytes.
      if (content.size() < p.offset + p.data.size()) {
        content.resize(p.offset + p.data.size(), '\0');
      }
      content.replace(p.offset, p.data.size(), p.data);
    }
    writeFile(path, content);
    t.synced = content;
    t.pending.clear();
  }
  dead_ = false;
  crashAt_ = -1;
}

std::unique_ptr<File> FaultyFiles::open(const std::string& path, OpenMode mode) {
  auto f = real_.open(path, mode);
  if (!f) {
    return nullptr;
  }
  track(path, false);
  return std::make_unique<FaultyFile>(*this, path, std::move(f));
}

std::unique_ptr<File> FaultyFiles::create(const std::string& path) {
  if (dead_) {
    return nullptr;
  }
  auto f = real_.create(path);
  if (!f) {
    return nullptr;
  }
  // Only after the real creation worked, because this throws away the history of an older file of
  // that name.
  track(path, true);
  return std::make_unique<FaultyFile>(*this, path, std::move(f));
}

bool FaultyFiles::remove(const std::string& path) {
  if (dead_) {
    return false;
  }
  // A path still tracked would be written anew by restoreAfterCrash, and the removed file would
  // come back.
  tracks_.erase(path);
  return real_.remove(path);
}

bool FaultyFiles::rename(const std::string& from, const std::string& to) {
  if (dead_) {
    return false;
  }
  auto node = tracks_.extract(from);
  if (!node.empty()) {
    node.key() = to;
    tracks_.insert(std::move(node));
  }
  return real_.rename(from, to);
}

bool FaultyFiles::copy(const std::string& from, const std::string& to) {
  return !dead_ && real_.copy(from, to);
}

const char* faultName(Fault f) {
  switch (f) {
    case Fault::kWrite:
      return "write";
    case Fault::kSync:
      return "sync";
    case Fault::kTruncate:
      return "truncate";
    case Fault::kRename:
      return "rename";
  }
  return "?";
}

namespace {

// Asks the owner before each write, truncation and sync. The counters live in the owner, so they
// run across all of its files.
class FailingFile : public FileWrapper {
 public:
  FailingFile(std::unique_ptr<File> f, FailingFiles& owner)
      : FileWrapper(std::move(f)), owner_(owner) {}
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    if (pass(Fault::kWrite)) {
      return FileWrapper::writeAt(offset, buf, n);
    }
    // A full disk or a size limit cuts a write: its first half lands.
    if (n > 1 && !owner_.dead()) {
      (void)FileWrapper::writeAt(offset, buf, n / 2);
    }
    return -1;
  }
  bool truncate(uint64_t size) override {
    return pass(Fault::kTruncate) && FileWrapper::truncate(size);
  }
  bool sync() override { return pass(Fault::kSync) && FileWrapper::sync(); }
  // An injected error hides that of the wrapped file until the next admitted operation clears it
  // in pass().
  int lastErrno() const override { return own_ != 0 ? own_ : FileWrapper::lastErrno(); }

 private:
  bool pass(Fault kind) {
    if (owner_.admit(kind)) {
      own_ = 0;
      return true;
    }
    own_ = owner_.err();
    return false;
  }
  FailingFiles& owner_;
  int own_ = 0;
};

}  // namespace

void FailingFiles::failAt(Fault kind, int n, int err, bool dead) {
  kind_ = kind;
  // The target is an absolute call number: after 4 syncs, n = 2 fails the sixth. n = 0 switches
  // the fault off.
  at_ = n == 0 ? 0 : calls(kind) + n;
  err_ = err;
  dead_ = dead;
  // Also brings a dead disk back to life, as admit() refuses everything only while both flags are
  // set.
  failed_ = false;
}

bool FailingFiles::admit(Fault kind) {
  int& c = calls_[static_cast<int>(kind)];
  // Refused calls count too. After a fault that is not dead the counter has passed at_, so a retry
  // goes through.
  ++c;
  if (failed_ && dead_) {
    return false;
  }
  if (at_ != 0 && kind == kind_ && c == at_) {
    failed_ = true;
    return false;
  }
  return true;
}

std::unique_ptr<File> FailingFiles::open(const std::string& path, OpenMode mode) {
  auto f = FilesWrapper::open(path, mode);
  return f ? std::make_unique<FailingFile>(std::move(f), *this) : nullptr;
}

std::unique_ptr<File> FailingFiles::create(const std::string& path) {
  // Creating a file counts as a write, which matters when choosing n for Fault::kWrite.
  if (!admit(Fault::kWrite)) {
    ownErrno_ = err_;
    return nullptr;
  }
  auto f = FilesWrapper::create(path);
  return f ? std::make_unique<FailingFile>(std::move(f), *this) : nullptr;
}

bool FailingFiles::rename(const std::string& from, const std::string& to) {
  if (!admit(Fault::kRename)) {
    ownErrno_ = err_;
    return false;
  }
  ownErrno_ = 0;
  return FilesWrapper::rename(from, to);
}

bool FailingFiles::renameNoReplace(const std::string& from, const std::string& to) {
  // Shares the counter with the plain rename, so a test need not know which of the two the store
  // uses.
  if (!admit(Fault::kRename)) {
    ownErrno_ = err_;
    return false;
  }
  ownErrno_ = 0;
  return FilesWrapper::renameNoReplace(from, to);
}

bool FailingFiles::syncDirectory(const std::string& dir) {
  // Directory syncs and file syncs are counted together under Fault::kSync.
  if (!admit(Fault::kSync)) {
    ownErrno_ = err_;
    return false;
  }
  ownErrno_ = 0;
  return FilesWrapper::syncDirectory(dir);
}

// Copies the bytes of each listed file under its name, so two snapshots compare equal only if
// names and contents both match.
std::map<std::string, std::string> snapshot(MemoryFiles& files) {
  std::map<std::string, std::string> out;
  for (const DirEntry& e : files.list("/").value_or(std::vector<DirEntry>{})) {
    out[e.name] = files.bytes(e.name);
  }
  return out;
}

}  // namespace vok::store::testing
