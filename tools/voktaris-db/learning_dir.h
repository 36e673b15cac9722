// The directory of the learning files for the tool: beside the vocabulary,
// or the learner's own folder when the vocabulary's directory cannot be
// written or the trainer's setting "Lernstand" says "pro Benutzer"
// (learning/learning_place.h). The setting is read where the trainer reads
// it (app/config_store.h); VOKTARIS_LERNORT=benutzer or =wortschatz
// overrides it.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/config_store.h"
#include "dos/heimat.h"
#include "learning/learning_place.h"
#include "platform/files.h"

namespace vok::dbtool {

inline bool perUserLearning(Files& files) {
  auto environment = [](const char* name) { return std::getenv(name); };
  if (const char* choice = environment("VOKTARIS_LERNORT")) {
    if (std::string(choice) == "benutzer") {
      return true;
    }
    if (std::string(choice) == "wortschatz") {
      return false;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  const std::optional<Settings> settings =
      readSettings(files, executablePath(), userConfigDirectory(environment),
                   Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday});
  return settings && settings->NLERNORT == kLearningPerUser;
}

inline std::string learningDirOfTool(Files& files, learning::PlaceUse use) {
  learning::LearningPlace place;
  place.userBase = learning::userLearningBase([](const char* name) { return std::getenv(name); });
  place.perUser = perUserLearning(files);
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
