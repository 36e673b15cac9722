// The installation the app benchmarks run in: a temporary directory with
// bin/ holding the delivered help and sample files and vocab/ as the
// current directory, removed with everything in it at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/session.h"
#include "helpfile/sections.h"
#include "platform/headless.h"

namespace vok::bench {

struct BenchInstallation {
  explicit BenchInstallation(const std::string& name) {
    std::string tmpl = "/tmp/voktaris-" + name + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::abort();
    }
    root = tmpl;
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "vocab");
    for (const char* f : {"VOKTARIS.HLP", "VOKTARIS.BIN"}) {
      std::filesystem::copy_file(std::filesystem::path(VOK_BIN_DIR) / f, root / "bin" / f);
    }
    use();
  }
  ~BenchInstallation() { std::filesystem::remove_all(root); }
  BenchInstallation(const BenchInstallation&) = delete;
  BenchInstallation& operator=(const BenchInstallation&) = delete;

  // Makes this installation's vocabulary directory the current one.
  void use() const { std::filesystem::current_path(root / "vocab"); }
  std::string programPath() const { return (root / "bin" / "voktaris").string(); }

  // The settings of a run: the help file open, one colour for everything,
  // no speech.
  Session settings(HeadlessPlatform& p) const {
    p.context().programPath = programPath();
    Session s;
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    s.settings.AFARBE.fill("W+/R,GR+/R");
    s.settings.NVOICE = 3;
    return s;
  }

  std::filesystem::path root;
};

}  // namespace vok::bench
