// A program installation in a temporary directory: bin/ with the delivered
// VOKTARIS.HLP and VOKTARIS.BIN beside a (pretended) program file, an empty
// vocabulary directory as the current directory, and a per-user
// configuration directory that does not exist yet. Helpers compare whole
// screen rows, text and colours.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/speech_context.h"
#include "app/voktaris.h"
#include "helpfile/sections.h"
#include "platform/files_wrapper.h"
#include "platform/headless.h"
#include "support/help_builder.h"

namespace vok::test {

// Files in which nothing under the given directories can be written, as on
// a read-only mount (EROFS) or a full disk (ENOSPC): every call that would
// write there fails with that errno, and is counted.
class UnwritableFiles : public FilesWrapper {
 public:
  UnwritableFiles(int err, std::vector<std::string> dirs)
      : FilesWrapper(makePosixFiles()), err_(err), dirs_(std::move(dirs)) {}

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    if (mode != OpenMode::kRead && under(path)) {
      refuse();
      return nullptr;
    }
    return pass(FilesWrapper::open(path, mode));
  }
  std::unique_ptr<File> create(const std::string& path) override {
    if (under(path)) {
      refuse();
      return nullptr;
    }
    return pass(FilesWrapper::create(path));
  }
  bool remove(const std::string& path) override {
    return under(path) ? refuse() : pass(FilesWrapper::remove(path));
  }
  bool rename(const std::string& from, const std::string& to) override {
    return under(from) || under(to) ? refuse() : pass(FilesWrapper::rename(from, to));
  }
  bool copy(const std::string& from, const std::string& to) override {
    return under(to) ? refuse() : pass(FilesWrapper::copy(from, to));
  }
  int lastErrno() override { return refused_ ? err_ : FilesWrapper::lastErrno(); }

  int refusals() const { return refusals_; }

 private:
  bool under(const std::string& path) {
    std::string full = std::filesystem::absolute(path).lexically_normal().string();
    for (const auto& d : dirs_) {
      if (full.rfind(d + "/", 0) == 0) {
        return true;
      }
    }
    return false;
  }
  bool refuse() {
    refused_ = true;
    ++refusals_;
    return false;
  }
  template <typename T>
  T pass(T result) {
    refused_ = false;
    return result;
  }
  int err_;
  std::vector<std::string> dirs_;
  bool refused_ = false;
  int refusals_ = 0;
};

class Installation : public ::testing::Test {
 public:
  void SetUp() override {
    in_.reset();
    std::filesystem::remove_all(bin());
    std::filesystem::remove_all(vocab());
    std::filesystem::remove_all(configHome());
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(vocab());
    std::filesystem::copy_file(std::filesystem::path(VOK_BIN_DIR) / "VOKTARIS.HLP", help());
    std::filesystem::copy_file(std::filesystem::path(VOK_BIN_DIR) / "VOKTARIS.BIN", samples());
    in_.emplace(vocab());
  }
  void TearDown() override { in_.reset(); }

  std::filesystem::path bin() const { return tmp_.path() / "bin"; }
  std::filesystem::path vocab() const { return tmp_.path() / "vocab"; }
  std::filesystem::path help() const { return bin() / "VOKTARIS.HLP"; }
  std::filesystem::path samples() const { return bin() / "VOKTARIS.BIN"; }
  // $XDG_CONFIG_HOME of the tests; made by the program when it needs it.
  std::filesystem::path configHome() const { return tmp_.path() / "config"; }
  std::filesystem::path userCopy() const { return configHome() / "voktaris" / "CONFIG.HLP"; }

  // What the program gets besides the platform: the console, the per-user
  // directory, and the speech engine when `engine` is given.
  StartUp startUp(speech::SpeechEngine* engine = nullptr) {
    StartUp s;
    s.console = &console_;
    s.beforeFirstScreen = [this] {
      ++screensStarted_;
      return true;
    };
    s.speech = engine;
    s.userConfig.directory = (configHome() / "voktaris").string();
    s.userConfig.makeDirectory = [](const std::string& dir) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      return std::filesystem::is_directory(dir, ec);
    };
    return s;
  }

  // Runs the whole program on a fresh headless platform with the keys typed.
  int run(HeadlessPlatform& p, std::initializer_list<int> keys = {}) {
    p.context().programPath = (bin() / "voktaris").string();
    p.keys().type(keys);
    return VOKTARIS(p.context(), startUp());
  }

  // The CONFIG record of a file in the help file's format, or an empty list.
  static List configOf(const std::filesystem::path& file) {
    HeadlessPlatform q;
    int h = q.context().handles.open(q.context().files, file.string(), OpenMode::kRead);
    Value config{List{}};
    if (h < 0 || H_TEXTAR(q.context(), h, "CONFIG", config) < 0) {
      return {};
    }
    return config.list();
  }

  // A row as shown, trailing blanks removed.
  static std::string row(HeadlessPlatform& p, int r) {
    std::string s = p.row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // A row's colours as runs: "1e*20 1f*2 30*36 1f*2 1e*20".
  static std::string colors(HeadlessPlatform& p, int r) {
    std::string out;
    int c = 0;
    while (c < kCols) {
      uint8_t a = p.screen().cell(r, c).attr;
      int n = 0;
      while (c < kCols && p.screen().cell(r, c).attr == a) {
        ++n;
        ++c;
      }
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s%02x*%d", out.empty() ? "" : " ", a, n);
      out += buf;
    }
    return out;
  }

  // Compares whole rows; `expected` holds (row, text) pairs.
  static void expectRows(HeadlessPlatform& p,
                         const std::vector<std::pair<int, std::string>>& rows) {
    for (const auto& [r, text] : rows) {
      EXPECT_EQ(row(p, r), text) << "row " << r;
    }
  }

  TempDir tmp_;
  std::optional<InDirectory> in_;
  std::ostringstream console_;
  int screensStarted_ = 0;
};

}  // namespace vok::test
