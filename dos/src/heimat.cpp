#include "dos/heimat.h"

#include <unistd.h>

#include <climits>

namespace vok {

std::string H_HEIMAT(const Context& ctx) { return ctx.programPath; }

std::string siblingPath(std::string_view programPath, std::string_view name) {
  std::string path(programPath);
  name = name.substr(0, 12);
  auto slash = path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Up to 12 characters of the old name go; a longer program name keeps
  // its head, as the DOS 8.3 rule gives.
  std::size_t count = std::min<std::size_t>(12, path.size() - start);
  path.replace(start, count, name);
  return path;
}

std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vok
