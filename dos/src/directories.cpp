/*
 * Searches a directory for names in the DOS manner. H_DFINDV splits the search path at its last
 * slash, has a DirectorySource list the directory, and puts the entries through matchesWildcard
 * and then through the attribute mask. FilesDirectories supplies such a listing from a Files
 * layer, and makeSystemDirectories returns one that owns its POSIX layer.
 */
#include "dos/directories.h"

#include <cctype>

namespace vok::dos {

namespace {

// The real file system through a POSIX file layer of its own, made before
// the listing that uses it (bases are built in order).
struct PosixLayer {
  std::unique_ptr<Files> posix = makePosixFiles();
};
class SystemDirectories : private PosixLayer, public FilesDirectories {
 public:
  SystemDirectories() : FilesDirectories(*posix) {}
};

// Matches without recursion: star keeps the last asterisk seen, mark the place in the name up to
// which it has swallowed. On a mismatch the asterisk takes one character more and matching resumes
// behind it; for "ab.txt" against "*.txt" it swallows "a", then "b".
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
  // The name is used up, so only asterisks may remain, since each can stand for nothing.
  while (wi < w.size() && w[wi] == '*') {
    ++wi;
  }
  return wi == w.size();
}

}  // namespace

std::unique_ptr<DirectorySource> makeSystemDirectories() {
  return std::make_unique<SystemDirectories>();
}

std::optional<std::vector<DirectoryEntry>> FilesDirectories::list(const std::string& dir) {
  auto entries = files_.listTypes(dir);
  if (!entries) {
    return std::nullopt;
  }
  std::vector<DirectoryEntry> out;
  out.reserve(entries->size());
  for (DirEntry& e : *entries) {
    out.push_back({std::move(e.name), e.isDirectory});
  }
  return out;
}

bool matchesWildcard(std::string_view name, std::string_view wildcard) {
  if (wildcard == "*.*") {
    return true;
  }
  // A lone asterisk asks for names without an extension: README matches, README.TXT does not.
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
  // A directory that cannot be listed gives the same result as one without matches.
  if (!entries) {
    return 0;
  }
  for (const auto& e : *entries) {
    // Tested before adding, so a maximum of 0 yields no names.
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
