/*
 * Drives the directory, drive and file list screens through a headless platform and checks what
 * they show and which directory is current afterwards. The fixture maps the test's temporary
 * directory to C: and, on request, a stick directory to A: by serving a made-up mount table and
 * removable flag. A test queues keys and callbacks first and then calls the screen function, which
 * consumes them in that order, so a callback sees the screen as the keys before it left it.
 * Expectations on the session and the current directory follow once the function has returned.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>

#include "app/app_fixture.h"
#include "app/screens.h"
#include "platform/keys.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

using namespace vok;
namespace fs = std::filesystem;

namespace {

// The machine as the screens read it through their files: the mount table
// and the removable flags come from the test, everything else is real.
class TestMachine : public FilesWrapper {
 public:
  TestMachine(std::unique_ptr<Files> target, std::function<std::string()> mounts,
              std::string scratch)
      : FilesWrapper(std::move(target)), mounts_(std::move(mounts)), scratch_(std::move(scratch)) {}
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // Asked for on each open, so a stick directory made or listed after the platform was built
    // still shows up.
    if (path == "/proc/self/mounts") {
      return served("mounts", mounts_());
    }
    if (path == "/sys/block/sdb/removable") {
      return served("removable", "1\n");
    }
    // Must come after the sdb test, which this prefix also matches. Other block devices report no
    // removable flag, so the disks of the real machine cannot influence the drive list.
    if (path.rfind("/sys/block/", 0) == 0) {
      return nullptr;
    }
    return FilesWrapper::open(path, mode);
  }

 private:
  // Writes the text to a scratch file and opens that through the wrapped files, so the caller gets
  // an ordinary File. The temporary stream is closed at the end of its statement, before the file
  // is opened for reading.
  std::unique_ptr<File> served(const std::string& name, const std::string& text) {
    const std::string path = scratch_ + "/" + name;
    std::ofstream(path) << text;
    return FilesWrapper::open(path, OpenMode::kRead);
  }

  std::function<std::string()> mounts_;
  std::string scratch_;
};

// Drive C: is the test's temporary directory (holding bin/, vocab/, ...);
// drive A: a "stick" directory when the test makes one, on a removable
// device.
class DirectoryScreens : public test::Installation {
 protected:
  void SetUp() override {
    test::Installation::SetUp();
    // Free of symbolic links, because the tests compare it as a string with the platform's current
    // directory and the mount table is built from it.
    root_ = fs::canonical(vocab().parent_path()).string();
    std::string scratch = (fs::temp_directory_path() / "voktaris-machine-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string holds the real directory name only after
    // this call.
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    scratch_ = scratch;
  }
  void TearDown() override {
    fs::remove_all(scratch_);
    test::Installation::TearDown();
  }
  // A platform whose files see the test's machine.
  HeadlessPlatform platform(std::unique_ptr<Files> files = makePosixFiles()) {
    // The lambda keeps a pointer to the fixture, so the platform must not outlive the test.
    // scratch_ is copied here and therefore has to be set, which SetUp does. The given files sit
    // beneath TestMachine, which lets a test add a wrapper of its own.
    return HeadlessPlatform(true, true,
                            std::make_unique<TestMachine>(
                                std::move(files), [this] { return mountTable(); }, scratch_));
  }
  // The stick gets its line when its directory exists. With stickListed_ set and no directory, the
  // mount point is listed but leads nowhere, which stands for a drive without a medium.
  std::string mountTable() const {
    std::string table = "/dev/vda1 " + root_ + " ext4 rw 0 0\n";
    if (fs::exists(stick()) || stickListed_) {
      table += "/dev/sdb1 " + stick() + " vfat rw 0 0\n";
    }
    return table;
  }
  std::string stick() const { return root_ + "/stick"; }
  std::string here(HeadlessPlatform& p) { return p.files().currentDirectory(); }
  // The screen row holding `text`, -1 if none.
  static int rowWith(HeadlessPlatform& p, const std::string& text) {
    for (int r = 0; r < kRows; ++r) {
      if (p.row(r).find(text) != std::string::npos) {
        return r;
      }
    }
    return -1;
  }

  std::string root_;
  std::string scratch_;
  bool stickListed_ = false;
  Session s_;
};

}  // namespace

TEST_F(DirectoryScreens, ChoosingATreeLineMakesItsDirectoryCurrent) {
  fs::create_directories(vocab().parent_path() / "Zweite Sammlung mit langem Namen" / "Kapitel");
  HeadlessPlatform p = platform();
  bool waited = false, tree = false, notice = false;
  p.keys().at([&] {
    tree = true;
    EXPECT_NE(p.row(23).find("Aktuelles Verzeichnis: C:\\vocab"), std::string::npos) << p.row(23);
    EXPECT_NE(p.row(24).find("Suchbegriff: <F2>"), std::string::npos);
  });
  p.keys().type({key::kF2});
  // Typed in lower case although the directory is called Kapitel, so the search has to ignore
  // case.
  p.keys().typeText("kapitel");
  p.keys().type({key::kReturn, key::kReturn});
  p.keys().at([&] {
    notice = true;
    EXPECT_NE(p.row(11).find("Der neue Verzeichnispfad ist:"), std::string::npos) << p.dump();
    EXPECT_NE(p.row(13).find("C:\\Zweite Sammlung mit langem Namen\\Kapitel"), std::string::npos)
        << p.dump();
  });
  VERZEICHNI(p.context(), s_);
  (void)waited;
  EXPECT_TRUE(tree);
  EXPECT_TRUE(notice);
  EXPECT_EQ(here(p), root_ + "/Zweite Sammlung mit langem Namen/Kapitel");
  EXPECT_EQ(s_.drives->dosPath('C'), "C:\\Zweite Sammlung mit langem Namen\\Kapitel");
}

TEST_F(DirectoryScreens, ChoosingTheRootLineMakesTheRootCurrent) {
  HeadlessPlatform p = platform();
  // No cursor key comes first: the tree opens with its root line selected even though vocab is the
  // current directory. Esc is there for the notice that follows.
  p.keys().type({key::kReturn, key::kEsc});
  VERZEICHNI(p.context(), s_);
  EXPECT_EQ(here(p), root_);
}

TEST_F(DirectoryScreens, EscapeLeavesTheDirectoryAndTheScreenAsTheyWere) {
  HeadlessPlatform p = platform();
  // Taken before the call, so that the last check shows the screen function restored every row it
  // painted over.
  std::string before = p.dump();
  std::string dir = here(p);
  p.keys().type({key::kEsc});
  VERZEICHNI(p.context(), s_);
  EXPECT_EQ(here(p), dir);
  EXPECT_EQ(p.dump(), before);
}

TEST_F(DirectoryScreens, ChoosingTheStickChangesToItsDirectoryThroughTheTree) {
  // Creating the directory is also what puts A: into the mount table.
  fs::create_directories(stick() + "/VOKABEL");
  HeadlessPlatform p = platform();
  p.keys().at([&] {
    EXPECT_GE(rowWith(p, "A: Diskettenlaufwerk"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "C: Normales Laufwerk oder RAM-Disk"), 0);
    EXPECT_NE(p.row(23).find("Aktuelles Laufwerk: C:"), std::string::npos);
  });
  // A: is entry 1; the tree of A: follows: Down to VOKABEL, Return, then the notice.
  p.keys().type({key::kReturn, key::kDown, key::kReturn});
  LAUFWERK(p.context(), s_);
  EXPECT_EQ(here(p), stick() + "/VOKABEL");
  EXPECT_EQ(s_.drives->current(), 'A');
  // C: kept its own current directory.
  EXPECT_EQ(s_.drives->directory('C'), fs::canonical(vocab()).string());
}

TEST_F(DirectoryScreens, WithoutAReadableMediumEscapeCancelsTheDriveChange) {
  stickListed_ = true;  // listed, but the medium cannot be read
  HeadlessPlatform p = platform();
  std::string dir = here(p);
  // Esc, some other key and no key at all must each cancel. The rounds share the platform and the
  // session, so a round that left A: current would also upset the next one.
  for (int answer : {static_cast<int>(key::kEsc), static_cast<int>('x'), 0}) {
    bool asked = false;
    p.keys().type({key::kReturn});
    p.keys().at([&] {
      asked = true;
      EXPECT_GE(rowWith(p, "Bitte legen Sie eine Diskette"), 0) << p.dump();
      EXPECT_GE(rowWith(p, "in das Laufwerk A: ein!"), 0);
      EXPECT_NE(p.row(24).find("Diskette gewechselt: <Return>  Abbrechen: <Escape>"),
                std::string::npos);
    });
    if (answer != 0) {
      p.keys().type(answer);
    }  // else: 60 seconds pass without a key
    LAUFWERK(p.context(), s_);
    EXPECT_TRUE(asked);
    EXPECT_EQ(here(p), dir);
  }
}

TEST_F(DirectoryScreens, TheFileListKeepsSizeAndDateInTheirColumns) {
  {
    std::ofstream(vocab() / "a.txt") << std::string(123, 'x');
    std::ofstream(vocab() / "VOKTARIS.NTX") << "";
    std::ofstream(vocab() / "eine sehr lange Liste.txt") << std::string(4567, 'y');
    std::ofstream(vocab() / ".versteckt") << "z";
    fs::create_directory(vocab() / "UNTER");
  }
  HeadlessPlatform p = platform();
  std::vector<std::string> lines;
  p.keys().at([&] {
    EXPECT_NE(p.row(24).find("Beenden: <Escape>,<Return>  Scrollen: <Cursor>  Suchen: <1.Zeichen>"),
              std::string::npos);
    EXPECT_NE(p.row(23).find("Dateien des Verzeichnisses C:\\vocab"), std::string::npos);
    int heading = rowWith(p, "Name           Größe  Datum");
    // Inside a lambda a failed ASSERT leaves only the lambda. The test goes on and then stops at
    // the check on the number of lines.
    ASSERT_GE(heading, 0) << p.dump();
    // rowText gives one byte per column in the code page, whereas p.row gives UTF-8, where a frame
    // character takes three bytes. Only the former can be cut by column.
    std::size_t col = p.screen().rowText(heading).find("Name");
    // Five rows leave room for the hidden file and the subdirectory too, should they be listed.
    // Blank rows and those of the frame are passed over, so exactly three files must remain.
    for (int r = heading + 2; r < heading + 7; ++r) {
      std::string text = p.screen().rowText(r).substr(col, 32);
      if (text[0] != ' ' && text[0] != '\xC4' && text.find('\xB3') == std::string::npos) {
        lines.push_back(text);
      }
    }
  });
  p.keys().type(key::kEsc);
  std::string before = p.dump();
  DATEIEN(p.context(), s_);
  ASSERT_EQ(lines.size(), 3u);
  // The name takes 12 places and the size 8, right-aligned. Capitals sort before small letters,
  // which puts this file ahead of a.txt.
  EXPECT_EQ(lines[0].substr(0, 20), "VOKTARIS.NTX       0");
  EXPECT_EQ(lines[1].substr(0, 20), "a.txt            123");
  EXPECT_EQ(lines[2].substr(0, 20), "eine sehr l~    4567");
  for (const auto& l : lines) {
    EXPECT_EQ(l.substr(20, 2), "  ") << l;
    // After name, size and two blanks the date starts at 22, so its dots fall on 22 + 2 = 24 and
    // 22 + 5 = 27.
    EXPECT_EQ(l[24], '.') << l;
    EXPECT_EQ(l[27], '.') << l;
  }
  EXPECT_EQ(p.dump(), before);
}

TEST_F(DirectoryScreens, ChangingTheDirectoryChangesTheVocabularyInUse) {
  fs::path other = vocab().parent_path() / "other";
  fs::create_directories(other);
  {
    // A separate platform creates the vocabulary and then returns to vocab, because p has to start
    // in a directory without one.
    HeadlessPlatform q = platform();
    q.files().changeDirectory(other.string());
    auto made = vocabulary::createVocabulary(
        q.files(), vocabulary::vocabularyStructure(),
        vocabulary::vocabularyOptions(q.clock(), vocabulary::Access::kWrite));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made.value()->close());
    q.files().changeDirectory(vocab().string());
  }
  HeadlessPlatform p = platform();
  EXPECT_FALSE(vocabulary::vocabularyExists(p.files()));
  p.keys().type({key::kF2});
  p.keys().typeText("other");
  p.keys().type({key::kReturn, key::kReturn});
  VERZEICHNI(p.context(), s_);
  EXPECT_EQ(here(p), root_ + "/other");
  EXPECT_TRUE(vocabulary::vocabularyExists(p.files()));
  bool listed = false;
  p.keys().at([&] { listed = rowWith(p, "VOKTARIS.DBF") >= 0; });
  p.keys().type(key::kEsc);
  DATEIEN(p.context(), s_);
  EXPECT_TRUE(listed);
}

TEST_F(DirectoryScreens, ALongPathWidensTheNoticeSymmetricallyAndAnOverlongOneIsCut) {
  struct Case {
    std::string dir;    // below the drive's root
    std::string shown;  // on row 13
    int left, right;    // the box's columns
  };
  // 40 characters: the box is 44 wide. 97 characters do not fit the screen:
  // the drive, "..." and the last 68 characters (74 in all, the widest box).
  std::string deep =
      "erste Ebene mit Namen/zweite Ebene mit Namen/dritte Ebene/und noch eine weitere Ebene/Ende";
  std::string deepDos =
      "C:\\erste Ebene mit Namen\\zweite Ebene mit Namen\\dritte Ebene\\und noch eine weitere "
      "Ebene\\Ende";
  // The box is the text plus two columns on each side, centred on 80: 40 + 4 = 44 gives (80 - 44)
  // / 2 = 18 and 18 + 43 = 61. The cut path has 6 + 68 = 74 characters, hence 78 columns from 1 to
  // 78.
  std::vector<Case> cases = {
      {"abcdefghij/klmnopqrstuvwxyz0123456789", "C:\\abcdefghij\\klmnopqrstuvwxyz0123456789", 18,
       61},
      {deep, "C:\\..." + deepDos.substr(deepDos.size() - 68), 1, 78},
  };
  for (const auto& c : cases) {
    fs::create_directories(vocab().parent_path() / c.dir);
    std::string last = c.dir.substr(c.dir.rfind('/') + 1);
    HeadlessPlatform p = platform();
    p.keys().type({key::kF2});
    p.keys().typeText(last);
    p.keys().type({key::kReturn, key::kReturn});
    bool seen = false;
    p.keys().at([&] {
      seen = true;
      // A byte offset in UTF-8 equals the column here only because one-byte blanks precede the
      // corner. The right edge has the left frame before it and is therefore looked up in the code
      // page row.
      EXPECT_EQ(p.row(9).find("┌"), static_cast<std::size_t>(c.left)) << p.dump();
      std::string row13 = p.screen().rowText(13);
      EXPECT_EQ(static_cast<unsigned char>(row13[static_cast<std::size_t>(c.right)]), 0xB3)
          << p.dump();
      EXPECT_NE(row13.find(c.shown), std::string::npos) << p.dump();
    });
    VERZEICHNI(p.context(), s_);
    EXPECT_TRUE(seen);
    EXPECT_EQ(here(p), root_ + "/" + c.dir);
    // The session outlives this round's platform, so C: is put back to vocab for the next case.
    s_.drives->changeDirectory(p.files(), fs::canonical(vocab()).string());
  }
}

// A size of nine digits or more once lost its first digits (1,234,567,890
// bytes showed as 34567890).
TEST_F(DirectoryScreens, ASizeTooLongForItsPlacesIsShownInKMOrG) {
  struct Case {
    const char* name;
    uintmax_t size;
    const char* shown;
  };
  // Eight digits still fit. Beyond that the size is divided by 1024 and rounded up until it fits
  // with its letter: 100000000 / 1024 = 97656.25 shows as 97657K. The last size would need ten
  // digits in K, so it moves on to M.
  const std::vector<Case> cases = {{"a", 99999999, "99999999"},
                                   {"b", 100000000, "  97657K"},
                                   {"c", 1234567890, "1205633K"},
                                   {"d", 10000000000000ULL, "9536744M"}};
  for (const Case& c : cases) {
    std::ofstream(vocab() / c.name) << "";
    fs::resize_file(vocab() / c.name, c.size);  // sparse: nothing is written
  }
  HeadlessPlatform p = platform();
  std::vector<std::string> sizes;
  p.keys().at([&] {
    int heading = rowWith(p, "Name           Größe  Datum");
    ASSERT_GE(heading, 0) << p.dump();
    std::size_t col = p.screen().rowText(heading).find("Name");
    for (int r = heading + 2; r < heading + 2 + static_cast<int>(cases.size()); ++r) {
      sizes.push_back(p.screen().rowText(r).substr(col + 12, 8));
    }
  });
  p.keys().type(key::kEsc);
  DATEIEN(p.context(), s_);
  ASSERT_EQ(sizes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(sizes[i], cases[i].shown) << cases[i].size;
  }
}

namespace {

// A directory without the x permission: changing into it fails (as root,
// who may enter any directory, the test says so itself).
class NoEntry : public FilesWrapper {
 public:
  explicit NoEntry(std::string refused)
      : FilesWrapper(makePosixFiles()), refused_(std::move(refused)) {}
  // Compares the path as a string, so the refused one must be spelled just as the screen passes
  // it. The flag ties EACCES to the latest change: the next change to another directory clears it,
  // and lastErrno then reports the real error again.
  bool changeDirectory(const std::string& path) override {
    if (path == refused_) {
      refusedNow_ = true;
      return false;
    }
    refusedNow_ = false;
    return FilesWrapper::changeDirectory(path);
  }
  int lastErrno() override { return refusedNow_ ? EACCES : FilesWrapper::lastErrno(); }

 private:
  std::string refused_;
  bool refusedNow_ = false;
};

}  // namespace

// A failed change once showed "Der neue Verzeichnispfad ist:" with the old
// path, as if it had worked.
TEST_F(DirectoryScreens, AChangeThatFailsSaysSoAndWhy) {
  fs::create_directories(vocab().parent_path() / "Gesperrt");
  HeadlessPlatform p = platform(std::make_unique<NoEntry>(root_ + "/Gesperrt"));
  const std::string before = here(p);
  std::vector<std::string> notice;
  p.keys().type({key::kF2});
  p.keys().typeText("gesperrt");
  p.keys().type({key::kReturn, key::kReturn});
  p.keys().at([&] {
    for (int r = 10; r <= 14; ++r) {
      std::string t = p.row(r);
      // Strips blanks and frame from both ends, byte by byte. On a row with nothing else the first
      // erase empties the string, and in the second npos + 1 wraps to 0, which is valid on an
      // empty string and yields the "" expected below.
      t.erase(0, t.find_first_not_of(" │"));
      t.erase(t.find_last_not_of(" │") + 1);
      notice.push_back(t);
    }
  });
  VERZEICHNI(p.context(), s_);
  EXPECT_EQ(notice, (std::vector<std::string>{
                        "In dieses Verzeichnis ließ sich nicht wechseln:", "C:\\Gesperrt",
                        "Keine Berechtigung für dieses Verzeichnis.", "",
                        "Das bisherige Verzeichnis bleibt."}));
  EXPECT_EQ(here(p), before);
}
