#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace vok {
namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  long readAt(uint64_t offset, void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r =
          ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) {
          continue;
        }
        return -1;
      }
      if (r == 0) {
        break;
      }
      done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
  }
  long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) {
          continue;
        }
        return -1;
      }
      done += static_cast<std::size_t>(r);
    }
    return static_cast<long>(done);
  }
  int64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return -1;
    }
    return st.st_size;
  }
  bool truncate(uint64_t size) override { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }
  bool sync() override { return ::fsync(fd_) == 0; }
  std::optional<int64_t> modifiedNanoseconds() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      return std::nullopt;
    }
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }

 private:
  int fd_;
};

class PosixFiles : public Files {
 public:
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    int fd = ::open(path.c_str(), (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
      return fail();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
      return fail();
    }
    return std::make_unique<PosixFile>(fd);
  }
  std::unique_ptr<File> create(const std::string& path) override {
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
  bool remove(const std::string& path) override { return check(::unlink(path.c_str()) == 0); }
  bool rename(const std::string& from, const std::string& to) override {
    return check(::rename(from.c_str(), to.c_str()) == 0);
  }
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
    char buf[65536];
    uint64_t off = 0;
    while (true) {
      long n = in->readAt(off, buf, sizeof buf);
      if (n < 0) {
        return check(false);
      }
      if (n == 0) {
        break;
      }
      if (out->writeAt(off, buf, static_cast<std::size_t>(n)) != n) {
        return check(false);
      }
      off += static_cast<uint64_t>(n);
    }
    out.reset();
    return rename(tmp, to);
  }
  std::optional<std::vector<DirEntry>> list(const std::string& dir) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
      error_ = std::strerror(errno);
      return std::nullopt;
    }
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      DirEntry de;
      de.name = name;
      struct stat st {};
      std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
      if (::stat(full.c_str(), &st) == 0) {
        de.size = static_cast<uint64_t>(st.st_size);
        de.modified = st.st_mtime;
        de.isDirectory = S_ISDIR(st.st_mode);
      }
      out.push_back(std::move(de));
    }
    ::closedir(d);
    return out;
  }
  std::string currentDirectory() override {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  }
  bool changeDirectory(const std::string& path) override {
    return check(::chdir(path.c_str()) == 0);
  }
  std::string lastError() override { return error_; }

 private:
  std::unique_ptr<File> fail() {
    error_ = std::strerror(errno);
    return nullptr;
  }
  bool check(bool ok) {
    if (!ok) {
      error_ = std::strerror(errno);
    }
    return ok;
  }
  std::string error_;
};

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Files> makePosixFiles() { return std::make_unique<PosixFiles>(); }

std::optional<std::string> findIgnoringCase(Files& files, const std::string& dir,
                                            const std::string& name) {
  std::string prefix = dir.empty() || dir == "." ? std::string() : dir + "/";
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

std::string resolveName(Files& files, const std::string& name) {
  auto slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  auto found = findIgnoringCase(files, dir, base);
  return found ? *found : name;
}

}  // namespace vok
