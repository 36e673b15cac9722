// The directory of the learning files for the tool: beside the vocabulary,
// or the learner's own folder when the vocabulary's directory cannot be
// written (learning/learning_place.h). The tool has no settings, so the
// trainer's "pro Benutzer" is not known here; with it set on a writable
// directory, run the tool with VOKTARIS_LERNORT=benutzer.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "learning/learning_place.h"
#include "platform/files.h"

namespace vok::dbtool {

inline std::string learningDirOfTool(Files& files, learning::PlaceUse use) {
  learning::LearningPlace place;
  place.userBase = learning::userLearningBase([](const char* name) { return std::getenv(name); });
  const char* choice = std::getenv("VOKTARIS_LERNORT");
  place.perUser = choice != nullptr && std::string(choice) == "benutzer";
  place.makeDirectory = [](const std::string& dir) {
    // Each parent in turn, then the folder itself.
    for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
      const std::string part = dir.substr(0, at);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
      }
      if (at == std::string::npos) {
        break;
      }
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  return learning::learningDirectory(files, place, use);
}

}  // namespace vok::dbtool
