// Builds small help files for tests: a directory of 24-byte entries ended
// by "$", then the sections. Texts are given in UTF-8 and stored in code
// page 437; lines are joined with CR LF.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace vok::test {

struct Section {
  std::string name;
  std::string content;  // UTF-8; "\n" becomes CR LF
};

inline std::string crlf(const std::string& utf8) {
  std::string out;
  for (char c : cp437::fromUtf8(utf8)) {
    if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The bytes of a help file holding the sections in order.
inline std::string helpFileBytes(const std::vector<Section>& sections) {
  std::string dir, body;
  std::size_t start = sections.size() * 24 + 1;
  std::vector<std::string> contents;
  contents.reserve(sections.size());
  for (const auto& s : sections) {
    contents.push_back(crlf(s.content));
  }
  std::size_t offset = start;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%7zu%5zu%-10s\r\n", offset, contents[i].size(),
                  sections[i].name.c_str());
    dir += std::string(entry, 24);
    offset += contents[i].size();
  }
  dir += "$";
  for (const auto& c : contents) {
    body += c;
  }
  return dir + body;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A fresh temporary directory, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/voktaris-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes the current directory `dir` for the scope.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

}  // namespace vok::test
