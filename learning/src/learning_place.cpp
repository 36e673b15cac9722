/*
 * Chooses the directory for the learning files, with "" standing for the current one.
 * learningDirectory() stays there when it can write and no per-user place is asked for; otherwise
 * it takes a folder below the user's base, named after the current path, and falls back to "" when
 * a writer cannot make it.
 */
#include "learning/learning_place.h"

namespace vok::learning {

namespace {

bool directoryWritable(Files& files) {
  for (int n = 0; n < 100; ++n) {
    const std::string probe = ".voktaris-schreibprobe-" + std::to_string(n);
    if (files.exists(probe)) {
      continue;  // never touch a file that is there
    }
    if (files.create(probe) == nullptr) {
      return false;
    }
    files.remove(probe);
    return true;
  }
  return false;
}

}  // namespace

std::string userLearningBase(const std::function<const char*(const char*)>& environment) {
  const char* xdg = environment("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/voktaris";
  }
  const char* home = environment("HOME");
  if (home != nullptr && home[0] != '\0') {
    std::string dir(home);
    while (dir.size() > 1 && dir.back() == '/') {
      dir.pop_back();
    }
    return (dir == "/" ? std::string() : dir) + "/.local/share/voktaris";
  }
  return {};
}

// The percent sign is escaped too, so that different paths give different names: /a/b becomes
// %2Fa%2Fb, while /a%2Fb becomes %2Fa%252Fb.
std::string folderNameOf(const std::string& absolutePath) {
  std::string out;
  out.reserve(absolutePath.size() + 16);
  for (char c : absolutePath) {
    if (c == '%') {
      out += "%25";
    } else if (c == '/') {
      out += "%2F";
    } else {
      out += c;
    }
  }
  return out;
}

std::string learningDirectory(Files& files, const LearningPlace& place, PlaceUse use) {
  if (place.userBase.empty()) {
    return "";
  }
  if (!place.perUser && directoryWritable(files)) {
    return "";
  }
  std::string dir = place.userBase + "/" + folderNameOf(files.currentDirectory());
  if (use == PlaceUse::kWrite && place.makeDirectory && !place.makeDirectory(dir)) {
    return "";
  }
  return dir;
}

}  // namespace vok::learning
