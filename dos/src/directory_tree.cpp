/*
 * Draws the directories of a drive as lines of code page 437 text and turns such a line back into
 * a path. H_VERZEI checks the drive, writes the root line and starts the recursive TreeWalk, which
 * fills lines and paths in step, or only counts when there is no tree. H_VERTRA works from the
 * text alone, so the columns the walk draws must stay as H_VERTRA reads them.
 */
#include "dos/directory_tree.h"

#include <algorithm>
#include <set>

#include "dos/dos_names.h"

namespace vok::dos {

namespace {

constexpr std::string_view kDash = "\xC4";       // ─
constexpr std::string_view kCorner = "\xBF";     // ┐
constexpr std::string_view kTee = "\xC3\xC4";    // ├─
constexpr std::string_view kLast = "\xC0\xC4";   // └─
constexpr std::string_view kDown = "\xC2\xC4";   // ┬─
constexpr std::string_view kVertical = "\xB3 ";  // │ and a blank
constexpr char kDashChar = '\xC4', kCornerChar = '\xBF';
constexpr int kMaxPerDirectory = 256;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The tree context of one H_VERZEI call.
struct TreeWalk {
  DirectorySource& source;
  std::set<std::string> foreign;  // mount points of other file systems
  DirectoryTree* tree = nullptr;  // AGRAPHV; nullptr: count only
  int NVERZANZ = 0;
  int NBREITE = 12;
  std::string CMASKE = "*.*";
  int NLAENGE = 0;
  std::string CGRAPH3;
  bool LVFORM = false;

  // The tail of a line is drawn late: CGRAPH3 holds the dashes and corner for the directory just
  // written and is appended only when its first subdirectory turns up, so a directory without any
  // ends at its name. The next directory overwrites CGRAPH3, so the recursion has to follow
  // directly.
  void XGRAPHVERZ(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    H_DFINDV(source, dir + "/" + CMASKE, names, kAttrDirectory, kMaxPerDirectory);
    // Dropped before n is taken, so that a mount point is neither counted nor entered, and the
    // last name left gets the closing branch.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return foreign.count(join(dir, n)); }),
                names.end());
    int n = static_cast<int>(names.size());
    NVERZANZ += n;
    for (int i = 1; i <= n; ++i) {
      const std::string& real = names[static_cast<std::size_t>(i - 1)];
      std::string path = join(dir, real);
      std::string childPrefix;
      if (tree != nullptr) {
        std::string shown = shownName(real);
        int len = static_cast<int>(shown.size());
        std::string_view branch = i < n ? kTee : kLast;
        if (i == 1) {
          branch =
              n > 1 ? (LVFORM ? kDown : kTee) : (LVFORM ? std::string_view("\xC4\xC4") : kLast);
        }
        int column = std::max(NBREITE, len);
        // Indents the children to the parent's corner. With a prefix of 4, the name "DOS" and
        // width 12, the corner falls at column 4 + 2 + 12 = 18, and the child prefix is 18 long. A
        // name longer than the width moves both equally.
        childPrefix = (i < n ? std::string(kVertical) : std::string("  ")) +
                      std::string(static_cast<std::size_t>(column), ' ');
        if (LVFORM && i == 1) {
          // In the horizontal form the first child continues its parent's line, so that line's
          // path becomes the child's and paths keeps one entry per line.
          tree->lines.back() += CGRAPH3 + std::string(branch) + shown;
          tree->paths.back() = path;
        } else {
          if (i == 1) {
            tree->lines.back() += CGRAPH3;
          }
          std::string line = prefix;
          line += branch;
          line += shown;
          tree->lines.push_back(std::move(line));
          tree->paths.push_back(path);
        }
        // The corner added to a parent needs no measuring, because the first child's line starts
        // under it and runs further.
        NLAENGE = std::max(NLAENGE, static_cast<int>(tree->lines.back().size()));
        CGRAPH3 = repeat(kDash, std::max(0, NBREITE - len)) + (LVFORM ? "" : std::string(kCorner));
      }
      XGRAPHVERZ(path, prefix + childPrefix);
    }
  }
};

// Where the name of a tree line starts (after the first "─"), npos if none.
std::size_t nameStart(const std::string& line) {
  auto dash = line.find(kDashChar);
  return dash == std::string::npos ? dash : dash + 1;
}

// The name from `p` to the next "─" or "┐", else to the end of the line.
std::string nameAt(const std::string& line, std::size_t p) {
  // substr throws for a start behind the end; a start exactly at the end gives an empty name.
  if (p > line.size()) {
    return {};
  }
  auto end = line.find_first_of(std::string{kDashChar, kCornerChar}, p);
  return line.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

}  // namespace

int H_VERZEI(DirectorySource& source, const DriveState& drives, const Value& drive,
             Value* currentPath, DirectoryTree* tree, int width, bool horizontal) {
  if (!drive.isText() || drive.text().empty()) {
    return -1;
  }
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive.text()[0])));
  const Drive* d = drives.table().find(letter);
  if (d == nullptr) {
    return -1;
  }
  if (currentPath != nullptr) {
    *currentPath = drives.dosPath(letter);
  }
  // Refused only after currentPath is set, so the caller has the path even with -3.
  if (tree != nullptr && !tree->lines.empty()) {
    return -3;
  }
  TreeWalk walk{.source = source};
  for (const auto& m : drives.table().foreignMounts(*d)) {
    walk.foreign.insert(m);
  }
  // Below 12 the columns shrink to 8 and the mask becomes "*", which lists only names without a
  // dot.
  walk.NBREITE = width >= 12 ? 12 : 8;
  walk.CMASKE = walk.NBREITE == 12 ? "*.*" : "*";
  walk.LVFORM = horizontal;
  walk.tree = tree;
  if (tree != nullptr) {
    tree->lines.push_back(std::string{letter, ':', '\\'});
    tree->paths.push_back(d->root);
    walk.NLAENGE = 3;
  }
  walk.CGRAPH3 = std::string(kDash) + (horizontal ? "" : std::string(kCorner));
  walk.XGRAPHVERZ(d->root == "/" ? "" : d->root, "    ");
  if (tree != nullptr) {
    tree->longest = walk.NLAENGE;
  }
  return walk.NVERZANZ;
}

std::string H_VERTRA(const std::vector<std::string>& lines, int k) {
  if (lines.empty()) {
    return {};
  }
  const std::string& first = lines[0];
  bool corner = first.size() >= 5 && first[4] == kCornerChar;
  if (!corner && first.find(":\\") == std::string::npos) {
    return {};
  }
  if (k < 1 || k > static_cast<int>(lines.size())) {
    return {};
  }
  if (k == 1) {
    return first.substr(0, 3);
  }
  const std::string& line = lines[static_cast<std::size_t>(k - 1)];
  std::size_t p = nameStart(line);
  if (p == std::string::npos) {
    return {};
  }
  std::string path(1, '\\');
  path.append(nameAt(line, p));
  // Climbs to the parents. The nearest line above with its corner left of the name is the parent,
  // as the corners of siblings lie to the right. A name SYS at column 20 finds DOS with its corner
  // at 18; p becomes 6 and "\SYS" grows to "\DOS\SYS". The root line is left out, since only its
  // "C:" is put in front.
  for (int j = k - 1; j >= 2; --j) {
    const std::string& above = lines[static_cast<std::size_t>(j - 1)];
    auto c = above.find(kCornerChar);
    if (c != std::string::npos && c < p) {
      p = nameStart(above);
      if (p == std::string::npos) {
        return {};
      }
      std::string parent(1, '\\');
      parent.append(nameAt(above, p));
      path.insert(0, parent);
    }
  }
  path.insert(0, first, 0, 2);
  return path;
}

}  // namespace vok::dos
