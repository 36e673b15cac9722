// Whether an open help file holds every section its directory lists: a file
// cut short (a broken copy, a full disk while it was written) has entries
// that point past its end, and would show blanks for the missing texts and
// menus that never appear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "helpfile/format.h"
#include "platform/context.h"

namespace vok {

inline bool holdsEverySection(File* f) {
  if (f == nullptr) {
    return false;
  }
  const int64_t size = f->size();
  if (size <= 0) {
    return false;
  }
  std::string head(std::min<std::size_t>(static_cast<std::size_t>(size), helpfile::kDirectoryLimit),
                   '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    long n = f->readAt(got, head.data() + got, head.size() - got);
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  auto entries = helpfile::readDirectory(head);
  if (entries.empty()) {
    return false;
  }
  for (const auto& e : entries) {
    if (e.offset == 0) {
      continue;  // an absent section
    }
    if (e.offset < 0 || e.length < 0 || e.offset + e.length > size) {
      return false;
    }
  }
  return true;
}

inline bool holdsEverySection(Context& ctx, int handle) {
  return holdsEverySection(ctx.handles.get(handle));
}

}  // namespace vok
