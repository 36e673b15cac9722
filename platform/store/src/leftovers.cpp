/*
 * Names the temporary file of a create and clears away those left behind. For the target "x.dbf"
 * and process 12 the name is "x.dbf.12.neu". abandonedCreates() picks files by that pattern and by
 * whether a shared lock can be had; removeAbandonedCreate() deletes one of them after a stricter
 * lock test of its own.
 */
#include "store/leftovers.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vok::store {

using namespace vok::literals;

namespace {

constexpr std::string_view kSuffix = ".neu";

std::string pathIn(const std::string& dir, const std::string& name) {
  return dir.empty() || dir == "." ? name : dir + "/" + name;
}

}  // namespace

std::string createTemporaryOf(const std::string& target, long pid) {
  return target + "." + std::to_string(pid) + std::string(kSuffix);
}

bool isCreateTemporary(std::string_view name) {
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) {
    return false;
  }
  name.remove_suffix(kSuffix.size());
  const std::size_t dot = name.rfind('.');
  // There must be a target name before the dot and a number after it. all_of is true for an empty
  // range, so "x..neu" would pass without the last test.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> abandonedCreates(Files& files, const std::string& dir) {
  std::vector<std::string> out;
  auto entries = files.list(dir.empty() ? "." : dir);
  if (!entries) {
    // A directory that can't be listed gives the same empty answer as one without leftovers.
    return out;
  }
  for (const DirEntry& e : *entries) {
    if (e.isDirectory || !isCreateTemporary(e.name)) {
      continue;
    }
    const std::string path = pathIn(dir, e.name);
    auto f = files.open(path, OpenMode::kRead);
    // A create in progress holds its file: no shared lock is to be had then.
    if (f && f->lock(LockKind::kShared)) {
      out.push_back(path);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

Status removeAbandonedCreate(Files& files, const std::string& path) {
  auto f = files.open(path, OpenMode::kReadWrite);
  if (!f) {
    return Status::error(Code::kIoError, Text::fromUtf8(path) + ": "_cp + files.lastError());
  }
  // A create may have taken the file since it was listed, so the lock is tried again, now
  // exclusively, and f stays open across the remove.
  if (!f->lock(LockKind::kExclusive)) {
    return Status::error(Code::kInUse,
                         Text::fromUtf8(path) + " wird gerade angelegt und bleibt."_cp);
  }
  if (!files.remove(path)) {
    return Status::error(Code::kIoError, Text::fromUtf8(path) + ": "_cp + files.lastError());
  }
  return Status::ok();
}

}  // namespace vok::store
