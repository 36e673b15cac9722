// Where the learning files of a vocabulary live: LERNSTAN.DBF, LERNLOG.DBF,
// ERGEBNIS.DBF and the learner's weights LERNGEW.DBF.
//
// Beside the vocabulary, unless the learner keeps them for themselves (the
// setting "Lernstand: pro Benutzer", for two learners on one shared
// directory) or the vocabulary's directory cannot be written (a teacher's
// share, a read-only medium). Then they go to the learner's own data
// directory, $XDG_DATA_HOME/voktaris (by default ~/.local/share/voktaris), in
// a folder named for the vocabulary's absolute path, so that every
// vocabulary keeps its own.
//
//   learning::LearningPlace place{.perUser = false, .userBase = base, .makeDirectory = mk};
//   std::string dir = learning::learningDirectory(files, place, learning::PlaceUse::kWrite);
//   auto states = learning::MemoryStates::open(files, options, dir);
#pragma once

#include <functional>
#include <string>

#include "platform/files.h"

namespace vok::learning {

struct LearningPlace {
  bool perUser = false;
  // The learner's data directory for learning files ($XDG_DATA_HOME/voktaris);
  // empty: there is none, the files stay beside the vocabulary.
  std::string userBase;
  // Makes a directory with its parents; true when it exists afterwards.
  // None: the directory must exist.
  std::function<bool(const std::string&)> makeDirectory;
};

// $XDG_DATA_HOME/voktaris when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/voktaris; empty when neither is known. `environment`
// looks a variable up (std::getenv), nullptr for an unset one.
std::string userLearningBase(const std::function<const char*(const char*)>& environment);

// The folder of a vocabulary directory under the base: its absolute path
// with "%" written "%25" and "/" written "%2F" (one name, readable, and
// two paths never share it).
std::string folderNameOf(const std::string& absolutePath);

enum class PlaceUse {
  kRead,   // the progress screen, the tools: nothing is made
  kWrite,  // a training run: the learner's folder is made when needed
};

// The directory of the learning files of the vocabulary in the current
// directory of `files`: "" for that directory itself, else the learner's
// folder. Whether the vocabulary's directory can be written is tried with a
// file of a name of our own, made and removed at once. When the learner's
// folder is wanted for writing but cannot be made, "" (the run then says
// that its learning files cannot be stored).
std::string learningDirectory(Files& files, const LearningPlace& place, PlaceUse use);

}  // namespace vok::learning
