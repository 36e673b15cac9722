// FileBesideProgram: a file layer in which one name stands for a file that
// lies beside the program.
//
// A library that opens a fixed name in the current directory (the speech
// engine's "MV.BIN") reads, through this layer, a file of the installation
// instead, where it lies, without a copy. The name is read-only here:
// opening it for writing, creating, removing or renaming it fails with
// EROFS, so neither the installed file nor a user's file of that name in
// the current directory is touched. Every other call passes through.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/files_wrapper.h"

namespace vok {

class FileBesideProgram : public FilesWrapper {
 public:
  // `name` is read from the file `besideName` in the directory of
  // `programPath`.
  FileBesideProgram(Files& target, std::string name, std::string_view programPath,
                    std::string_view besideName);

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<File> create(const std::string& path) override;
  bool exists(const std::string& path) override;
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool copy(const std::string& from, const std::string& to) override;
  int lastErrno() override;

  // The file the name stands for.
  const std::string& path() const { return path_; }

 private:
  bool refused();
  std::string mapped(const std::string& path) const { return path == name_ ? path_ : path; }
  std::string name_;
  std::string path_;
  int refusedErrno_ = 0;  // set by a refused call, cleared by one passed on
};

}  // namespace vok
