// What a table create that was cut off (a kill, a power cut) leaves behind:
// the new table under the name of its own, NAME.<pid>.neu, that never got
// its real name. Nothing else ever removes it. No record is lost with it: a
// table is written to only under its real name.
//
// A create holds its file locked from the moment it exists until it has its
// real name, so a file of such a name that nobody holds is abandoned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "store/status.h"

namespace vok::store {

// The name a create of `target` in process `pid` writes the new table under.
std::string createTemporaryOf(const std::string& target, long pid);
// Whether a name (without its directory) is of that form.
bool isCreateTemporary(std::string_view name);

// The abandoned creates in `dir` ("" the current directory), as paths, in
// name order. Reads only.
std::vector<std::string> abandonedCreates(Files& files, const std::string& dir);
// Removes one under its lock: kInUse when a create holds it after all.
Status removeAbandonedCreate(Files& files, const std::string& path);

}  // namespace vok::store
