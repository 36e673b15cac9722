/*
 * Checks a Files layer that maps the name MV.BIN to VOKTARIS.BIN in the program's directory for
 * reading, refuses to change it, and passes other names to the disk below. The fixture puts
 * different contents under both names on a memory disk, so the text read shows which file was
 * reached.
 */
#include "dos/file_beside_program.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/memory_files.h"

using namespace vok;

namespace {

class FileBesideProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk.bytes("/opt/vok/VOKTARIS.BIN") = "samples";
    disk.bytes("MV.BIN") = "the user's own";
  }
  std::string read(const std::string& name) {
    auto f = files.open(name, OpenMode::kRead);
    if (!f) {
      return "<none>";
    }
    std::string s(static_cast<std::size_t>(f->size()), '\0');
    f->readAt(0, s.data(), s.size());
    return s;
  }
  MemoryFiles disk;
  // It is built on disk and so must be declared after it.
  FileBesideProgram files{disk, "MV.BIN", "/opt/vok/voktaris", "VOKTARIS.BIN"};
};

}  // namespace

TEST_F(FileBesideProgramTest, NameReadsTheFileBesideTheProgram) {
  EXPECT_EQ(files.path(), "/opt/vok/VOKTARIS.BIN");
  EXPECT_EQ(read("MV.BIN"), "samples");
  EXPECT_TRUE(files.exists("MV.BIN"));
  // The file is removed through disk, since files refuses to remove the mapped name.
  disk.remove("/opt/vok/VOKTARIS.BIN");
  EXPECT_FALSE(files.exists("MV.BIN")) << "the user's file does not stand in";
  EXPECT_EQ(read("MV.BIN"), "<none>");
}

TEST_F(FileBesideProgramTest, NameCannotBeWrittenRemovedOrReplaced) {
  struct Case {
    const char* name;
    std::function<bool(Files&)> call;
  } cases[] = {
      {"open for writing",
       [](Files& f) { return f.open("MV.BIN", OpenMode::kReadWrite) != nullptr; }},
      {"create", [](Files& f) { return f.create("MV.BIN") != nullptr; }},
      {"remove", [](Files& f) { return f.remove("MV.BIN"); }},
      {"rename away", [](Files& f) { return f.rename("MV.BIN", "X.BIN"); }},
      {"rename onto", [](Files& f) { return f.rename("OTHER", "MV.BIN"); }},
      {"copy onto", [](Files& f) { return f.copy("OTHER", "MV.BIN"); }},
  };
  // OTHER has to exist, so that renaming and copying onto MV.BIN fail because of the target and
  // not for want of a source.
  disk.bytes("OTHER") = "other";
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call(files)) << c.name;
    EXPECT_EQ(files.lastErrno(), EROFS) << c.name;
  }
  EXPECT_EQ(disk.bytes("/opt/vok/VOKTARIS.BIN"), "samples");
  EXPECT_EQ(disk.bytes("MV.BIN"), "the user's own");
  // The refused rename must not have taken its source away.
  EXPECT_TRUE(disk.exists("OTHER"));
}

TEST_F(FileBesideProgramTest, OtherNamesPassThrough) {
  ASSERT_TRUE(files.copy("MV.BIN", "COPY.BIN"));  // the mapped file is the source
  EXPECT_EQ(disk.bytes("COPY.BIN"), "samples");
  EXPECT_EQ(files.lastErrno(), 0);
  EXPECT_TRUE(files.remove("COPY.BIN"));
  // The second removal finds nothing, and the error of the disk below comes through.
  EXPECT_FALSE(files.remove("COPY.BIN"));
  EXPECT_EQ(files.lastErrno(), ENOENT);
}
