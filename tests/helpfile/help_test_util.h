// Test helpers: help files made to order in a temporary directory beside a
// pretend program, and file layers that fail on demand.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "helpfile/format.h"
#include "helpfile/sections.h"
#include "platform/files_wrapper.h"
#include "platform/headless.h"

namespace vok::testing {

// A help file holding `sections` in order, "$" CR LF behind the directory.
inline std::string helpFile(const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string dir, body;
  long at = static_cast<long>(sections.size() * helpfile::kEntrySize + 3);
  for (const auto& [name, bytes] : sections) {
    dir += helpfile::formatEntry(at, static_cast<long>(bytes.size()), name);
    body += bytes;
    at += static_cast<long>(bytes.size());
  }
  return dir + "$\r\n" + body;
}

inline std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vokhelp.XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file whose reads or writes fail.
class BrokenFile : public FileWrapper {
 public:
  BrokenFile(std::unique_ptr<File> inner, bool reads, bool writes)
      : FileWrapper(std::move(inner)), reads_(reads), writes_(writes) {}
  long readAt(uint64_t o, void* b, std::size_t n) override {
    return reads_ ? -1 : FileWrapper::readAt(o, b, n);
  }
  long writeAt(uint64_t o, const void* b, std::size_t n) override {
    return writes_ ? -1 : FileWrapper::writeAt(o, b, n);
  }

 private:
  bool reads_, writes_;
};

// The real file system, with opening, reading or writing made to fail.
class BrokenFiles : public FilesWrapper {
 public:
  BrokenFiles() : FilesWrapper(makePosixFiles()) {}
  bool failOpen = false, failReads = false, failWrites = false;
  std::unique_ptr<File> open(const std::string& p, OpenMode m) override {
    if (failOpen) {
      return nullptr;
    }
    auto f = FilesWrapper::open(p, m);
    if (!f) {
      return nullptr;
    }
    return std::make_unique<BrokenFile>(std::move(f), failReads, failWrites);
  }
};

// A help file VOKTARIS.HLP beside the program "voktaris" in a fresh
// temporary directory, opened for reading and writing.
class HelpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir();
    ctx().programPath = dir_ + "/voktaris";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Context& ctx() { return platform_.context(); }
  std::string path() const { return dir_ + "/VOKTARIS.HLP"; }
  // Writes the file and opens it; the handle.
  int use(const std::string& bytes, int mode = 2) {
    writeFile(path(), bytes);
    int h = H_OPENP(ctx(), "VOKTARIS.HLP", mode);
    EXPECT_GE(h, 0);
    return h;
  }
  int use(const std::vector<std::pair<std::string, std::string>>& sections) {
    return use(helpFile(sections));
  }
  std::string onDisk() const { return readFile(path()); }

  HeadlessPlatform platform_;
  std::string dir_;
};

}  // namespace vok::testing
