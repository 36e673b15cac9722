/*
 * Checks the reorganisation of the vocabulary on real files, both through reorganiseVocabulary()
 * and through its screen REORGANISI. seed() writes a small table, the call under test runs, and
 * contents() or bytesOf() reads the result back from disk independently of it. Classes derived
 * from FilesWrapper come between the code and the disk to break a write or rename, to stop at a
 * chosen change, or to let a second writer in at the critical moment. The rule behind all the
 * tests is that VOKTARIS.DBF is at every moment either the complete old table or the complete new
 * one, which is built as TEMP.DBF and then renamed.
 */
#include "app/reorganise.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "app/app_fixture.h"
#include "app/screens.h"
#include "platform/files_wrapper.h"
#include "platform/keys.h"
#include "store/table.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

using namespace vok;
using namespace vok::literals;
namespace fs = std::filesystem;

namespace {

// The text is not given here because seed() derives it from the position in the list: the second
// entry becomes w2 and d2 with NUMMER 2.
struct Word {
  int unit;
  bool deleted;
};

class Reorganise : public test::Installation {
 protected:
  // VOKTARIS.DBF with the words w1, w2, ... in these units, NUMMER = record
  // number, and the deleted marks given.
  void seed(const std::vector<Word>& words) {
    fs::remove("VOKTARIS.DBF");  // a new vocabulary never replaces an old one
    HeadlessPlatform p;
    // Creating goes through the same structure and options as the program, so the table has its
    // real fields and indexes.
    auto made = vocabulary::createVocabulary(
        p.files(), vocabulary::vocabularyStructure(),
        vocabulary::vocabularyOptions(p.clock(), vocabulary::Access::kWrite));
    ASSERT_TRUE(made) << made.status().message().utf8();
    store::Table& t = *made.value();
    std::vector<std::vector<Value>> rows;
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::string n = std::to_string(i + 1);
      rows.push_back({Value(std::string("w").append(n)), Value(std::string("d").append(n)),
                      Value(words[i].unit), Value(static_cast<int>(i + 1))});
    }
    ASSERT_TRUE(t.importRecords(rows));
    // The marks need a second pass, since the imported rows carry only field values; setDeleted()
    // acts on the record chosen with goTo().
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i].deleted) {
        // Records are counted from 1, the vector from 0.
        t.goTo(static_cast<uint32_t>(i + 1));
        ASSERT_TRUE(t.setDeleted(true));
      }
    }
    // Closed before returning, as an open for writing would shut out the reorganisation that
    // follows.
    ASSERT_TRUE(t.close());
  }
  // The records as "word:unit:nummer", in file order; "*" marks deleted ones.
  static std::vector<std::string> contents() {
    HeadlessPlatform p;
    auto t = vocabulary::openVocabulary(
        p.files(), vocabulary::vocabularyOptions(p.clock(), vocabulary::Access::kRead));
    // EXPECT and not ASSERT, because a function with a result cannot use the latter. The empty
    // list returned below looks like an empty table, but the test has failed by then.
    EXPECT_TRUE(t) << t.status().message().utf8();
    std::vector<std::string> out;
    if (!t) {
      return out;
    }
    for (uint32_t r = 1; r <= t.value()->recordCount(); ++r) {
      // Goes by record number and not through an index, so the result shows the physical order
      // that reorganising is meant to change.
      t.value()->goTo(r);
      store::Table& tb = *t.value();
      std::string line = tb.deleted() ? "*" : "";
      // Three characters are enough for w10; for w1 the third is a blank from the padded field,
      // which the loop below removes, leaving for example "w1:2:1".
      line += tb.get("VOKTARIS").text().substr(0, 3);
      line += ':';
      line += std::to_string(static_cast<int>(tb.get("UNIT").number()));
      line += ':';
      line += std::to_string(static_cast<int>(tb.get("NUMMER").number()));
      out.push_back(line);
    }
    for (auto& s : out) {
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    }
    return out;
  }
  // Read in binary so that a comparison also notices a change in the header or in a single mark. A
  // file that cannot be opened gives an empty string.
  static std::string bytesOf(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path table() const { return vocab() / "VOKTARIS.DBF"; }
  fs::path work() const { return vocab() / "TEMP.DBF"; }
};

// The expected records are written the way contents() gives them, as word, unit and new number.
struct Case {
  const char* name;
  std::vector<Word> words;
  std::vector<std::string> after;
};

class ReorganiseCases : public Reorganise, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(ReorganiseCases, KeepsTheUnmarkedRecordsInUnitOrderNumberedAnew) {
  seed(GetParam().words);
  HeadlessPlatform p;
  // Uses the platform's ordinary files; the tests further down pass a wrapper in the same place.
  ReorganiseOutcome r = reorganiseVocabulary(p.files(), p.clock());
  EXPECT_EQ(r.kind, ReorganiseOutcome::kDone) << r.why.utf8();
  EXPECT_EQ(contents(), GetParam().after);
  EXPECT_FALSE(fs::exists(work()));
  // Fresh indexes that hold exactly the records.
  auto t = vocabulary::openVocabulary(
      p.files(), vocabulary::vocabularyOptions(p.clock(), vocabulary::Access::kRead));
  ASSERT_TRUE(t);
  for (const auto& ix : vocabulary::vocabularyIndexes()) {
    EXPECT_EQ(t.value()->inspectIndex(ix), store::Table::IndexState::kOk) << ix.path;
  }
}

// With every record marked the run still succeeds and leaves an empty table. In the second case
// units 2, 1, 2, 1 become w2, w4, w1, w3: sorted by unit, in the old order within a unit, and
// numbered 1 to 4. In the third, w3 and w7 drop out, so w8 moves up to number 6 and w10 to 8.
INSTANTIATE_TEST_SUITE_P(
    Tables, ReorganiseCases,
    ::testing::Values(Case{"AllDeleted", {{1, true}, {2, true}, {1, true}}, {}},
                      Case{"NoneDeleted",
                           {{2, false}, {1, false}, {2, false}, {1, false}},
                           {"w2:1:1", "w4:1:2", "w1:2:3", "w3:2:4"}},
                      Case{"RecordsThreeAndSevenOfTen",
                           {{1, false},
                            {1, false},
                            {1, true},
                            {1, false},
                            {1, false},
                            {1, false},
                            {1, true},
                            {1, false},
                            {1, false},
                            {1, false}},
                           {"w1:1:1", "w2:1:2", "w4:1:3", "w5:1:4", "w6:1:5", "w8:1:6", "w9:1:7",
                            "w10:1:8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing index files must not stop the run, as the table alone holds the data they are built
// from.
TEST_F(Reorganise, IndexFilesDeletedByHandAreRecreated) {
  seed({{1, false}, {2, false}});
  for (const char* f :
       {vocabulary::kUnitIndex, vocabulary::kEnglishIndex, vocabulary::kGermanIndex}) {
    fs::remove(vocab() / f);
  }
  HeadlessPlatform p;
  EXPECT_EQ(reorganiseVocabulary(p.files(), p.clock()).kind, ReorganiseOutcome::kDone);
  for (const char* f :
       {vocabulary::kUnitIndex, vocabulary::kEnglishIndex, vocabulary::kGermanIndex}) {
    EXPECT_TRUE(fs::exists(vocab() / f)) << f;
  }
}

namespace {

// Files in which writing TEMP.DBF fails part-way (a full disk), or the
// rename that would put it in place is refused.
class FailingWork : public FilesWrapper {
 public:
  // kFullDisk makes writes to the work file fail, while kRename lets it be written completely and
  // fails the last step.
  enum Fault { kFullDisk, kRename };
  explicit FailingWork(Fault f) : FilesWrapper(makePosixFiles()), fault_(f) {}
  std::unique_ptr<File> create(const std::string& path) override {
    auto f = FilesWrapper::create(path);
    // Only the work file gets the faulty wrapper, so index files and others are written normally.
    // A failed create is passed on as it is.
    if (fault_ != kFullDisk || path != kReorganiseWork || !f) {
      return f;
    }
    class HalfWritten : public FileWrapper {
     public:
      using FileWrapper::FileWrapper;
      long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
        // Half of the bytes really reach the disk before the error is reported, so a piece of 512
        // leaves 256 behind. The caller therefore has a damaged file to clear away and not just an
        // empty one.
        long half = target().writeAt(offset, buf, n / 2);
        (void)half;
        err_ = ENOSPC;
        return -1;
      }
      // Once a write has failed, ENOSPC stays the answer; before that the real file is asked.
      int lastErrno() const override { return err_ ? err_ : FileWrapper::lastErrno(); }

     private:
      int err_ = 0;
    };
    return std::make_unique<HalfWritten>(std::move(f));
  }
  bool rename(const std::string& from, const std::string& to) override {
    if (fault_ == kRename) {
      refused_ = true;
      // Nothing on disk is touched: the finished work file keeps its name and the old table stays
      // where it is.
      return false;
    }
    return FilesWrapper::rename(from, to);
  }
  // Stays at EROFS after the first refusal, whatever calls come between, so the cause is still
  // there when the caller asks for it.
  int lastErrno() override { return refused_ ? EROFS : FilesWrapper::lastErrno(); }

 private:
  Fault fault_;
  bool refused_ = false;
};

}  // namespace

TEST_F(Reorganise, AFailureWhileTheNewTableIsWrittenLeavesTheOldOneIntact) {
  // Seeded once for both faults: the second pass can only start from the same state if the first
  // left the table alone.
  seed({{2, false}, {1, true}, {1, false}});
  std::string before = bytesOf(table());
  for (auto fault : {FailingWork::kFullDisk, FailingWork::kRename}) {
    FailingWork files(fault);
    HeadlessPlatform p;
    ReorganiseOutcome r = reorganiseVocabulary(files, p.clock());
    EXPECT_EQ(r.kind, ReorganiseOutcome::kUnchanged);
    EXPECT_FALSE(r.why.empty());
    EXPECT_EQ(bytesOf(table()), before);
    EXPECT_FALSE(fs::exists(work()));
    // The marked w2 is still there with its old number, so not even part of the reorganisation has
    // shown through.
    EXPECT_EQ(contents(), (std::vector<std::string>{"w1:2:1", "*w2:1:2", "w3:1:3"}));
  }
}

TEST_F(Reorganise, AReadOnlyDirectoryIsReportedAndChangesNothing) {
  seed({{1, true}, {1, false}});
  std::string before = bytesOf(table());
  test::UnwritableFiles files(EROFS, {fs::absolute(vocab()).lexically_normal().string()});
  HeadlessPlatform p(true, true, nullptr);
  Context ctx = withFiles(p.context(), files);
  Session s;
  bool shown = false;
  // Runs while the message waits for its key, before the Esc queued below it. The flag proves that
  // the wait took place; otherwise the checks inside could be skipped unnoticed.
  p.keys().at([&] {
    shown = true;
    EXPECT_NE(p.dump().find("Die Datenbank konnte nicht neu organisiert werden"), std::string::npos)
        << p.dump();
    EXPECT_NE(p.dump().find("VOKTARIS.DBF ist unverändert"), std::string::npos);
  });
  p.keys().type(key::kEsc);
  REORGANISI(ctx, s);
  EXPECT_TRUE(shown);
  EXPECT_EQ(bytesOf(table()), before);
}

TEST_F(Reorganise, ALeftoverWorkFileIsNeverTakenNorOverwritten) {
  seed({{1, true}, {1, false}});
  // What an interrupted run may leave: the old table as TEMP.DBF.
  fs::copy_file(table(), work());
  // Both files are equal at this point, and each is compared with its own copy later, so neither
  // may be rewritten.
  std::string leftover = bytesOf(work()), before = bytesOf(table());
  HeadlessPlatform p;
  Session s;
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    EXPECT_NE(p.dump().find("TEMP.DBF"), std::string::npos) << p.dump();
  });
  p.keys().type(key::kEsc);
  REORGANISI(p.context(), s);
  EXPECT_TRUE(shown);
  EXPECT_EQ(bytesOf(work()), leftover);
  EXPECT_EQ(bytesOf(table()), before);

  // Without VOKTARIS.DBF the leftover is still not the vocabulary.
  fs::remove(table());
  // A missing table is reported ahead of the leftover: both conditions hold here, and the answer
  // is kNoTable, not kLeftover.
  EXPECT_EQ(reorganiseVocabulary(p.files(), p.clock()).kind, ReorganiseOutcome::kNoTable);
  EXPECT_EQ(bytesOf(work()), leftover);
}

TEST_F(Reorganise, TheScreenShowsItsNoticeAndRestoresTheScreen) {
  seed({{1, false}});
  HeadlessPlatform p;
  std::string before = p.dump();
  Session s;
  REORGANISI(p.context(), s);
  // The notice is drawn during the run, so the whole dump is compared to show that nothing of it
  // stays behind.
  EXPECT_EQ(p.dump(), before);
  EXPECT_EQ(contents(), (std::vector<std::string>{"w1:1:1"}));
}

TEST_F(Reorganise, WithoutATableTheMissingTableMessageShows) {
  HeadlessPlatform p;
  Session s;
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    EXPECT_NE(p.dump().find("nicht vorhanden!"), std::string::npos) << p.dump();
  });
  p.keys().type(key::kEsc);
  REORGANISI(p.context(), s);
  EXPECT_TRUE(shown);
}

namespace {

// The program dying at the n-th change to the file system: the call throws
// instead of happening, and nothing after it runs (the test then looks at
// the files a crash at that moment would leave).
struct Died {};
// All files opened through one object share its counter, so n counts the changes of the whole run:
// 0 dies at the first change, 3 lets three happen and dies at the fourth. The files hold a
// reference to the object and must not outlive it.
class DyingFiles : public FilesWrapper {
 public:
  explicit DyingFiles(int n) : FilesWrapper(makePosixFiles()), left_(n) {}
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    // Opening is not counted as a change, but the file is wrapped so that its later writes are.
    return wrap(FilesWrapper::open(path, mode));
  }
  std::unique_ptr<File> create(const std::string& path) override {
    // Counted before the file is created, so the call that dies leaves no trace on disk.
    step();
    return wrap(FilesWrapper::create(path));
  }
  // The comma runs step() first. If that throws, the real call is never reached; otherwise its
  // result is returned.
  bool remove(const std::string& path) override { return step(), FilesWrapper::remove(path); }
  bool rename(const std::string& from, const std::string& to) override {
    return step(), FilesWrapper::rename(from, to);
  }
  bool syncDirectory(const std::string& dir) override {
    return step(), FilesWrapper::syncDirectory(dir);
  }
  bool died() const { return left_ < 0; }

 private:
  class DyingFile : public FileWrapper {
   public:
    DyingFile(std::unique_ptr<File> f, DyingFiles& owner)
        : FileWrapper(std::move(f)), owner_(owner) {}
    long writeAt(uint64_t offset, const void* buf, std::size_t n) override {
      owner_.step();
      return FileWrapper::writeAt(offset, buf, n);
    }
    bool truncate(uint64_t size) override { return owner_.step(), FileWrapper::truncate(size); }
    bool sync() override { return owner_.step(), FileWrapper::sync(); }

   private:
    DyingFiles& owner_;
  };
  std::unique_ptr<File> wrap(std::unique_ptr<File> f) {
    // A null pointer is handed on unwrapped, so the caller still sees that the open or create
    // failed.
    return f ? std::make_unique<DyingFile>(std::move(f), *this) : nullptr;
  }
  void step() {
    // The count stays below zero after the first throw, so every further change would throw too
    // and none gets through.
    if (--left_ < 0) {
      throw Died{};
    }
  }
  int left_;
};

}  // namespace

TEST_F(Reorganise, ACrashAtAnyStepLeavesACompleteVocabulary) {
  const std::vector<std::string> old = {"w1:2:1", "*w2:1:2", "w3:1:3"};
  // w2 was marked and is gone; w3 of unit 1 now comes before w1 of unit 2.
  const std::vector<std::string> reorganised = {"w3:1:1", "w1:2:2"};
  bool finished = false;
  // Each pass dies one change later than the one before, until a run gets through without dying.
  // The limit of 200 only keeps the loop finite, and the check after it fails if it was too low to
  // cover all steps.
  for (int n = 0; n < 200 && !finished; ++n) {
    // A pass that died may have left the work file, and the next run would then refuse to start
    // instead of reaching its own step.
    fs::remove(work());
    seed({{2, false}, {1, true}, {1, false}});
    DyingFiles files(n);
    HeadlessPlatform p;
    try {
      ReorganiseOutcome r = reorganiseVocabulary(files, p.clock());
      finished = r.kind == ReorganiseOutcome::kDone;
      EXPECT_TRUE(finished) << n;
    } catch (const Died&) {
    }
    // Read with ordinary files, as a restarted program would. Before the rename this gives the old
    // list and after it the new one; a mixture or a shorter list fails.
    std::vector<std::string> now = contents();
    EXPECT_TRUE(now == old || now == reorganised) << "crash at change " << n;
    if (fs::exists(work())) {
      // What the crash left is never taken for the vocabulary.
      HeadlessPlatform q;
      // The next run refuses while a work file is there, even if the table itself is complete.
      EXPECT_EQ(reorganiseVocabulary(q.files(), q.clock()).kind, ReorganiseOutcome::kLeftover);
    }
  }
  EXPECT_TRUE(finished);
}

namespace {

// Another writer (an import) trying to commit one word just before and
// just after the new table takes the old one's name. Two opens in one
// process exclude each other as two processes do.
class ImportAtTheRename : public FilesWrapper {
 public:
  ImportAtTheRename() : FilesWrapper(makePosixFiles()) {}
  bool rename(const std::string& from, const std::string& to) override {
    // Only the rename of the work file counts as the moment of replacement; other renames pass
    // through without an import.
    if (from == kReorganiseWork) {
      tryImport("before");
      bool ok = FilesWrapper::rename(from, to);
      tryImport("after");
      return ok;
    }
    return FilesWrapper::rename(from, to);
  }
  // Filled only after a successful close, so it lists the words that a user would have been told
  // were stored.
  std::vector<std::string> committed;  // the words an import committed

 private:
  void tryImport(const std::string& word) {
    VirtualClock clock;
    // Opens through target() and not through this object, so the import's own file calls do not
    // come back into rename().
    auto t = vocabulary::openVocabulary(
        target(), vocabulary::vocabularyOptions(clock, vocabulary::Access::kWrite));
    if (!t) {
      // Being locked out is the expected result; any other reason would mean that the table was
      // damaged or missing at that moment.
      EXPECT_EQ(t.status().code(), store::Code::kInUse) << t.status().message().utf8();
      return;
    }
    uint32_t n = t.value()->recordCount();
    // The number goes on from the records present, so a table of three would give the new word 4.
    if (t.value()->importRecords(
            {{Value(word), Value("x"), Value(9), Value(static_cast<double>(n + 1))}}) &&
        t.value()->close()) {
      committed.push_back(word);
    }
  }
};

}  // namespace

// A reorganisation once closed the old table before renaming TEMP.DBF over
// it: an import that committed in that moment said "…enthält jetzt …
// Datensätze", and its words were gone.
TEST_F(Reorganise, NoImportCommitsBetweenReadingTheOldTableAndReplacingIt) {
  seed({{1, false}, {1, false}, {2, true}});
  ImportAtTheRename files;
  HeadlessPlatform p;
  ReorganiseOutcome r = reorganiseVocabulary(files, p.clock());
  EXPECT_EQ(r.kind, ReorganiseOutcome::kDone);
  std::vector<std::string> now = contents();
  for (const std::string& word : files.committed) {
    bool there = false;
    for (const std::string& line : now) {
      // contents() cuts words to three characters, so "before" is looked for as "bef" at the start
      // of a line. A line marked as deleted begins with "*" and does not count.
      there = there || line.rfind(word.substr(0, 3), 0) == 0;
    }
    EXPECT_TRUE(there) << "the import of \"" << word << "\" committed, and its word is gone";
  }
  // Stricter than the loop above: both attempts must be locked out, the first by the hold on the
  // old table and the second by one on the new file that has just taken its name.
  EXPECT_TRUE(files.committed.empty()) << "an import got in while the table was replaced";
}

// A writer that opened the old table and took its lock only after the new
// one had its name would commit into a file nobody reads again: the lock
// is given up and the name opened anew.
TEST(TableOpen, ALockOnAFileThatLostItsNameIsGivenUpForTheNewFile) {
  test::TempDir dir;
  const std::string path = (dir.path() / "VOKTARIS.DBF").string();
  const std::string other = (dir.path() / "NEW.DBF").string();
  std::unique_ptr<Files> real = makePosixFiles();
  const auto& structure = vocabulary::vocabularyStructure();
  // The table under the real name stays empty while the other gets one record, so the record count
  // tells at the end which of the two was opened.
  ASSERT_TRUE(store::Table::create(*real, path, structure));
  ASSERT_TRUE(store::Table::create(*real, other, structure));
  {
    auto t = store::Table::open(*real, other);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t.value()->importRecords({{Value("new"), Value("neu"), Value(1), Value(1)}}));
    ASSERT_TRUE(t.value()->close());
  }
  // The new table takes the name between the open and the lock.
  class RenamedBeforeTheLock : public FilesWrapper {
   public:
    RenamedBeforeTheLock(Files& f, std::string from, std::string to)
        : FilesWrapper(f), from_(std::move(from)), to_(std::move(to)) {}
    std::unique_ptr<File> open(const std::string& p, OpenMode mode) override {
      auto f = FilesWrapper::open(p, mode);
      // Only the first open is followed by the rename. The caller then holds the old file, whose
      // name already belongs to the new one; the second open must go through undisturbed, as
      // NEW.DBF no longer exists to be moved.
      if (f && !done_) {
        done_ = true;
        EXPECT_TRUE(target().rename(from_, to_));
      }
      return f;
    }

   private:
    std::string from_, to_;
    bool done_ = false;
  } files(*real, other, path);
  // Has to notice after locking that the name now leads to another file, and to open again;
  // keeping the first file would give a count of 0.
  auto t = store::Table::open(files, path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.value()->recordCount(), 1u) << "still the old, replaced file";
}
