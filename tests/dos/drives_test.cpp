/*
 * Checks how the text of a mount table becomes DOS drive letters, how H_LAUFW lists them, and how
 * DriveState moves between drives. drivesFromMounts takes the text and a callback that tells
 * whether a device is removable; the DriveTable it returns goes into a DriveState through the
 * constructor or refresh. The last test runs readDrives over a files object with prepared answers
 * instead. The current directory test moves the real working directory of the process and so has
 * to put it back.
 */
#include "dos/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files_wrapper.h"
#include "platform/memory_files.h"

using namespace vok;
using namespace vok::dos;

namespace {

// A laptop with a USB stick, an SD card, a home partition, a NAS share, a
// sshfs mount, and the usual virtual file systems.
constexpr const char* kLaptop =
    "sysfs /sys sysfs rw,nosuid 0 0\n"
    "proc /proc proc rw 0 0\n"
    "udev /dev devtmpfs rw 0 0\n"
    "devpts /dev/pts devpts rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
    "tmpfs /run/user/1000 tmpfs rw 0 0\n"
    "/dev/sdb1 /media/anna/STICK\\040ROT vfat rw 0 0\n"
    "nas:/export /mnt/nas nfs4 rw 0 0\n"
    "/dev/mmcblk0p1 /media/anna/KARTE exfat rw 0 0\n"
    "anna@host:/ /mnt/host fuse.sshfs rw 0 0\n"
    "tmpfs /tmp tmpfs rw 0 0\n"
    "//server/share /mnt/share cifs rw 0 0\n";

// The callback receives the device as the mount table spells it, partition number included.
bool usbAndCard(const std::string& device) {
  return device == "/dev/sdb1" || device == "/dev/mmcblk0p1";
}

struct Expected {
  char letter;
  int type;
  const char* root;
};

}  // namespace

TEST(Drives, MountsBecomeDriveLettersAsADosUserKnowsThem) {
  // Removable drives take A and B, the others follow from C, both in table order. The virtual file
  // systems get no letter, and neither does the tmpfs on /run, but the one on /tmp does and
  // becomes G. The octal escape \040 in a mount point is a space.
  DriveTable t = drivesFromMounts(kLaptop, usbAndCard);
  std::vector<Expected> want = {{'A', kRemovableDrive, "/media/anna/STICK ROT"},
                                {'B', kRemovableDrive, "/media/anna/KARTE"},
                                {'C', kLocalDrive, "/"},
                                {'D', kLocalDrive, "/home"},
                                {'E', kRemoteDrive, "/mnt/nas"},
                                {'F', kRemoteDrive, "/mnt/host"},
                                {'G', kLocalDrive, "/tmp"},
                                {'H', kRemoteDrive, "/mnt/share"}};
  // This stops the test on a wrong count, because the loop indexes both lists with the same i.
  ASSERT_EQ(t.drives.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(t.drives[i].letter, want[i].letter) << i;
    EXPECT_EQ(t.drives[i].type, want[i].type) << want[i].root;
    EXPECT_EQ(t.drives[i].root, want[i].root);
  }
}

TEST(Drives, WithoutRemovableMediaTheListStartsAtC) {
  // With nothing removable, the stick and the card become ordinary drives in their table places,
  // so the eight mounts run from C to J.
  DriveState s(drivesFromMounts(kLaptop, [](const std::string&) { return false; }),
               *makePosixFiles());
  // The lists need room for the drives, since their length limits how many are reported.
  List names(20), types(20);
  Value n(names), ty(types), drive;
  int count = H_LAUFW(s, &drive, &n, &ty);
  ASSERT_EQ(count, 8);
  EXPECT_EQ(n.list()[0].text(), "C:");
  EXPECT_EQ(n.list()[7].text(), "J:");
  EXPECT_EQ(ty.list()[0].number(), kLocalDrive);
}

TEST(Drives, AMountPointMountedAgainCountsOnceAsItsLastMount) {
  // The later nfs mount on /data hides the ext4 one, so two drives remain and the second is
  // remote.
  DriveTable t = drivesFromMounts(
      "/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /data ext4 rw 0 0\nnas:/d /data nfs rw 0 0\n", nullptr);
  ASSERT_EQ(t.drives.size(), 2u);
  EXPECT_EQ(t.drives[1].type, kRemoteDrive);
}

TEST(Drives, ScanEndsAtTheFirstAbsentLetterAfterC) {
  // A:, B:, C:, E: with D: absent.
  DriveState s;
  DriveTable t;
  t.drives = {{'A', kRemovableDrive, "/a"},
              {'B', kRemovableDrive, "/b"},
              {'C', kLocalDrive, "/"},
              {'E', kLocalDrive, "/e"}};
  s.refresh(t, *makePosixFiles());
  // A, B and C are counted; the gap at D ends the scan, so E is not reached.
  EXPECT_EQ(H_LAUFW(s), 3);
  Value drive;
  EXPECT_EQ(H_LAUFW(s, &drive), 3);
  EXPECT_EQ(drive.text(), "C:");
  // Three drives are there, but a list of two entries brings the count down to 2.
  Value shortList(List(2));
  EXPECT_EQ(H_LAUFW(s, nullptr, &shortList), 2);
  Value notAList("x");
  // A wrong type gives the negated position of the argument, counted without the state: -2 for the
  // names, -3 for the types.
  EXPECT_EQ(H_LAUFW(s, nullptr, &notAList), -2);
  EXPECT_EQ(H_LAUFW(s, nullptr, nullptr, &notAList), -3);
}

TEST(Drives, EachDriveKeepsItsOwnCurrentDirectory) {
  auto files = makePosixFiles();
  std::string start = files->currentDirectory();
  // The process id in the name keeps test runs at the same time apart.
  std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("vok_drives_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp / "stick" / "VOKABEL");
  std::filesystem::create_directories(tmp / "root" / "home");
  std::string stick = (tmp / "stick").string();
  DriveTable t;
  t.drives = {{'A', kRemovableDrive, stick}, {'C', kLocalDrive, "/"}};
  DriveState s(t, *files);
  EXPECT_EQ(s.current(), 'C');
  ASSERT_TRUE(s.changeDrive(*files, 'A'));
  ASSERT_TRUE(s.changeDirectory(*files, stick + "/VOKABEL"));
  // The root of the drive is cut off, the letter takes its place, and the slashes become
  // backslashes.
  EXPECT_EQ(s.dosPath('A'), "A:\\VOKABEL");
  ASSERT_TRUE(s.changeDrive(*files, 'C'));
  // Going back to C leads to the directory it was left in, not to its root.
  EXPECT_EQ(files->currentDirectory(), start);
  ASSERT_TRUE(s.changeDrive(*files, 'A'));
  EXPECT_EQ(files->currentDirectory(), stick + "/VOKABEL");
  EXPECT_FALSE(s.changeDrive(*files, 'Q'));
  // A refused change leaves the current drive as it was.
  EXPECT_EQ(s.current(), 'A');
  // The process must leave the temporary tree before it is deleted, as its working directory still
  // lies inside.
  files->changeDirectory(start);
  std::filesystem::remove_all(tmp);
}

TEST(Drives, TheMountTableIsReadThroughTheFiles) {
  // Files that answer for /proc and /sys as this test wants.
  class Machine : public FilesWrapper {
   public:
    Machine() : FilesWrapper(makePosixFiles()) {}
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
      if (path == "/proc/self/mounts") {
        return text("/dev/sda1 / ext4 rw 0 0\n/dev/sdc1 /media/s vfat rw 0 0\n");
      }
      // The question is asked for the disk sdc, although the table names the partition sdc1.
      if (path == "/sys/block/sdc/removable") {
        return text("1\n");
      }
      // Other names under /sys/ look absent, so the disks of the real machine cannot change the
      // result. That leaves sda1 not removable.
      if (path.rfind("/sys/", 0) == 0) {
        return nullptr;
      }
      return FilesWrapper::open(path, mode);
    }

   private:
    std::unique_ptr<File> text(const std::string& s) {
      auto m = std::make_unique<MemoryFiles>();
      auto f = m->create("t");
      f->writeAt(0, s.data(), s.size());
      // The memory disk is kept so that it outlives the file handed out from it.
      keep_.push_back(std::move(m));
      return f;
    }
    std::vector<std::unique_ptr<MemoryFiles>> keep_;
  };
  Machine m;
  DriveTable t = readDrives(m);
  ASSERT_EQ(t.drives.size(), 2u);
  // The stick stands second in the table but comes first in the list, because removable drives
  // take the letters before C.
  EXPECT_EQ(t.drives[0].letter, 'A');
  EXPECT_EQ(t.drives[0].type, kRemovableDrive);
  EXPECT_EQ(t.drives[1].root, "/");
}
