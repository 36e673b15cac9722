/*
 * Gives mounted file systems DOS drive letters and keeps a current directory for each. readDrives
 * reads the kernel's mount table and the removable flags, and drivesFromMounts turns them into a
 * DriveTable without touching files itself. DriveState holds that table with the current letter
 * and the remembered directories, and changes drive or directory through the Files layer before it
 * records the change. H_LAUFW copies the result into the caller's values.
 */
#include "dos/drives.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "dos/dos_names.h"

namespace vok::dos {

namespace {

// "\040" and the like stand for blanks, tabs, newlines and backslashes.
std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs three octal digits behind the backslash: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
    // blank. Anything else is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(
          static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The slash test keeps "/mnt2" from counting as part of "/mnt".
bool under(const std::string& path, std::string_view dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// Whether `dir` lies on the file system mounted at `root`.
bool within(const std::string& dir, const std::string& root) {
  // "/" needs its own case: it ends in the slash that under() expects behind the directory, so
  // "/home" would fail there.
  return root == "/" ? !dir.empty() && dir[0] == '/' : under(dir, root);
}

// Goes by type or by place. tmpfs is not in the type list, so one on /dev/shm is dropped for its
// mount point, while one on /tmp stays a drive.
bool isVirtual(const MountEntry& m) {
  static const std::set<std::string> kVirtual = {
      "proc",       "sysfs",     "cgroup",    "cgroup2",  "devpts",      "devtmpfs",
      "securityfs", "pstore",    "bpf",       "debugfs",  "tracefs",     "configfs",
      "fusectl",    "hugetlbfs", "mqueue",    "autofs",   "binfmt_misc", "efivarfs",
      "rpc_pipefs", "nsfs",      "selinuxfs", "squashfs", "ramfs",       "nfsd"};
  if (kVirtual.count(m.type) != 0) {
    return true;
  }
  for (std::string_view d : {"/proc", "/sys", "/dev", "/run"}) {
    if (under(m.mountPoint, d)) {
      return true;
    }
  }
  return false;
}

// Compares the whole type, so a FUSE file system must be listed with its "fuse." prefix to be
// found.
bool isRemote(const MountEntry& m) {
  static const std::set<std::string> kRemote = {"nfs",
                                                "nfs4",
                                                "cifs",
                                                "smb3",
                                                "smbfs",
                                                "ncpfs",
                                                "afs",
                                                "9p",
                                                "ceph",
                                                "glusterfs",
                                                "davfs",
                                                "fuse.sshfs",
                                                "sshfs",
                                                "fuse.rclone",
                                                "fuse.s3fs",
                                                "fuse.davfs2",
                                                "fuse.gcsfuse",
                                                "fuse.smbnetfs",
                                                "fuse.curlftpfs",
                                                "fuse.glusterfs",
                                                "fuse.cephfs",
                                                "fuse.nfs"};
  return kRemote.count(m.type) != 0;
}

}  // namespace

std::vector<MountEntry> parseMountTable(std::string_view text) {
  std::vector<MountEntry> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    // Splits at blanks before unescaping, since a blank inside a mount point is still written
    // "\040" here. Lines without an absolute mount point are skipped.
    if (!(fields >> device >> point >> type) || point.empty() || point[0] != '/') {
      continue;
    }
    out.push_back({unescape(device), unescape(point), type});
  }
  return out;
}

// The letter must be upper case, as the table stores it. The pointer leads into the table and ends
// with its next change.
const Drive* DriveTable::find(char letter) const {
  for (const auto& d : drives) {
    if (d.letter == letter) {
      return &d;
    }
  }
  return nullptr;
}

// The longest root wins: with drives on "/" and "/home", "/home/x" belongs to "/home". A directory
// below a mount without a letter falls to the drive around it; a relative or empty one gives
// nullptr.
const Drive* DriveTable::holding(const std::string& dir) const {
  const Drive* best = nullptr;
  for (const auto& d : drives) {
    if (within(dir, d.root) && (best == nullptr || d.root.size() > best->root.size())) {
      best = &d;
    }
  }
  return best;
}

// The drive's own root is left out, or a tree walk would treat the drive itself as foreign.
std::vector<std::string> DriveTable::foreignMounts(const Drive& d) const {
  std::vector<std::string> out;
  for (const auto& m : mounts) {
    if (m != d.root && within(m, d.root)) {
      out.push_back(m);
    }
  }
  return out;
}

DriveTable drivesFromMounts(std::string_view mountTable, const RemovableTest& removable) {
  std::vector<MountEntry> entries = parseMountTable(mountTable);
  DriveTable table;
  // The last mount on a mount point is the one that shows.
  std::vector<MountEntry> shown;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < entries.size() && !later; ++j) {
      later = entries[j].mountPoint == entries[i].mountPoint;
    }
    // Mount points go in once each, virtual ones included, because foreignMounts needs them to
    // keep a walk of "/" out of /proc and the like.
    if (std::find(table.mounts.begin(), table.mounts.end(), entries[i].mountPoint) ==
        table.mounts.end()) {
      table.mounts.push_back(entries[i].mountPoint);
    }
    if (!later) {
      shown.push_back(entries[i]);
    }
  }
  std::vector<Drive> removables, others;
  std::optional<Drive> root;
  for (const auto& m : shown) {
    // The root gets a drive whatever its type, even a squashfs, which would be dropped elsewhere.
    if (isVirtual(m) && m.mountPoint != "/") {
      continue;
    }
    Drive d;
    d.root = m.mountPoint;
    if (m.mountPoint == "/") {
      d.type = isRemote(m) ? kRemoteDrive : kLocalDrive;
      root = d;
    } else if (isRemote(m)) {
      d.type = kRemoteDrive;
      others.push_back(d);
    } else if (m.device.rfind("/dev/", 0) == 0 && removable && removable(m.device)) {
      d.type = kRemovableDrive;
      removables.push_back(d);
    } else {
      d.type = kLocalDrive;
      others.push_back(d);
    }
  }
  char letter = 'A';
  // A and B are kept for removable drives, so without one the letters start at C.
  for (std::size_t i = 0; i < removables.size() && i < 2; ++i) {
    removables[i].letter = letter++;
    table.drives.push_back(removables[i]);
  }
  std::vector<Drive> rest;
  if (root) {
    rest.push_back(*root);
  }
  // From C on come the root, the removable drives beyond two, then the others in mount order.
  // Three removable drives, a root and /home give A, B, C for the root, D for the third and E for
  // /home.
  for (std::size_t i = 2; i < removables.size(); ++i) {
    rest.push_back(removables[i]);
  }
  rest.insert(rest.end(), others.begin(), others.end());
  letter = 'C';
  for (auto& d : rest) {
    // C to Z hold 24 drives; further ones get no letter, but their mount points stay in mounts.
    if (letter > 'Z') {
      break;
    }
    d.letter = letter++;
    table.drives.push_back(d);
  }
  return table;
}

namespace {

// Reads until nothing more comes instead of asking for a size, which /proc files do not tell. A
// file that cannot be opened looks like an empty one.
std::string readSmallFile(Files& files, const std::string& path) {
  auto f = files.open(path, OpenMode::kRead);
  if (!f) {
    return {};
  }
  std::string out;
  char buf[4096];
  uint64_t at = 0;
  while (true) {
    long n = f->readAt(at, buf, sizeof buf);
    if (n <= 0) {
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
    at += static_cast<uint64_t>(n);
    // Stops once past 4 MiB; as the test follows the append, the text may exceed that by up to one
    // buffer.
    if (out.size() > (1u << 22)) {
      break;
    }
  }
  return out;
}

// "/dev/sdb1" -> "sdb1", then the whole disk "sdb"; "/dev/mmcblk0p1" -> "mmcblk0".
std::vector<std::string> blockNames(const std::string& device) {
  std::string name = device.substr(device.rfind('/') + 1);
  std::vector<std::string> out{name};
  std::string disk = name;
  while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) {
    disk.pop_back();
  }
  // The "p" goes only when a digit stands before it: "mmcblk0p" becomes "mmcblk0", while "sdp"
  // from "/dev/sdp1" stays a disk name.
  if (disk.size() >= 2 && disk.back() == 'p' &&
      std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2]))) {
    disk.pop_back();
  }
  if (!disk.empty() && disk != name) {
    out.push_back(disk);
  }
  return out;
}

}  // namespace

DriveTable readDrives(Files& files) {
  std::string text = readSmallFile(files, "/proc/self/mounts");
  return drivesFromMounts(text, [&files](const std::string& device) {
    // /sys/block lists whole disks, so for a partition the first name finds no flag and the disk's
    // name answers. With no flag at all the device counts as not removable.
    for (const auto& name : blockNames(device)) {
      std::string flag = readSmallFile(files, "/sys/block/" + name + "/removable");
      if (!flag.empty()) {
        return flag[0] == '1';
      }
    }
    return false;
  });
}

DriveState::DriveState(DriveTable table, Files& files) { refresh(std::move(table), files); }

// Takes over a new table, which ends pointers into the old one. dirs_ is keyed by root and not by
// letter, so a remembered directory stays with its file system when the letters shift.
void DriveState::refresh(DriveTable table, Files& files) {
  table_ = std::move(table);
  std::string here = files.currentDirectory();
  const Drive* d = table_.holding(here);
  if (d != nullptr) {
    current_ = d->letter;
    dirs_[d->root] = here;
  } else if (!table_.drives.empty()) {
    current_ = table_.drives.front().letter;
  }
}

std::string DriveState::directory(char letter) const {
  const Drive* d = table_.find(letter);
  if (d == nullptr) {
    return {};
  }
  auto it = dirs_.find(d->root);
  // A drive not yet visited stands at its root.
  return it == dirs_.end() ? d->root : it->second;
}

std::string DriveState::dosPathOf(const Drive& d, const std::string& dir) const {
  std::string out{d.letter, ':', '\\'};
  // Cuts the root off: "/mnt/usb/a/b" on drive A with root "/mnt/usb" leaves "/a/b" and ends as
  // "A:\a\b". For "/" only the one slash goes. A directory outside the drive shows as the drive's
  // root.
  std::string rest = within(dir, d.root) ? dir.substr(d.root == "/" ? 1 : d.root.size()) : "";
  if (!rest.empty() && rest[0] == '/') {
    rest.erase(0, 1);
  }
  std::string shown = shownName(rest);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  if (!shown.empty() && shown.back() == '\\') {
    shown.pop_back();
  }
  return out + shown;
}

std::string DriveState::dosPath(char letter) const {
  const Drive* d = table_.find(letter);
  return d == nullptr ? std::string() : dosPathOf(*d, directory(letter));
}

// Goes to the directory remembered for the drive, as DOS does. On failure the current letter and
// the remembered directories stay as they were.
bool DriveState::changeDrive(Files& files, char letter) {
  const Drive* d = table_.find(letter);
  if (d == nullptr) {
    return false;
  }
  std::string dir = directory(letter);
  if (!files.changeDirectory(dir)) {
    // The remembered directory may be gone; the root will do.
    if (dir == d->root || !files.changeDirectory(d->root)) {
      return false;
    }
    dir = d->root;
  }
  // Records where the change really ended, which may be the root instead of the remembered
  // directory.
  dirs_[d->root] = dir;
  current_ = letter;
  return true;
}

bool DriveState::changeDirectory(Files& files, const std::string& dir) {
  // Looks up the drive first, so a directory on no drive is refused before the process moves. dir
  // must be absolute, since holding() compares it with the roots.
  const Drive* d = table_.holding(dir);
  if (d == nullptr || !files.changeDirectory(dir)) {
    return false;
  }
  dirs_[d->root] = dir;
  current_ = d->letter;
  return true;
}

int H_LAUFW(const DriveState& state, Value* drive, Value* names, Value* types) {
  // Both lists are checked before anything is written, so -2 and -3 leave the arguments unchanged.
  if (names != nullptr && !names->isList()) {
    return -2;
  }
  if (types != nullptr && !types->isList()) {
    return -3;
  }
  if (drive != nullptr) {
    *drive = state.current() == 0 ? std::string() : std::string{state.current(), ':'};
  }
  int n = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const Drive* d = state.table().find(letter);
    if (d == nullptr) {
      // A and B may be missing, but from C on the letters have no gaps, so the first missing one
      // ends the search.
      if (letter < 'C') {
        continue;
      }
      break;
    }
    // Entries are placed by count and not by letter: without A and B, C: goes to the first place.
    auto pos = static_cast<std::size_t>(n);
    if (types != nullptr) {
      // The lists are not extended. Both lengths are tested before either is written, so the
      // shorter one ends the count and both hold the same drives.
      if (pos >= types->list().size()) {
        break;
      }
    }
    if (names != nullptr) {
      if (pos >= names->list().size()) {
        break;
      }
      names->list()[pos] = std::string{letter, ':'};
    }
    if (types != nullptr) {
      types->list()[pos] = d->type;
    }
    ++n;
  }
  return n;
}

}  // namespace vok::dos
