// A program installation in a temporary directory: bin/ with the delivered
// VOKTARIS.HLP and VOKTARIS.BIN beside a (pretended) program file, and an
// empty vocabulary directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/voktaris.h"
#include "platform/headless.h"
#include "support/help_builder.h"

namespace vok::test {

class Installation : public ::testing::Test {
 public:
  void SetUp() override {
    in_.reset();
    std::filesystem::remove_all(bin());
    std::filesystem::remove_all(vocab());
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(vocab());
    std::filesystem::copy_file(std::filesystem::path(VOK_BIN_DIR) / "VOKTARIS.HLP", help());
    std::filesystem::copy_file(std::filesystem::path(VOK_BIN_DIR) / "VOKTARIS.BIN",
                               bin() / "VOKTARIS.BIN");
    in_.emplace(vocab());
  }
  void TearDown() override { in_.reset(); }

  std::filesystem::path bin() const { return tmp_.path() / "bin"; }
  std::filesystem::path vocab() const { return tmp_.path() / "vocab"; }
  std::filesystem::path help() const { return bin() / "VOKTARIS.HLP"; }

  // Runs the whole program on a fresh headless platform with the keys typed.
  int run(HeadlessPlatform& p, std::initializer_list<int> keys = {}) {
    p.context().programPath = (bin() / "voktaris").string();
    p.keys().type(keys);
    StartUp s;
    s.console = &console_;
    s.beforeFirstScreen = [this] { ++screensStarted_; };
    return VOKTARIS(p.context(), s);
  }

  // The row of the screen holding `text`, or -1.
  static int rowOf(HeadlessPlatform& p, const std::string& text) {
    for (int r = 0; r < kRows; ++r) {
      if (p.row(r).find(text) != std::string::npos) return r;
    }
    return -1;
  }

  TempDir tmp_;
  std::optional<InDirectory> in_;
  std::ostringstream console_;
  int screensStarted_ = 0;
};

}  // namespace vok::test
