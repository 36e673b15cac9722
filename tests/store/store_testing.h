// Helpers for the table store tests: a temporary directory, the vocabulary
// structure, and FaultyFiles, a Files wrapper that loses unsynced writes or
// cuts a write short, as a crash would.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files_wrapper.h"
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

}  // namespace vok::store::testing
