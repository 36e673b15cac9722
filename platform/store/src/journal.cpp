/*
 * Keeps, before a write or cut, the bytes it will destroy, so that rollback() can restore them.
 * touch() records a file's size at its first use in the change, and the other methods measure
 * against that size: what lies beyond it is new and needs no copy, just cutting off.
 */
#include "journal.h"

#include <algorithm>

namespace vok::store {

Journal::Touched& Journal::touch(File& file) {
  for (Touched& t : touched_) {
    if (t.file == &file) {
      return t;
    }
  }
  int64_t size = file.size();
  touched_.push_back({&file, size < 0 ? 0 : static_cast<uint64_t>(size), false});
  return touched_.back();
}

bool Journal::write(File& file, uint64_t offset, const void* data, std::size_t n) {
  Touched& t = touch(file);
  const uint64_t old = t.size;
  // With an old size of 100, writing 20 bytes at 90 saves the 10 bytes from 90 to 99; the other 10
  // are new.
  const bool keep = offset < old;
  if (keep) {
    std::string bytes(static_cast<std::size_t>(std::min<uint64_t>(n, old - offset)), '\0');
    long got = file.readAt(offset, bytes.data(), bytes.size());
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    saved_.push_back({&file, offset, std::move(bytes)});
  }
  long wrote = file.writeAt(offset, data, n);
  if (wrote < 0) {
    // Nothing reached the file: nothing to undo.
    if (keep) {
      saved_.pop_back();
    }
    return false;
  }
  // A short write has altered the file too, so its saved bytes stay and the file counts as
  // changed, though the caller gets false.
  t.changed = true;
  return wrote == static_cast<long>(n);
}

bool Journal::truncate(File& file, uint64_t size) {
  Touched& t = touch(file);
  t.changed = true;
  const uint64_t old = t.size;
  if (size < old) {
    std::string bytes(static_cast<std::size_t>(old - size), '\0');
    long got = file.readAt(size, bytes.data(), bytes.size());
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    saved_.push_back({&file, size, std::move(bytes)});
  }
  return file.truncate(size);
}

bool Journal::rollback() {
  bool ok = true;
  // Newest first: where two writes overlap, the older piece holds the original bytes and must land
  // last. A failed piece does not stop the rest from being tried.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    ok = it->file->writeAt(it->offset, it->bytes.data(), it->bytes.size()) ==
             static_cast<long>(it->bytes.size()) &&
         ok;
  }
  for (Touched& t : touched_) {
    if (!t.changed) {
      continue;
    }
    int64_t size = t.file->size();
    if (size != static_cast<int64_t>(t.size)) {
      ok = t.file->truncate(t.size) && ok;
    }
    ok = t.file->sync() && ok;
  }
  forget();
  return ok;
}

void Journal::forget() {
  touched_.clear();
  saved_.clear();
}

}  // namespace vok::store
