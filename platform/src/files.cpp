/*
 * Implements the file interfaces with POSIX calls and builds a name lookup that ignores case on
 * top of them. PosixFiles opens or creates a descriptor and hands it to a PosixFile, which owns it
 * and closes it when destroyed. Reads, writes and locks record their errno in the PosixFile, path
 * operations record theirs in PosixFiles, so a caller must ask the object whose call failed.
 * errorText turns such a number into a German message.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace vok {
namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  // pread may deliver less than asked, so the loop goes on until n bytes are there or the file
  // ends. A short count therefore means end of file. A failure returns -1 even when earlier rounds
  // had read something.
  long readAt(uint64_t offset, void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r =
          ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        // A signal came before any byte was moved, so the same range is tried again.
        if (errno == EINTR) {
          continue;
        }
        return failed();
      }
      if (r == 0) {
        break;
      }
      done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
  }
  // Returns n or -1, not a short count. After -1 the first part of the data may already be in the
  // file.
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) {
          continue;
        }
        return failed();
      }
      done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
  }
  int64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return failed();
    }
    return st.st_size;
  }
  bool truncate(uint64_t size) override {
    return check(::ftruncate(fd_, static_cast<off_t>(size)) == 0);
  }
  bool sync() override { return check(::fsync(fd_) == 0); }
  std::optional<int64_t> modifiedNanoseconds() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return std::nullopt;
    }
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  std::optional<FileId> id() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return std::nullopt;
    }
    // Device and inode number together identify a file, so two hard links to one file yield the
    // same pair.
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
  // Does not wait: a conflicting lock held elsewhere makes the call fail at once.
  bool lock(LockKind kind) override {
    // The zeroed fields matter: l_start and l_len of 0 cover the whole file however long it grows,
    // and l_pid must be 0 for this kind of lock.
    struct flock fl {};
    fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Open file description locks: held by this open file, not the process,
    // and not dropped when another descriptor of the file is closed.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      return true;
    }
    // A conflict may be reported as EACCES or as EAGAIN. Settling on EAGAIN lets errorText speak
    // of a file in use instead of a missing permission.
    if (errno == EACCES) {
      errno = EAGAIN;
    }
    return check(false);
  }
  void unlock() override {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }
  int lastErrno() const override { return errno_.load(std::memory_order_relaxed); }

 private:
  // Returns -1 so that readAt, writeAt and size can pass the result straight on. It must run
  // before any other call that could change errno.
  long failed() {
    errno_.store(errno, std::memory_order_relaxed);
    return -1;
  }
  bool check(bool ok) {
    if (!ok) {
      errno_.store(errno, std::memory_order_relaxed);
    }
    return ok;
  }
  int fd_;
  std::atomic<int> errno_ = 0;  // reads may fail on several threads at once
};

class PosixFiles : public Files {
 public:
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    int fd = ::open(path.c_str(), (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
      return fail();
    }
    // Opening a directory for reading succeeds, so the type has to be checked on the open
    // descriptor.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      // Set after the close, which could itself change errno; fail() then records this value.
      errno = EISDIR;
      return fail();
    }
    return std::make_unique<PosixFile>(fd);
  }
  std::unique_ptr<File> create(const std::string& path) override {
    // An existing file loses its content here. The umask may narrow the mode 0644 further.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      return fail();
    }
    return std::make_unique<PosixFile>(fd);
  }
  bool exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  // Follows symbolic links, so a link gives the id of its target. A failure is not recorded in
  // error_.
  std::optional<FileId> idOf(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return std::nullopt;
    }
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }
  bool remove(const std::string& path) override { return check(::unlink(path.c_str()) == 0); }
  bool rename(const std::string& from, const std::string& to) override {
    return check(::rename(from.c_str(), to.c_str()) == 0);
  }
  bool renameNoReplace(const std::string& from, const std::string& to) override {
    // The kernel tests the name and renames in one step, so no other process can create `to` in
    // between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      return check(false);
    }
    // A file system without the flag: a hard link is made only when the
    // name is free, too.
    if (!check(::link(from.c_str(), to.c_str()) == 0)) {
      return false;
    }
    ::unlink(from.c_str());
    return true;
  }
  // Writes to a temporary name beside the target and renames it only when complete. Until that
  // rename `to` keeps its old content, and a reader does not see a half-written copy under that
  // name.
  bool copy(const std::string& from, const std::string& to) override {
    auto in = open(from, OpenMode::kRead);
    if (!in) {
      return false;
    }
    std::string tmp = to + ".part";
    auto out = create(tmp);
    if (!out) {
      return false;
    }
    // A failed copy leaves no half file behind.
    auto abandon = [&](int err) {
      out.reset();
      ::unlink(tmp.c_str());
      // The code arrives by value, so it was read before reset() destroyed the file it may have
      // come from, and the unlink cannot change it.
      error_ = err;
      return false;
    };
    char buf[65536];
    uint64_t off = 0;
    while (true) {
      long n = in->readAt(off, buf, sizeof buf);
      if (n < 0) {
        return abandon(in->lastErrno());
      }
      if (n == 0) {
        break;
      }
      // writeAt reports a failure as -1, which differs from n, so this one test covers it.
      if (out->writeAt(off, buf, static_cast<std::size_t>(n)) != n) {
        return abandon(out->lastErrno());
      }
      off += static_cast<uint64_t>(n);
    }
    // The data must be on the disk before the rename; otherwise a crash could leave the final name
    // on incomplete content.
    if (!out->sync()) {
      return abandon(out->lastErrno());
    }
    out.reset();
    if (!rename(tmp, to)) {
      int err = error_;
      ::unlink(tmp.c_str());
      error_ = err;
      return false;
    }
    return true;
  }
  std::optional<std::vector<DirEntry>> list(const std::string& dir) override {
    return entriesOf(dir, [&](const dirent& e, DirEntry& de) {
      struct stat st {};
      std::string full = (dir.empty() ? std::string(".") : dir) + "/" + e.d_name;
      // stat follows symbolic links, so a link to a directory counts as a directory. An entry
      // whose stat fails, such as a dangling link, stays in the list with the DirEntry defaults.
      if (::stat(full.c_str(), &st) == 0) {
        de.size = static_cast<uint64_t>(st.st_size);
        de.modified = st.st_mtime;
        de.isDirectory = S_ISDIR(st.st_mode);
      }
    });
  }
  // Cheaper than list(): the kind usually comes with the directory entry itself, without a stat
  // for each name. Size and time are not filled in, and a link to a directory does not count as a
  // directory.
  std::optional<std::vector<DirEntry>> listTypes(const std::string& dir) override {
    return entriesOf(dir, [&](const dirent& e, DirEntry& de) {
      de.isDirectory = e.d_type == DT_DIR;
      // Some file systems do not report the kind. lstat rather than stat keeps the answer for
      // links the same as with d_type.
      if (e.d_type == DT_UNKNOWN) {
        struct stat st {};
        std::string full = dir;
        // An empty dir leaves the bare name, which is relative to the current directory.
        if (!dir.empty() && dir.back() != '/') {
          full += '/';
        }
        full += e.d_name;
        de.isDirectory = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
    });
  }
  std::string currentDirectory() override {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  }
  bool changeDirectory(const std::string& path) override {
    return check(::chdir(path.c_str()) == 0);
  }
  // A file's name is stored in its directory, so a create or rename is sure to survive a crash
  // only after the directory itself is synced.
  bool syncDirectory(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      return check(false);
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
    // Kept across the close, because check() reads errno afterwards.
    int err = errno;
    ::close(fd);
    errno = err;
    return check(ok);
  }
  int lastErrno() override { return error_; }

 private:
  std::unique_ptr<File> fail() {
    error_ = errno;
    return nullptr;
  }
  // Reads errno, so it must directly follow the system call whose result it is given.
  bool check(bool ok) {
    if (!ok) {
      error_ = errno;
    }
    return ok;
  }
  // The entries of `dir` but "." and "..", each named and then completed by
  // `fill` from what readdir says of it.
  template <typename Fill>
  std::optional<std::vector<DirEntry>> entriesOf(const std::string& dir, Fill fill) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
      error_ = errno;
      return std::nullopt;
    }
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(d)) {
      // Copied because readdir may reuse the memory behind e.
      std::string name = e->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      DirEntry de;
      fill(*e, de);
      // Set after fill has run, so a fill function must take the name from the dirent and not from
      // de.
      de.name = std::move(name);
      out.push_back(std::move(de));
    }
    ::closedir(d);
    return out;
  }
  // The errno of the last recorded failure. Success does not reset it, so it is meaningful only
  // right after a call that failed.
  int error_ = 0;
};

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 0x7F.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Files> makePosixFiles() { return std::make_unique<PosixFiles>(); }

// Common codes get a fixed sentence; the rest show the number together with the system's own
// description. EAGAIN is what PosixFile::lock reports for a lock held elsewhere.
Text Files::errorText(int err) {
  using namespace vok::literals;
  switch (err) {
    case 0:
      return {};
    case ENOSPC:
      return "Auf dem Datenträger ist nicht genug Platz."_cp;
    case EDQUOT:
      return "Der zugeteilte Speicherplatz (Quota) ist erschöpft."_cp;
    case EROFS:
      return "Der Datenträger ist schreibgeschützt."_cp;
    case EACCES:
    case EPERM:
      return "Keine Berechtigung für diese Datei."_cp;
    case EFBIG:
      return "Die Datei wird zu groß."_cp;
    case EIO:
      return "Ein- oder Ausgabefehler des Datenträgers."_cp;
    case EAGAIN:
      return "Die Datei wird gerade von einem anderen Programm benutzt."_cp;
    case ENOENT:
      return "Die Datei oder das Verzeichnis gibt es nicht."_cp;
    case EISDIR:
      return "Das ist ein Verzeichnis, keine Datei."_cp;
    case EMFILE:
    case ENFILE:
      return "Zu viele offene Dateien."_cp;
    default:
      return "Systemfehler "_cp + Text::number(err) + " ("_cp + Text::fromUtf8(std::strerror(err)) +
             ")"_cp;
  }
}

std::optional<std::string> findIgnoringCase(Files& files, const std::string& dir,
                                            const std::string& name) {
  // Both "" and "." mean the current directory and give a bare name, so the result is "x.txt" and
  // not "./x.txt".
  std::string prefix = dir.empty() || dir == "." ? std::string() : dir + "/";
  // The exact spelling wins. Only without it does the directory get read, and then the first match
  // in listing order is taken.
  if (files.exists(prefix + name)) {
    return prefix + name;
  }
  auto entries = files.list(dir.empty() ? "." : dir);
  if (!entries) {
    return std::nullopt;
  }
  for (const auto& e : *entries) {
    if (!e.isDirectory && equalIgnoringCase(e.name, name)) {
      return prefix + e.name;
    }
  }
  return std::nullopt;
}

// Only the last part of the path is matched without regard to case: "daten/KURS.DBF" looks for
// "KURS.DBF" in "daten", which must be spelled as it is. Without a match the name comes back
// unchanged.
std::string resolveName(Files& files, const std::string& name) {
  auto slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  auto found = findIgnoringCase(files, dir, base);
  return found ? *found : name;
}

// Allows for a File whose readAt delivers less than asked. A result below n means that the file
// ended; an error gives -1, whatever was read before it.
long readFromStart(File& f, char* out, std::size_t n) {
  std::size_t at = 0;
  while (at < n) {
    const long got = f.readAt(at, out + at, n - at);
    if (got < 0) {
      return -1;
    }
    if (got == 0) {
      break;
    }
    at += static_cast<std::size_t>(got);
  }
  return static_cast<long>(at);
}

}  // namespace vok
