/*
 * Serves reads of the listed files from an in-memory copy taken at each open, matching by file
 * name in any directory and ignoring case, while other opens go to the wrapped files.
 */
#include "speech/snapshot_files.h"

#include <algorithm>
#include <cctype>

namespace vok::speech {

bool SnapshotFiles::snapshot(const std::string& path) const {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  return std::any_of(names_.begin(), names_.end(), [&](const std::string& n) {
    // The sizes are compared first because std::equal reads as many characters from name as n has.
    return n.size() == name.size() &&
           std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) ==
                    std::toupper(static_cast<unsigned char>(b));
           });
  });
}

std::unique_ptr<File> SnapshotFiles::open(const std::string& path, OpenMode mode) {
  if (mode != OpenMode::kRead || !snapshot(path)) {
    return FilesWrapper::open(path, mode);
  }
  std::unique_ptr<File> real = FilesWrapper::open(path, OpenMode::kRead);
  if (!real) {
    return nullptr;
  }
  std::string bytes;
  char buf[65536];
  for (uint64_t at = 0;;) {
    // A short read is not the end: 70000 bytes might come as 65536, 4464 and then 0.
    const long n = real->readAt(at, buf, sizeof buf);
    if (n < 0) {
      return nullptr;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  copies_.bytes(path) = std::move(bytes);
  return copies_.open(path, OpenMode::kRead);
}

}  // namespace vok::speech
