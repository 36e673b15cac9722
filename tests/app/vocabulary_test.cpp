/*
 * Checks how a vocabulary table is opened for entry, training and search: which files appear on
 * disk, which index is built, and which box the user sees when opening fails. Tests that need
 * records call makeVocabulary first, then delete, rename, lock or write-protect files and open
 * again. Keys and screen probes are queued on p.keys() before the call that consumes them, because
 * the box is only on screen while that call runs. File names are relative, so everything happens
 * in the current directory of the installation.
 */
#include "app/vocabulary.h"

#include <filesystem>

#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "platform/files_wrapper.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;
namespace fs = std::filesystem;

namespace {

// Holds one headless platform and one session per test. The session keeps the help file handle,
// which the tests use both indirectly, through the opening functions, and directly with H_TEXTAR.
class Vocabulary : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    // Every role gets the same colours, which is enough here because these tests compare text and
    // files, not attributes.
    s.settings.AFARBE.fill("W+/R,GR+/R");
  }

  // A vocabulary of `units` units with `perUnit` words each, made through
  // the entry screen's dialogue.
  void makeVocabulary(int units, int perUnit) {
    // The key must be queued before openForEntry runs, as it answers the question whether a new
    // table should be created. This helper therefore expects a directory without VOKTARIS.DBF.
    p.keys().type('j');
    auto t = openForEntry(p.context(), s);
    // A fatal assertion leaves only this helper, not the calling test, so a failure here is
    // usually followed by further failures in the test.
    ASSERT_TRUE(t);
    for (int u = 1; u <= units; ++u) {
      for (int i = 0; i < perUnit; ++i) {
        ASSERT_TRUE(t->appendBlank());
        // English words are distinct while the German word is the same throughout:
        // makeVocabulary(2, 3) gives word1_0 to word2_2, six records, all with "Wort". Tests can
        // rely on the counts per unit, but not on telling records apart by DEUTSCH.
        ASSERT_TRUE(
            t->put("VOKTARIS", Value("word" + std::to_string(u) + "_" + std::to_string(i))));
        ASSERT_TRUE(t->put("DEUTSCH", Value("Wort")));
        ASSERT_TRUE(t->put("UNIT", Value(u)));
        ASSERT_TRUE(t->put("NUMMER", Value(static_cast<double>(t->recno()))));
      }
    }
    // The table is flushed and then closed when t goes out of scope. Callers depend on that, since
    // an open table holds an exclusive lock and a second opening would be refused.
    ASSERT_TRUE(t->flush());
  }

  HeadlessPlatform p;
  Session s;
};

}  // namespace

TEST_F(Vocabulary, NewTableDialogueRepeatsUntilJOrN) {
  bool asked = false;
  // The probe runs while the question is up; `asked` proves that it ran, as its expectations would
  // otherwise be skipped silently.
  p.keys().at([&] {
    asked = true;
    EXPECT_NE(p.row(10).find("Soll in diesem Verzeichnis"), std::string::npos);
    EXPECT_NE(p.row(11).find("eine neue Datenbank"), std::string::npos);
    EXPECT_NE(p.row(12).find("angelegt werden?"), std::string::npos);
    EXPECT_EQ(p.screen().textAt(14, 39, 1), "N");
  });
  p.keys().type({'x', 'q', key::kEsc});  // two wrong answers, then Esc: "N"
  EXPECT_FALSE(openForEntry(p.context(), s));
  EXPECT_TRUE(asked);
  // An empty queue shows that x and q were read and refused; a dialogue that ended at the first
  // wrong key would leave two keys behind.
  EXPECT_TRUE(p.keys().empty());
  EXPECT_FALSE(fs::exists("VOKTARIS.DBF"));
  // Twenty-five bare line ends stand for 25 blank rows, so the dialogue has cleaned up after
  // itself.
  EXPECT_EQ(p.dump(), std::string(25, '\n'));

  p.keys().type({'x', 'j'});
  auto t = openForEntry(p.context(), s);
  ASSERT_TRUE(t);
  for (const char* f : {"VOKTARIS.DBF", "VOKTARIS.NTX", "DEUTSCH.NTX", "UNIT.NTX"}) {
    EXPECT_TRUE(fs::exists(f)) << f;
  }
  // All three indexes are open, but the unit order is the one in force.
  EXPECT_EQ(t->keyText(), vocabulary::kUnitKey);
  EXPECT_EQ(t->indexCount(), 3);
  EXPECT_EQ(t->structure().field(1).name, "VOKTARIS");
  EXPECT_EQ(t->structure().field(2).name, "DEUTSCH");
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Vocabulary, TrainingAndSearchWithoutATableShowTheMissingTableMessage) {
  for (bool english : {false, true}) {
    int shown = 0;
    p.keys().at([&] {
      ++shown;
      EXPECT_NE(p.row(10).find("Die benötigte Datenbank"), std::string::npos);
      EXPECT_NE(p.row(11).find("VOKTARIS.DBF"), std::string::npos);
      EXPECT_NE(p.row(13).find("nicht vorhanden!"), std::string::npos);
    });
    // No key is queued to dismiss the box, so it has to end by itself; the platform's clock must
    // have advanced by exactly 4 seconds.
    double t0 = p.clock().now();
    EXPECT_FALSE(openForSearch(p.context(), s, english));
    EXPECT_EQ(shown, 1);
    EXPECT_DOUBLE_EQ(p.clock().now() - t0, 4);
  }
  EXPECT_FALSE(openForTraining(p.context(), s));
  EXPECT_FALSE(fs::exists("VOKTARIS.DBF"));
}

TEST_F(Vocabulary, AFileThatIsNoVocabularyIsNamedAndLeftAlone) {
  struct Case {
    const char* name;
    // A std::string with an explicit length is needed for the truncated case, because its bytes
    // contain zeros: built from the bare literal, it would stop after five bytes instead of ten.
    std::string bytes;
  } cases[] = {
      {"not a table", "Dies ist ein Brief, keine Datenbank.\n"},
      {"truncated", std::string("\x03\x7e\x0c\x16\x05\x00\x00\x00\xc1\x00", 10)},
  };
  for (const auto& c : cases) {
    writeFile("VOKTARIS.DBF", c.bytes);
    bool shown = false;
    p.keys().at([&] {
      shown = true;
      EXPECT_NE(p.dump().find("Die Datei VOKTARIS.DBF"), std::string::npos) << c.name;
    });
    EXPECT_FALSE(openForTraining(p.context(), s)) << c.name;
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(readFile("VOKTARIS.DBF"), c.bytes) << c.name;
    EXPECT_FALSE(fs::exists("UNIT.NTX")) << c.name;
  }

  // A real table of other fields.
  fs::remove("VOKTARIS.DBF");
  // This file is a well-formed table, so the refusal has to come from comparing its fields, not
  // from failing to read it.
  auto other = store::Structure::make({{"NAME", 'C', 20, 0}, {"ALTER", 'N', 3, 0}});
  ASSERT_TRUE(other);
  ASSERT_TRUE(store::Table::create(p.context().files, "VOKTARIS.DBF", *other));
  std::string before = readFile("VOKTARIS.DBF");
  EXPECT_FALSE(openForTraining(p.context(), s));
  EXPECT_EQ(readFile("VOKTARIS.DBF"), before);
}

TEST_F(Vocabulary, EachScreenRebuildsOnlyTheIndexItNeeds) {
  makeVocabulary(2, 3);
  // All indexes go first, so whichever exists after an opening was built by that opening.
  for (const char* f : {"VOKTARIS.NTX", "DEUTSCH.NTX", "UNIT.NTX"}) {
    fs::remove(f);
  }

  auto t = openForTraining(p.context(), s);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->indexCount(), 1);
  EXPECT_TRUE(fs::exists("UNIT.NTX"));
  EXPECT_FALSE(fs::exists("VOKTARIS.NTX"));
  // Closes the training table before the search opens the same file, which the lock would
  // otherwise prevent.
  t.reset();

  t = openForSearch(p.context(), s, false);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->keyText(), vocabulary::kGermanKey);
  EXPECT_TRUE(fs::exists("DEUTSCH.NTX"));
  EXPECT_FALSE(fs::exists("VOKTARIS.NTX"));
}

TEST_F(Vocabulary, CountingSeesOnlyTheRecordsOfTheFilter) {
  makeVocabulary(3, 4);
  auto t = openForTraining(p.context(), s);
  ASSERT_TRUE(t);
  // Both limits are inclusive: 2 to 2 selects one unit of four words, and 0 to 9999 below takes in
  // all 3 * 4 = 12.
  ASSERT_TRUE(t->setFilter(vocabulary::kFilterUnits, {{"nAnfang", Value(2)}, {"nEnde", Value(2)}}));
  EXPECT_EQ(vocabulary::countVisible(*t), 4);
  ASSERT_TRUE(
      t->setFilter(vocabulary::kFilterUnits, {{"nAnfang", Value(0)}, {"nEnde", Value(9999)}}));
  EXPECT_EQ(vocabulary::countVisible(*t), 12);
  // Moves to a visible record for setDeleted to mark; the next count drops from 12 to 11, so
  // deleted records are not counted.
  t->goTop();
  ASSERT_TRUE(t->setDeleted(true));
  EXPECT_EQ(vocabulary::countVisible(*t), 11);
  // No unit lies between 7 and 9, and an empty selection counts as 0.
  ASSERT_TRUE(t->setFilter(vocabulary::kFilterUnits, {{"nAnfang", Value(7)}, {"nEnde", Value(9)}}));
  EXPECT_EQ(vocabulary::countVisible(*t), 0);
}

TEST_F(Vocabulary, ATableCopiedFromDosInLowerCaseIsFound) {
  makeVocabulary(1, 2);
  fs::rename("VOKTARIS.DBF", "voktaris.dbf");
  fs::rename("UNIT.NTX", "unit.ntx");
  auto t = openForTraining(p.context(), s);
  ASSERT_TRUE(t);
  EXPECT_EQ(vocabulary::countVisible(*t), 2);
  EXPECT_TRUE(fs::exists("unit.ntx"));
  // Only meaningful on a file system that distinguishes case.
  EXPECT_FALSE(fs::exists("UNIT.NTX"));  // the DOS file is used, not a second one
}

TEST_F(Vocabulary, TheCompanionToolMakesTheSameTableAsTheTrainer) {
  writeFile("words.csv", "unit,english,german\n1,house,Haus\n");
  std::string tool = std::string(VOK_BIN_DIR) + "/voktaris-db import words.csv >/dev/null 2>&1";
  ASSERT_EQ(std::system(tool.c_str()), 0);
  auto imported = store::Table::open(p.context().files, vocabulary::kVocabularyTable);
  ASSERT_TRUE(imported);
  Value rows(List{Value(List{}), Value(List{}), Value(List{}), Value(List{})});
  // The expected structure is read from the help file's DBSTRUKTUR section, so the comparison does
  // not repeat the field list here. Only the structure is compared, not the imported record.
  ASSERT_EQ(H_TEXTAR(p.context(), s.NHANDLE, "DBSTRUKTUR", rows, ";", true), 0);
  auto expected = store::Structure::fromValues(rows.list());
  ASSERT_TRUE(expected);
  EXPECT_EQ(imported.value()->structure(), *expected);
}

TEST_F(Vocabulary, ATableHeldByAnotherWriterIsNamedAsBusyAndLeftAlone) {
  makeVocabulary(1, 3);
  // voktaris-db import holds an exclusive lock on the open table; so does
  // this second opening (open-file-description locks exclude each other in
  // one process as between two).
  auto holder = store::Table::open(p.context().files, "VOKTARIS.DBF");
  ASSERT_TRUE(holder.isOk());
  const std::string before = readFile("VOKTARIS.DBF");
  std::vector<std::string> rows;  // inside the frame, code page 437
  p.keys().at([&] {
    for (int r = 6; r <= 17; ++r) {
      // Sixty cells from column 10 cover the box with its frame: two border characters and 58
      // inside.
      rows.push_back(p.screen().textAt(r, 10, 60));
    }
  });
  EXPECT_FALSE(openForTraining(p.context(), s));
  // Rows 6 to 17 make 12, which also proves that the probe ran once and keeps rows[i] in range
  // below.
  ASSERT_EQ(rows.size(), 12u);
  const std::string blank = "│" + std::string(58, ' ') + "│";
  const std::vector<std::string> want = {
      "┌──────────────────────────────────────────────────────────┐",
      blank,
      "│       Die Datei VOKTARIS.DBF in diesem Verzeichnis       │",
      "│              lässt sich jetzt nicht öffnen:              │",
      blank,
      "│   Die Datei VOKTARIS.DBF wird gerade von einem anderen   │",
      "│                    Programm benutzt.                     │",
      blank,
      "│           Bitte später noch einmal versuchen.            │",
      "│                 Weiter mit einer Taste.                  │",
      blank,
      "└──────────────────────────────────────────────────────────┘"};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cp437::toUtf8(rows[i]), want[i]) << "row " << 6 + i;
  }
  EXPECT_EQ(readFile("VOKTARIS.DBF"), before);
}

TEST_F(Vocabulary, TrainingReadsATableItMayNotWrite) {
  makeVocabulary(2, 3);
  // Without its index the table can't be put in unit order from disk, so the opening has to build
  // one.
  fs::remove("UNIT.NTX");
  // A read-only medium: nothing opens for writing.
  struct ReadOnlyMedium : FilesWrapper {
    using FilesWrapper::FilesWrapper;
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
      if (mode == OpenMode::kReadWrite) {
        errno_ = EROFS;
        return nullptr;
      }
      return FilesWrapper::open(path, mode);
    }
    std::unique_ptr<File> create(const std::string&) override {
      errno_ = EROFS;
      return nullptr;
    }
    // A refused call leaves its EROFS here, and it takes precedence over the wrapped files' own
    // error from then on.
    int lastErrno() override { return errno_ != 0 ? errno_ : FilesWrapper::lastErrno(); }
    int errno_ = 0;
  } medium(p.context().files);
  // medium is declared before ctx and t, so it outlives both.
  Context ctx = withFiles(p.context(), medium);
  auto t = openForTraining(ctx, s);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->readOnly());
  ASSERT_TRUE(t->setFilter(vocabulary::kFilterUnits, {{"nAnfang", Value(2)}, {"nEnde", Value(2)}}));
  EXPECT_EQ(vocabulary::countVisible(*t), 3);
  EXPECT_FALSE(fs::exists("UNIT.NTX")) << "built in memory, not on the medium";
}

// The boxes name the file that is at fault and give the whole reason: a
// UNIT.NTX that is a directory was once blamed on VOKTARIS.DBF, cut at the
// box edge ("Das ist ein Verzeic"), and a read-only medium was told to try
// again later.
TEST_F(Vocabulary, AnIndexThatIsADirectoryIsNamedWithTheWholeReason) {
  makeVocabulary(1, 3);
  // The index file must go before a directory can take its name.
  fs::remove("UNIT.NTX");
  fs::create_directory("UNIT.NTX");
  std::string shown;
  p.keys().at([&] { shown = p.dump(); });
  EXPECT_FALSE(openForTraining(p.context(), s));
  EXPECT_NE(shown.find("Die Indexdateien zu VOKTARIS.DBF"), std::string::npos) << shown;
  EXPECT_NE(shown.find("UNIT.NTX"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Verzeichnis, keine Datei."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("keine Vokabeldatenbank"), std::string::npos) << shown;
  fs::remove("UNIT.NTX");
}

TEST_F(Vocabulary, AReadOnlyMediumIsNotToldToTryAgainLater) {
  makeVocabulary(1, 3);
  // Only opening for writing is refused here; create still reaches the real files.
  struct ReadOnlyMedium : FilesWrapper {
    using FilesWrapper::FilesWrapper;
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
      if (mode == OpenMode::kReadWrite) {
        errno_ = EROFS;
        return nullptr;
      }
      return FilesWrapper::open(path, mode);
    }
    int lastErrno() override { return errno_ != 0 ? errno_ : FilesWrapper::lastErrno(); }
    int errno_ = 0;
  } medium(p.context().files);
  Context ctx = withFiles(p.context(), medium);
  std::string shown;
  p.keys().at([&] { shown = p.dump(); });
  // Entry has to write, so it fails where training would fall back to reading.
  EXPECT_FALSE(openForEntry(ctx, s));
  EXPECT_NE(shown.find("schreibgeschützt"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("später"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Bitte Datenträger und Zugriffsrechte prüfen."), std::string::npos) << shown;
}
