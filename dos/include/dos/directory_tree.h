// The directory tree of a drive as text lines for the pick list (H_VERZEI)
// and the way back from a line to its directory (H_VERTRA).
//
// Line 1 is the root ("C:\", followed by "─┐" when it has subdirectories);
// every further line is one subdirectory in depth-first order: prefix,
// branch ("├─" or "└─"), shown name. A directory's children start under the
// "┐" that ends its line; "│" carries a line on to later siblings. Names
// are W = 12 columns wide (8 with width < 12: names without an extension
// only); a longer name widens its own column, so its "┐" and its children
// move right with it and every line still leads back to its directory. At
// most 256 subdirectories of one directory are shown, in directory order.
// The walk stays on the drive's file system (mount points of others are
// left out), skips what it cannot read, and keeps the real directory of
// every line beside it: names that code page 437 cannot show are drawn with
// a stand-in, and the real path still opens the right directory.
#pragma once

#include <string>
#include <vector>

#include "dos/directories.h"
#include "dos/drives.h"
#include "platform/value.h"

namespace vok::dos {

struct DirectoryTree {
  std::vector<std::string> lines;  // code page 437
  std::vector<std::string> paths;  // the real directory of each line
  int longest = 0;                 // length of the longest line
};

// H_VERZEI: reads the tree of `drive` (its first character is the letter).
// *currentPath receives the drive's current directory in DOS form. Without
// a tree the directories are only counted. `width` (absent: 12) chooses the
// name width; the horizontal form (the first child continues its parent's
// line) cannot be read back by H_VERTRA. Returns the number of
// subdirectories found, -1 when `drive` is no text or names no drive, -3
// when the tree is not empty.
int H_VERZEI(DirectorySource& source, const DriveState& drives, const Value& drive,
             Value* currentPath, DirectoryTree* tree, int width = 12, bool horizontal = false);

// H_VERTRA: the DOS path of tree line k (from 1) as the line shows it, ""
// when the lines are no tree or k is out of range.
std::string H_VERTRA(const std::vector<std::string>& lines, int k);

}  // namespace vok::dos
