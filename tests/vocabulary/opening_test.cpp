// Creating the vocabulary where another program made one since the caller
// looked: the trainer's "J" to "Soll in diesem Verzeichnis eine neue
// Datenbank angelegt werden?" while an import created VOKTARIS.DBF once
// emptied the imported table; now the entry screen gets the import's words.
#include "vocabulary/opening.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files_wrapper.h"
#include "platform/memory_files.h"
#include "vocabulary/names.h"
#include "vocabulary/structure.h"

namespace vok {
namespace {

// The import's table of two words.
void importedTable(Files& files, Clock& clock) {
  auto options = vocabulary::vocabularyOptions(clock, vocabulary::Access::kWrite);
  auto t = vocabulary::createVocabulary(files, vocabulary::vocabularyStructure(), options);
  ASSERT_TRUE(t.isOk()) << t.status().message().utf8();
  ASSERT_TRUE(t.value()->importRecords({{Value("cat"), Value("Katze"), Value(1), Value(1)},
                                        {Value("dog"), Value("Hund"), Value(1), Value(2)}}));
  ASSERT_TRUE(t.value()->close());
}

// The import makes its table at the moment the trainer starts writing its own.
class ImportMeanwhile : public FilesWrapper {
 public:
  ImportMeanwhile(MemoryFiles& mem, Clock& clock) : FilesWrapper(mem), mem_(mem), clock_(clock) {}
  std::unique_ptr<File> create(const std::string& path) override {
    if (!done_ && path.find(".neu") != std::string::npos) {
      done_ = true;
      importedTable(mem_, clock_);
    }
    return FilesWrapper::create(path);
  }

 private:
  MemoryFiles& mem_;
  Clock& clock_;
  bool done_ = false;
};

TEST(CreateVocabulary, OpensTheTableAnotherProgramMadeMeanwhileInsteadOfEmptyingIt) {
  MemoryFiles mem;
  VirtualClock clock;
  ImportMeanwhile files(mem, clock);
  auto t = vocabulary::createVocabulary(
      files, vocabulary::vocabularyStructure(),
      vocabulary::vocabularyOptions(clock, vocabulary::Access::kWrite));
  ASSERT_TRUE(t.isOk()) << t.status().message().utf8();
  EXPECT_EQ(t.value()->recordCount(), 2u);
  EXPECT_EQ(t.value()->indexCount(), 3);
  EXPECT_EQ(t.value()->keyText(), std::string(vocabulary::kUnitKey));
  t.value()->goTop();
  EXPECT_EQ(t.value()->get("VOKTARIS").text().substr(0, 3), "cat");
}

}  // namespace
}  // namespace vok
