// Drives: the mounted file systems of Linux as the drive letters a DOS user
// knows, each with its own current directory.
//
// The mount table (the text of /proc/self/mounts) decides: the root file
// system is C:; removable media (/sys/block/<dev>/removable is 1: a USB
// stick, a card) are the floppy-like type 2 and take A: and B: when present
// (more of them follow C: in mount order); network file systems (nfs, cifs,
// smb, sshfs and the other remote fuse mounts) are type 3; every further
// local file system follows in mount order, a tmpfs outside /run and /dev
// as a RAM disk. Virtual file systems (proc, sysfs, cgroup, devpts, ...) and
// whatever is mounted under /proc, /sys, /dev and /run are no drives. A
// mount point mounted over again counts once, as the last mount.
//
// A DriveState remembers the current directory of each drive (by its mount
// point, so a stick plugged in later shifts no remembered directory); the
// drive holding the program's current directory is the current drive. Paths
// are shown in DOS form ("C:\VOKABEL\DATEN", names as dos_names.h shows
// them) and kept as the real Linux directory.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/value.h"

namespace vok::dos {

enum DriveType : int { kLocalDrive = 1, kRemovableDrive = 2, kRemoteDrive = 3 };

struct MountEntry {
  std::string device;
  std::string mountPoint;  // the octal escapes of the table decoded
  std::string type;
};

// The lines of a mount table; malformed lines are skipped.
std::vector<MountEntry> parseMountTable(std::string_view text);

struct Drive {
  char letter = 'C';
  int type = kLocalDrive;
  std::string root;  // the mount point
};

struct DriveTable {
  std::vector<Drive> drives;        // by letter
  std::vector<std::string> mounts;  // every mount point of the table, drives or not

  const Drive* find(char letter) const;
  // The drive whose file system holds the directory (the longest root that
  // is a prefix of it), nullptr when none does.
  const Drive* holding(const std::string& dir) const;
  // Mount points strictly inside the drive's tree: a walk of the drive stops there.
  std::vector<std::string> foreignMounts(const Drive& d) const;
};

// Whether the block device behind a mount (e.g. "/dev/sdb1") is removable.
using RemovableTest = std::function<bool(const std::string& device)>;

DriveTable drivesFromMounts(std::string_view mountTable, const RemovableTest& removable);

// The drives of this machine: /proc/self/mounts and /sys/block/<dev>/removable
// read through `files`.
DriveTable readDrives(Files& files);

class DriveState {
 public:
  DriveState() = default;
  // The drive holding files.currentDirectory() becomes current.
  DriveState(DriveTable table, Files& files);

  const DriveTable& table() const { return table_; }
  // Takes a fresh table (after a medium came or went) and the current
  // directory again; remembered directories of drives still there stay.
  void refresh(DriveTable table, Files& files);

  char current() const { return current_; }
  // The real current directory of a drive (its root until changed);
  // empty for a letter that is no drive.
  std::string directory(char letter) const;
  // "C:\VOKABEL" for the current directory of a drive.
  std::string dosPath(char letter) const;
  // The DOS form of a real directory on the drive.
  std::string dosPathOf(const Drive& d, const std::string& dir) const;

  // Makes the drive current by changing to its current directory; false
  // (and nothing changed) when that fails.
  bool changeDrive(Files& files, char letter);
  // Makes a real directory of the current drive current.
  bool changeDirectory(Files& files, const std::string& dir);

 private:
  DriveTable table_;
  char current_ = 0;
  std::map<std::string, std::string> dirs_;  // mount point -> current directory
};

// H_LAUFW: the current drive ("C:") into *drive, the drive names ("A:", ...)
// and type codes into the lists, as far as each list is long. Returns the
// number of drives, or -2 / -3 when a list argument is not a list. The scan
// goes by letter; the removable letters A: and B: may be absent, and from C:
// on the first absent letter ends it. Drives are stored from position 1 on
// in letter order.
int H_LAUFW(const DriveState& state, Value* drive = nullptr, Value* names = nullptr,
            Value* types = nullptr);

}  // namespace vok::dos
