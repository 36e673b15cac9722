// Files: the program's only way to the file system.
//
// Paths are plain strings (UTF-8, as Linux has them), relative to the
// current directory unless they start with "/". A File is an open file read
// and written at explicit offsets; sync() writes it through to the disk.
// Every failed call leaves its errno behind (File::lastErrno for the calls
// on an open file, Files::lastErrno for the others), and errorText() says it
// in German. Tests override single calls through FilesWrapper
// (files_wrapper.h) or keep the files in memory (memory_files.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vok {

enum class OpenMode { kRead, kReadWrite };

// Advisory locks on a whole file: many readers or one writer.
enum class LockKind { kShared, kExclusive };

struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; returns the bytes read (0 at the end),
  // or -1 on error. Reads may run on several threads at once (a pass that
  // reads a file in parts), as long as no other call on the file runs
  // beside them.
  virtual long readAt(uint64_t offset, void* buf, std::size_t n) = 0;
  // Writes n bytes at offset; returns the bytes written, or -1 on error.
  virtual long writeAt(uint64_t offset, const void* buf, std::size_t n) = 0;
  // Current size in bytes, or -1 on error.
  virtual int64_t size() = 0;
  virtual bool truncate(uint64_t size) = 0;
  // Writes everything written so far through to the disk (fsync).
  virtual bool sync() = 0;
  // The time of the last change, in nanoseconds since 1970, if the file
  // system tells it for an open file.
  virtual std::optional<int64_t> modifiedNanoseconds() { return std::nullopt; }
  // Which file this is (device and inode), if the file system tells, to
  // see whether a name still leads to it (Files::idOf).
  virtual std::optional<FileId> id() { return std::nullopt; }
  // Takes (or changes to) an advisory lock on the whole file without
  // waiting. Locks belong to this open file, so two opens of one file in
  // one process exclude each other as two processes do. false when another
  // holder's lock conflicts (lastErrno() is EAGAIN) or locking failed.
  virtual bool lock(LockKind kind) = 0;
  virtual void unlock() = 0;
  // The errno of the last failed call on this file (0 if none failed).
  virtual int lastErrno() const = 0;
};

struct DirEntry {
  std::string name;
  uint64_t size = 0;
  std::time_t modified = 0;
  bool isDirectory = false;
};

class Files {
 public:
  virtual ~Files() = default;
  // nullptr when the file does not exist or cannot be opened in that mode.
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // Creates the file, or empties it when it exists; opened for reading and writing.
  virtual std::unique_ptr<File> create(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // The file a name leads to now (File::id), nullopt when it cannot tell.
  virtual std::optional<FileId> idOf(const std::string&) { return std::nullopt; }
  virtual bool remove(const std::string& path) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // The same, in one step, only when `to` does not exist; false with EEXIST
  // when it does, and nothing changed. For putting a new file in place
  // without replacing one that someone else made meanwhile.
  virtual bool renameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual bool copy(const std::string& from, const std::string& to) = 0;
  // The entries of a directory (without "." and ".."), nullopt when it cannot be read.
  virtual std::optional<std::vector<DirEntry>> list(const std::string& dir) = 0;
  // The same, names and types only (size and time stay 0), for walking a
  // tree: a symbolic link is never a directory, so a walk cannot run in
  // circles or off its drive, and no entry is looked at where the file
  // system tells its type. Files without links can answer with list().
  virtual std::optional<std::vector<DirEntry>> listTypes(const std::string& dir) {
    return list(dir);
  }
  virtual std::string currentDirectory() = 0;
  virtual bool changeDirectory(const std::string& path) = 0;
  // Writes a directory's entries through to the disk, so a rename in it
  // survives a crash.
  virtual bool syncDirectory(const std::string& dir) = 0;
  // The errno of the last failed call of these (0 if none failed).
  virtual int lastErrno() = 0;
  // The same in German words; empty if none failed.
  Text lastError() { return errorText(lastErrno()); }

  // The German words for an errno, independent of the locale: our own for
  // the common ones (no space, read-only, no permission, too large, in use,
  // input/output), the system's text for the rest; empty for 0.
  static Text errorText(int err);
};

// The real file system.
std::unique_ptr<Files> makePosixFiles();

// Reads from the start of `f` into `out` until it is full or the file ends
// (it may have shrunk meanwhile): the bytes read, or -1 when a read failed
// (f.lastErrno() says why).
long readFromStart(File& f, char* out, std::size_t n);

// A vocabulary directory copied from DOS may hold "voktaris.dbf" in lower
// case. Returns the path of the existing file in `dir` whose name equals
// `name` ignoring case (the exact name first), or nullopt.
std::optional<std::string> findIgnoringCase(Files& files, const std::string& dir,
                                            const std::string& name);

// The path under which a fixed file name should be opened: the existing file
// of any case, else the name as given (for creating it).
std::string resolveName(Files& files, const std::string& name);

}  // namespace vok
