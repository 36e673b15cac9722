#include "learning/learning_place.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/files_wrapper.h"
#include "platform/memory_files.h"

namespace vok::learning {
namespace {

// Files of a vocabulary directory ("/srv/klasse 7b" here) that refuse to
// create anything in it, as a read-only share does.
class ReadOnlyHere : public FilesWrapper {
 public:
  using FilesWrapper::FilesWrapper;
  bool readOnly = true;
  std::unique_ptr<File> create(const std::string& path) override {
    if (readOnly && path.find('/') == std::string::npos) {
      return nullptr;
    }
    return FilesWrapper::create(path);
  }
  std::string currentDirectory() override { return "/srv/klasse 7b"; }
};

TEST(LearningPlace, TheUsersBaseFollowsXdgDataHomeElseHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/anna"}}, "/x/data/voktaris"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/anna"}}, "/home/anna/.local/share/voktaris"},
      {{{"HOME", "/home/anna/"}}, "/home/anna/.local/share/voktaris"},
      {{{"HOME", "/"}}, "/.local/share/voktaris"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(userLearningBase(env), c.want);
  }
}

TEST(LearningPlace, EveryVocabularyHasAFolderOfItsOwn) {
  EXPECT_EQ(folderNameOf("/srv/klasse 7b"), "%2Fsrv%2Fklasse 7b");
  std::set<std::string> names;
  for (const char* path : {"/a/b", "/a%2Fb", "/a_b", "/a/b/", "/ab"}) {
    EXPECT_TRUE(names.insert(folderNameOf(path)).second) << path;
    EXPECT_EQ(folderNameOf(path).find('/'), std::string::npos) << path;
  }
}

TEST(LearningPlace, TheFilesStayBesideAWritableVocabularyUnlessTheLearnerKeepsThemApart) {
  MemoryFiles memory;
  ReadOnlyHere files(memory);
  std::vector<std::string> made;
  LearningPlace place{.perUser = false,
                      .userBase = "/home/anna/.local/share/voktaris",
                      .makeDirectory = [&](const std::string& dir) {
                        made.push_back(dir);
                        return true;
                      }};
  const std::string own = "/home/anna/.local/share/voktaris/%2Fsrv%2Fklasse 7b";
  // A directory that cannot be written: the learner's own folder, made
  // only for writing.
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kRead), own);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kWrite), own);
  EXPECT_EQ(made, std::vector<std::string>{own});
  // A writable one: beside the vocabulary, and the probe leaves nothing.
  files.readOnly = false;
  memory.bytes(".voktaris-schreibprobe-0") = "a file of the user's";
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kWrite), "");
  EXPECT_EQ(memory.bytes(".voktaris-schreibprobe-0"), "a file of the user's");
  EXPECT_FALSE(memory.exists(".voktaris-schreibprobe-1"));
  // The learner's choice.
  place.perUser = true;
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kRead), own);
  // A folder that cannot be made, or no base at all: beside the vocabulary.
  place.makeDirectory = [](const std::string&) { return false; };
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kWrite), "");
  place.userBase.clear();
  EXPECT_EQ(learningDirectory(files, place, PlaceUse::kRead), "");
}

}  // namespace
}  // namespace vok::learning
