// Helpers for the table store tests: a temporary directory, the vocabulary
// structure, FaultyFiles, a Files wrapper that loses unsynced writes or cuts
// a write short, as a crash would, and FailingFiles, which fails one chosen
// call that changes the disk.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_wrapper.h"
#include "platform/memory_files.h"
#include "store/structure.h"

namespace vok::store::testing {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// VOKTARIS C 40, DEUTSCH C 40, UNIT N 4 0, NUMMER N 5 0.
Structure vocabularyStructure();
inline constexpr const char* kEnglishKey = "upper(substr(VOKTARIS,1,10))";
inline constexpr const char* kGermanKey = "upper(substr(DEUTSCH,1,10))";
inline constexpr const char* kUnitKey = "UNIT*100000+NUMMER";

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// How a crash treats the writes that were not synced yet.
enum class CrashMode {
  kDropUnsynced,  // the disk holds what was synced, nothing more
  kKeepInOrder,   // the writes before the crash reached the disk, in order
  kKeepSome,      // each unsynced write reached the disk or not (seeded)
};

// Forwards to real files and remembers, per file, what was synced. A write
// that falls within one 512-byte sector is atomic; a longer one can be cut.
class FaultyFiles : public FilesWrapper {
 public:
  explicit FaultyFiles(Files& real) : FilesWrapper(real), real_(real) {}

  // The write after `n` more writes succeed is cut after `keepBytes` bytes;
  // from then on every write and sync fails, as on a machine that stopped.
  void crashAfterWrites(int n, std::size_t keepBytes);
  bool crashed() const { return dead_; }
  int writes() const { return writes_; }
  // Puts every touched file into the state the disk would hold after a crash
  // now, and makes the files usable again.
  void restoreAfterCrash(CrashMode mode, uint32_t seed = 1);

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> create(const std::string& path) override;
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool copy(const std::string& from, const std::string& to) override;
  int lastErrno() override { return dead_ ? EIO : real_.lastErrno(); }

 private:
  friend class FaultyFile;
  struct Pending {
    uint64_t offset;
    std::string data;
    bool truncate = false;
    bool atomic = true;
  };
  struct Track {
    std::string synced;
    std::vector<Pending> pending;
  };
  Track& track(const std::string& path, bool fresh);
  // Returns how many bytes of this write go to the file (-1: none, failed).
  long admitWrite(const std::string& path, uint64_t offset, const char* data, std::size_t n);

  Files& real_;
  std::map<std::string, Track> tracks_;
  int writes_ = 0;
  int crashAt_ = -1;
  std::size_t keepBytes_ = 0;
  bool dead_ = false;
};

// The calls that change the disk, by kind.
enum class Fault { kWrite, kSync, kTruncate, kRename };
inline constexpr Fault kFaults[] = {Fault::kWrite, Fault::kSync, Fault::kTruncate, Fault::kRename};
const char* faultName(Fault f);

// Counts the calls of each kind (directory syncs count as syncs) and fails
// the n-th one from now with `err`. After it, `dead` makes every later one
// fail too, as on a machine that stopped (MemoryFiles::crash() then drops
// what was not synced); otherwise only that one call fails.
class FailingFiles : public FilesWrapper {
 public:
  explicit FailingFiles(Files& target) : FilesWrapper(target) {}
  void failAt(Fault kind, int n, int err = EIO, bool dead = false);
  int calls(Fault kind) const { return calls_[static_cast<int>(kind)]; }
  bool failed() const { return failed_; }
  bool dead() const { return dead_ && failed_; }

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> create(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool renameNoReplace(const std::string& from, const std::string& to) override;
  bool syncDirectory(const std::string& dir) override;
  int lastErrno() override { return ownErrno_ != 0 ? ownErrno_ : FilesWrapper::lastErrno(); }

  // Whether this call goes through; counts it.
  bool admit(Fault kind);
  int err() const { return err_; }

 private:
  int calls_[4] = {0, 0, 0, 0};
  Fault kind_ = Fault::kWrite;
  int at_ = 0;
  int err_ = EIO;
  bool dead_ = false;
  bool failed_ = false;
  int ownErrno_ = 0;
};

// The bytes of every file, by name.
std::map<std::string, std::string> snapshot(MemoryFiles& files);

}  // namespace vok::store::testing
