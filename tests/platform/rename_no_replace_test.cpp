// Files::renameNoReplace: a new file is put in place only where no file of
// that name is, on the real file system and in memory alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/memory_files.h"

namespace vok {
namespace {

std::string contents(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just like an empty file. The test
  // therefore gives its files non-empty contents and asks separately whether the old name is gone.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RenameNoReplace, PutsAFileInPlaceOnlyWhereNoneIs) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/rename-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::unique_ptr<Files> files = makePosixFiles();
  // The unnamed streams close at the end of their statement, so the contents are written out
  // before the rename.
  std::ofstream(dir + "/new") << "new";
  std::ofstream(dir + "/other") << "other";
  ASSERT_TRUE(files->renameNoReplace(dir + "/new", dir + "/target"));
  EXPECT_EQ(contents(dir + "/target"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir + "/new"));

  EXPECT_FALSE(files->renameNoReplace(dir + "/other", dir + "/target"));
  EXPECT_EQ(files->lastErrno(), EEXIST);
  EXPECT_EQ(contents(dir + "/target"), "new") << "the file in place is kept";
  EXPECT_EQ(contents(dir + "/other"), "other") << "and the new one stays where it was";
  std::filesystem::remove_all(dir);

  MemoryFiles memory;
  memory.bytes("a") = "a";
  memory.bytes("b") = "b";
  // The refusal must leave "a" usable, because the next rename moves that same file to a free
  // name.
  EXPECT_FALSE(memory.renameNoReplace("a", "b"));
  EXPECT_EQ(memory.lastErrno(), EEXIST);
  EXPECT_EQ(memory.bytes("b"), "b");
  EXPECT_TRUE(memory.renameNoReplace("a", "c"));
  EXPECT_EQ(memory.bytes("c"), "a");
  EXPECT_FALSE(memory.exists("a"));
}

}  // namespace
}  // namespace vok
