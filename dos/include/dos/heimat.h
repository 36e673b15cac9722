// The program's own path, and the names of the files beside it.
//
// The help file and the phoneme file lie in the program file's directory,
// whatever the current directory is. On Linux the program's path is the
// running executable's real path (/proc/self/exe), which the Context holds.
#pragma once

#include <string>
#include <string_view>

#include "platform/context.h"

namespace vok {

// The full path of the running program file.
std::string H_HEIMAT(const Context& ctx);

// `programPath` with the name behind its last "/" replaced by `name` (cut to
// 12 characters, the DOS 8.3 form): the file `name` beside the program.
std::string siblingPath(std::string_view programPath, std::string_view name);

// The running executable's real path, for filling Context::programPath.
std::string executablePath();

}  // namespace vok
