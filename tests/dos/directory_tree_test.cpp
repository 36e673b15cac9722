/*
 * Checks how the directories of a drive become a drawn tree, how a drawn line is turned back into
 * its path, and how one directory is searched by a pattern. The Tree cases build real directories
 * below a temporary root, map drive C: to it and let H_VERZEI fill a DirectoryTree. H_VERTRA then
 * works from the drawn lines alone, so the columns of the corners and branches have to agree. It
 * counts lines from 1, while the lines and paths of the tree are indexed from 0.
 */
#include "dos/directory_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/cp437.h"

using namespace vok;
using namespace vok::dos;
namespace fs = std::filesystem;

namespace {

// The real listing in name order (a real file system's order is its own),
// refusing the directories a test declares unreadable (the tests may run as
// root, who can read everything).
class OrderedDirectories : public DirectorySource {
 public:
  // Holds full paths, compared as they are passed to list(), and has to be filled before the tree
  // is read.
  std::set<std::string> unreadable;
  std::optional<std::vector<DirectoryEntry>> list(const std::string& dir) override {
    if (unreadable.count(dir) != 0) {
      // An empty optional means that the directory could not be read, as opposed to an empty list
      // for one without entries.
      return std::nullopt;
    }
    auto real = makeSystemDirectories()->list(dir);
    if (!real) {
      return real;
    }
    // Sorts by the bytes of the names: capitals come before small letters, and names that begin
    // with a letter like Ü come after both. The line numbers expected below depend on this.
    std::sort(real->begin(), real->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return real;
  }
};

// A drive C: whose root is a fresh temporary directory.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vok_tree_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             // Of this process: another build's run of the same case may be at work.
             "_" + std::to_string(::getpid()));
    // Clears what an earlier run that broke off may have left under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void make(const std::string& rel) { fs::create_directories(root_ / rel); }
  // Reads the tree of drive C:, given here as a small letter. The paths in otherMounts are
  // relative to the root and are entered as mount points, so a test can place another file system
  // inside the tree without mounting one.
  DirectoryTree read(int* count = nullptr, const std::vector<std::string>& otherMounts = {}) {
    DriveTable t;
    t.drives = {{'C', kLocalDrive, root_.string()}};
    t.mounts = {root_.string()};
    for (const auto& m : otherMounts) {
      t.mounts.push_back((root_ / m).string());
    }
    DriveState s;
    s.refresh(t, *makePosixFiles());
    DirectoryTree tree;
    Value current;
    int n = H_VERZEI(source_, s, Value("c"), &current, &tree);
    if (count != nullptr) {
      *count = n;
    }
    return tree;
  }
  // The drawn lines are in code page 437, while the expected texts in the tests are UTF-8.
  static std::string utf8(const std::string& cp) { return cp437::toUtf8(cp); }

  fs::path root_;
  OrderedDirectories source_;
};

// Takes a string because ─ is three bytes in UTF-8 and does not fit the character argument of
// std::string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

}  // namespace

// Names are filled up with ─ to 12 places, so A gets 11 of them and its corner stands at offset 4
// + 2 + 12 = 18. The branch of X begins at the same offset below it, and that line is the longest
// with 18 + 3 = 21 columns. The count of 3 leaves out the root line. Line numbers outside 1 to 4
// give an empty path.
TEST_F(Tree, TheExampleTreeIsDrawnAndReadBack) {
  make("A/X");
  make("B");
  int count = 0;
  DirectoryTree t = read(&count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(utf8(t.lines[0]), "C:\\─┐");
  EXPECT_EQ(utf8(t.lines[1]), "    ├─A" + repeat("─", 11) + "┐");
  EXPECT_EQ(utf8(t.lines[2]), "    │" + std::string(13, ' ') + "└─X");
  EXPECT_EQ(utf8(t.lines[3]), "    └─B");
  EXPECT_EQ(t.longest, 21);
  EXPECT_EQ(H_VERTRA(t.lines, 3), "C:\\A\\X");
  EXPECT_EQ(H_VERTRA(t.lines, 4), "C:\\B");
  EXPECT_EQ(H_VERTRA(t.lines, 1), "C:\\");
  EXPECT_EQ(H_VERTRA(t.lines, 5), "");
  EXPECT_EQ(H_VERTRA(t.lines, 0), "");
  EXPECT_EQ(t.paths[2], (root_ / "A" / "X").string());
}

TEST_F(Tree, ADriveWithoutSubdirectoriesIsItsRootLineAlone) {
  // Starts at -1, so that the 0 expected below must have come from the call.
  int count = -1;
  DirectoryTree t = read(&count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "C:\\");
  EXPECT_EQ(t.longest, 3);
}

// ONLY is the last branch at its level, so its children have 18 blanks before them and no │ at
// offset 4. The name has four letters and gets eight ─ to fill its 12 places.
TEST_F(Tree, ASoleChildHasTheLastBranchAndNoVerticalLine) {
  make("ONLY/K1");
  make("ONLY/K2");
  DirectoryTree t = read();
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(utf8(t.lines[1]), "    └─ONLY" + repeat("─", 8) + "┐");
  EXPECT_EQ(utf8(t.lines[2]), std::string(18, ' ') + "├─K1");
  EXPECT_EQ(utf8(t.lines[3]), std::string(18, ' ') + "└─K2");
  EXPECT_EQ(H_VERTRA(t.lines, 4), "C:\\ONLY\\K2");
}

TEST_F(Tree, ATwelveCharacterNameIsFollowedDirectlyByTheCorner) {
  make("VOKABELN.ALT/UNIT1");
  DirectoryTree t = read();
  ASSERT_EQ(t.lines.size(), 3u);
  EXPECT_EQ(utf8(t.lines[1]), "    └─VOKABELN.ALT┐");
  EXPECT_EQ(H_VERTRA(t.lines, 3), "C:\\VOKABELN.ALT\\UNIT1");
}

// Regression: a name longer than 12 characters pushed its corner right of
// its children's names, so H_VERTRA skipped the parent and cut the name at
// 12 characters; the child's path led to the wrong directory.
TEST_F(Tree, ANameLongerThanTwelveCharactersStillLeadsToItsDirectory) {
  // This name has 22 characters, so its corner moves from offset 18 to 28, and the branches of its
  // children have to move with it for the way back to find the parent.
  make("Englisch Vokabeln 2024/Kapitel eins/a");
  make("Englisch Vokabeln 2024/b");
  make("z");
  DirectoryTree t = read();
  ASSERT_EQ(t.lines.size(), 6u);
  EXPECT_EQ(utf8(t.lines[1]), "    ├─Englisch Vokabeln 2024┐");
  EXPECT_EQ(H_VERTRA(t.lines, 2), "C:\\Englisch Vokabeln 2024");
  EXPECT_EQ(H_VERTRA(t.lines, 3), "C:\\Englisch Vokabeln 2024\\Kapitel eins");
  EXPECT_EQ(H_VERTRA(t.lines, 4), "C:\\Englisch Vokabeln 2024\\Kapitel eins\\a");
  EXPECT_EQ(H_VERTRA(t.lines, 5), "C:\\Englisch Vokabeln 2024\\b");
  EXPECT_EQ(H_VERTRA(t.lines, 6), "C:\\z");
  // Turns each DOS path into a real one by dropping "C:" and changing the slashes, and compares it
  // with the stored path. The root line is left out, as its "\" would add a slash to the end of
  // the root.
  for (std::size_t k = 1; k < t.lines.size(); ++k) {
    std::string dos = H_VERTRA(t.lines, static_cast<int>(k + 1)).substr(2);
    std::replace(dos.begin(), dos.end(), '\\', '/');
    EXPECT_EQ(t.paths[k], root_.string() + dos) << k;
  }
}

// Regression: a name that code page 437 cannot show came out as a different
// name, and the chosen line led to a directory that does not exist.
TEST_F(Tree, ANameCodePage437CannotShowIsDrawnWithAStandInAndKeepsItsPath) {
  make("Übung/日本語");
  // Code page 437 does have ─, but it is the character the branches are drawn with, so inside a
  // name it is replaced by ? as well.
  make("a─b");
  DirectoryTree t = read();
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_NE(utf8(t.lines[1]).find("a?b"), std::string::npos);
  EXPECT_NE(utf8(t.lines[2]).find("Übung"), std::string::npos);
  EXPECT_NE(utf8(t.lines[3]).find("└─???"), std::string::npos);
  // 9A is Ü in code page 437. The text is split after it because the b of "bung" would otherwise
  // be read as another hexadecimal digit. Each of the three characters below it becomes one ?, not
  // one for each byte.
  EXPECT_EQ(H_VERTRA(t.lines, 4),
            "C:\\\x9A"
            "bung\\???");
  EXPECT_EQ(t.paths[3], (root_ / "Übung" / "日本語").string());
  EXPECT_EQ(t.paths[1], (root_ / "a─b").string());
  EXPECT_TRUE(fs::is_directory(t.paths[3]));
}

// A mount point is left out together with what lies below it, and so is a symbolic link to a
// directory. A directory that cannot be read keeps its own line but shows no children.
TEST_F(Tree, TheTreeStaysOnItsFileSystemAndSkipsWhatItCannotRead) {
  make("mnt/other/deep");
  make("locked/inner");
  make("open/x");
  fs::create_directory_symlink(root_ / "open", root_ / "link");
  source_.unreadable.insert((root_ / "locked").string());
  int count = 0;
  DirectoryTree t = read(&count, {"mnt/other"});
  std::vector<std::string> want = {"C:\\", "C:\\locked", "C:\\mnt", "C:\\open", "C:\\open\\x"};
  ASSERT_EQ(t.lines.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(H_VERTRA(t.lines, static_cast<int>(k + 1)), want[k]);
  }
  EXPECT_EQ(count, 4);
}

TEST_F(Tree, TheNarrowFormListsOnlyNamesWithoutExtension) {
  make("DOS");
  make("OLD.BAK");
  DriveTable table;
  table.drives = {{'C', kLocalDrive, root_.string()}};
  DriveState s;
  s.refresh(table, *makePosixFiles());
  DirectoryTree tree;
  // The 8 selects the narrow form, which drops OLD.BAK and leaves one directory. Without it the
  // same call answers -3, while a call with both pointers null just counts the two directories. A
  // number or a letter without a drive gives -1.
  EXPECT_EQ(H_VERZEI(source_, s, Value("C:"), nullptr, &tree, 8), 1);
  EXPECT_EQ(utf8(tree.lines[1]), "    └─DOS");
  EXPECT_EQ(H_VERZEI(source_, s, Value("C:"), nullptr, &tree), -3);
  EXPECT_EQ(H_VERZEI(source_, s, Value(3), nullptr, nullptr), -1);
  EXPECT_EQ(H_VERZEI(source_, s, Value("Q"), nullptr, nullptr), -1);
  EXPECT_EQ(H_VERZEI(source_, s, Value("C"), nullptr, nullptr), 2);
}

// The pattern *.* also matches names without a dot, as in DOS, but .hidden is left out, and so is
// the plain file while only directories are asked for. Six names remain, the maximum of 5 cuts
// them short, and a missing directory gives 0.
TEST(Dfindv, FindsSubdirectoriesOnlyInDirectoryOrderUpToTheMaximum) {
  fs::path root = fs::temp_directory_path() / "vok_dfindv";
  fs::remove_all(root);
  for (const char* d : {"DOS", "TEMP", ".hidden", "C", "D", "E", "F"}) {
    fs::create_directories(root / d);
  }
  {
    std::FILE* f = std::fopen((root / "AUTOEXEC.BAT").c_str(), "w");
    std::fclose(f);
  }
  OrderedDirectories source;
  std::vector<std::string> names;
  EXPECT_EQ(H_DFINDV(source, root.string() + "/*.*", names, kAttrDirectory, 256), 6);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "DOS", "E", "F", "TEMP"}));
  EXPECT_EQ(H_DFINDV(source, root.string() + "/*.*", names, kAttrDirectory, 5), 5);
  EXPECT_EQ(H_DFINDV(source, root.string() + "/*.BAT", names, kAttrAny, 10), 1);
  EXPECT_EQ(H_DFINDV(source, root.string() + "/nowhere/*.*", names, kAttrDirectory, 10), 0);
  fs::remove_all(root);
}
