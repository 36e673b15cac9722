// Directory search: the names in a directory that match a wildcard and an
// attribute filter (H_DFINDV), over a listing that tests can replace.
//
// A DirectorySource lists one directory in the order the file system gives
// it, telling real subdirectories from everything else: a symbolic link is
// never a subdirectory, so a walk cannot run in circles or off its drive.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vok::dos {

struct DirectoryEntry {
  std::string name;  // real name, UTF-8
  bool isDirectory = false;
};

class DirectorySource {
 public:
  virtual ~DirectorySource() = default;
  // The entries without "." and ".."; nullopt when the directory cannot be read.
  virtual std::optional<std::vector<DirectoryEntry>> list(const std::string& dir) = 0;
};

// The directories of a file layer (Files::listTypes): the Context's, so
// that the screens list what its files are.
class FilesDirectories : public DirectorySource {
 public:
  explicit FilesDirectories(Files& files) : files_(files) {}
  std::optional<std::vector<DirectoryEntry>> list(const std::string& dir) override;

 private:
  Files& files_;
};

// The real file system, read with readdir's entry types (no stat per name
// unless the file system leaves the type open).
std::unique_ptr<DirectorySource> makeSystemDirectories();

// Attribute bits of the filter.
inline constexpr int kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                     kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20,
                     kAttrAny = 0x40;

// Whether a name matches a DOS wildcard: "*.*" everything, "*" names
// without an extension, otherwise "*" and "?" as usual, ignoring case.
bool matchesWildcard(std::string_view name, std::string_view wildcard);

// H_DFINDV: `searchPath` is a directory, "/" and a wildcard. Stores at most
// `maximum` real names into `names` (cleared first) in directory order:
// subdirectories with filter bit 10h (never names starting with "."); plain
// files (archive; dot files hidden, found only without bit 10h) with bit 40h
// or when their attributes meet the filter. A volume label is never found. Returns the number
// stored, 0 when the directory cannot be read.
int H_DFINDV(DirectorySource& source, std::string_view searchPath, std::vector<std::string>& names,
             int filter = kAttrAny, int maximum = 1);

}  // namespace vok::dos
