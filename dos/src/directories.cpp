#include "dos/directories.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace vok::dos {

namespace {

class SystemDirectories : public DirectorySource {
 public:
  std::optional<std::vector<DirectoryEntry>> list(const std::string& dir) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
      return std::nullopt;
    }
    std::vector<DirectoryEntry> out;
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      bool isDir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        std::string full = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + std::string(name);
        isDir = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      out.push_back({std::string(name), isDir});
    }
    ::closedir(d);
    return out;
  }
};

bool globMatch(std::string_view n, std::string_view w) {
  std::size_t ni = 0, wi = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (wi < w.size() && (w[wi] == '?' || std::toupper(static_cast<unsigned char>(w[wi])) ==
                                              std::toupper(static_cast<unsigned char>(n[ni])))) {
      ++ni;
      ++wi;
    } else if (wi < w.size() && w[wi] == '*') {
      star = wi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      wi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (wi < w.size() && w[wi] == '*') {
    ++wi;
  }
  return wi == w.size();
}

}  // namespace

std::unique_ptr<DirectorySource> makeSystemDirectories() {
  return std::make_unique<SystemDirectories>();
}

bool matchesWildcard(std::string_view name, std::string_view wildcard) {
  if (wildcard == "*.*") {
    return true;
  }
  if (wildcard == "*") {
    return name.find('.') == std::string_view::npos;
  }
  return globMatch(name, wildcard);
}

int H_DFINDV(DirectorySource& source, std::string_view searchPath, std::vector<std::string>& names,
             int filter, int maximum) {
  names.clear();
  auto slash = searchPath.rfind('/');
  std::string dir =
      slash == std::string_view::npos ? "." : std::string(searchPath.substr(0, slash));
  if (dir.empty()) {
    dir.push_back('/');
  }
  std::string_view wildcard =
      slash == std::string_view::npos ? searchPath : searchPath.substr(slash + 1);
  auto entries = source.list(dir);
  if (!entries) {
    return 0;
  }
  for (const auto& e : *entries) {
    if (static_cast<int>(names.size()) >= maximum) {
      break;
    }
    if (!matchesWildcard(e.name, wildcard)) {
      continue;
    }
    bool take = false;
    if (e.isDirectory) {
      // Subdirectories come only with the directory bit in the mask.
      take = (filter & kAttrDirectory) != 0 && e.name[0] != '.';
    } else {
      bool hidden = e.name[0] == '.';
      // The mask: 10h (plain files and directories), 08h (the volume label
      // only), else 27h (every file, hidden ones too).
      bool delivered = (filter & kAttrDirectory) != 0 ? !hidden : (filter & kAttrVolume) == 0;
      int attributes = kAttrArchive | (hidden ? kAttrHidden : 0);
      take = delivered && ((filter & kAttrAny) != 0 || (attributes & filter) != 0);
    }
    if (take) {
      names.push_back(e.name);
    }
  }
  return static_cast<int>(names.size());
}

}  // namespace vok::dos
