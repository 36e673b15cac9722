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
  // DOS names were at most 12 characters, so the whole name went; names
  // here may be longer, and the whole name still goes.
  path.replace(start, std::string::npos, name);
  return path;
}

std::string executablePath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) {
    return {};
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vok
