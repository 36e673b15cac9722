// mkhelp SOURCE_DIR OUTPUT [--list]
//
// Builds the help file OUTPUT from the section sources SOURCE_DIR/NAME.txt
// (see mkhelp.h for their format), in the order of their names. The output
// is written to a temporary file first and renamed, so a failed build
// leaves no half-written help file. --list prints the sections laid out.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mkhelp/mkhelp.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--list")) {
    std::cerr << "usage: mkhelp SOURCE_DIR OUTPUT [--list]\n";
    return 2;
  }
  fs::path dir = argv[1];
  fs::path output = argv[2];
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file() && e.path().extension() == ".txt") {
      files.push_back(e.path());
    }
  }
  if (ec) {
    std::cerr << "mkhelp: cannot read " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end());
  std::vector<vok::mkhelp::Source> sources;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      std::cerr << "mkhelp: cannot read " << f << "\n";
      return 1;
    }
    sources.push_back({f.stem().string(), f.string(), text.str()});
  }
  if (sources.empty()) {
    std::cerr << "mkhelp: no section sources (*.txt) in " << dir << "\n";
    return 1;
  }
  auto built = vok::mkhelp::build(sources);
  if (!built.ok()) {
    for (const auto& e : built.errors) {
      std::cerr << "mkhelp: " << e << "\n";
    }
    std::cerr << "mkhelp: " << output.filename().string() << " not built\n";
    return 1;
  }
  fs::path tmp = output;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(built.file.data(), static_cast<std::streamsize>(built.file.size()));
    out.close();
    if (!out) {
      std::cerr << "mkhelp: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, output, ec);
  if (ec) {
    std::cerr << "mkhelp: cannot rename " << tmp << " to " << output << ": " << ec.message()
              << "\n";
    return 1;
  }
  if (argc == 4) {
    for (std::size_t i = 0; i < built.sections.size(); ++i) {
      const auto& s = built.sections[i];
      std::printf("%-10s %-6s %7ld %5zu%s\n", s.name.c_str(), s.record ? "record" : "text",
                  built.offsets[i], s.bytes.size(), s.rewritable ? "  rewritten in place" : "");
    }
    std::printf("%zu sections, %zu bytes\n", built.sections.size(), built.file.size());
  }
  return 0;
}
