/*
 * Compares each path with name_ and then either refuses the call or hands it to FilesWrapper, with
 * path_ put in for reading. A refusal never reaches the target, so its error is kept here and
 * lastErrno prefers it.
 */
#include "dos/file_beside_program.h"

#include <cerrno>

#include "dos/heimat.h"

namespace vok {

FileBesideProgram::FileBesideProgram(Files& target, std::string name, std::string_view programPath,
                                     std::string_view besideName)
    : FilesWrapper(target), name_(std::move(name)), path_(siblingPath(programPath, besideName)) {}

bool FileBesideProgram::refused() {
  refusedErrno_ = EROFS;
  return false;
}

std::unique_ptr<File> FileBesideProgram::open(const std::string& path, OpenMode mode) {
  if (path == name_ && mode != OpenMode::kRead) {
    refused();
    return nullptr;
  }
  // Cleared before passing on, or an old EROFS would hide the target's own error.
  refusedErrno_ = 0;
  return FilesWrapper::open(mapped(path), mode);
}

std::unique_ptr<File> FileBesideProgram::create(const std::string& path) {
  if (path == name_) {
    refused();
    return nullptr;
  }
  refusedErrno_ = 0;
  return FilesWrapper::create(path);
}

bool FileBesideProgram::exists(const std::string& path) {
  // Tells whether the installed file is there; one of that name in the current directory does not
  // count.
  refusedErrno_ = 0;
  return FilesWrapper::exists(mapped(path));
}

bool FileBesideProgram::remove(const std::string& path) {
  if (path == name_) {
    return refused();
  }
  refusedErrno_ = 0;
  return FilesWrapper::remove(path);
}

bool FileBesideProgram::rename(const std::string& from, const std::string& to) {
  if (from == name_ || to == name_) {
    return refused();
  }
  refusedErrno_ = 0;
  return FilesWrapper::rename(from, to);
}

bool FileBesideProgram::copy(const std::string& from, const std::string& to) {
  // Only the destination is refused; copying from the name reads the installed file.
  if (to == name_) {
    return refused();
  }
  refusedErrno_ = 0;
  return FilesWrapper::copy(mapped(from), to);
}

int FileBesideProgram::lastErrno() {
  return refusedErrno_ != 0 ? refusedErrno_ : FilesWrapper::lastErrno();
}

}  // namespace vok
