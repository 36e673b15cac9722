// IMPORTIERE from the data-management menu: the file from the file list,
// the summary in a text window, the J/N question, the words written only
// after "J", a refused file named with its reason, its help chapter.
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_fixture.h"
#include "platform/keys.h"
#include "vocabulary/opening.h"

using namespace vok;
namespace fs = std::filesystem;

namespace {

// The tests queue keys on a HeadlessPlatform, and run() then works through them in one go. Results
// are checked in two places: on the screen, from callbacks placed in the key queue, and on disk in
// vocab() after the run.
class ImportScreen : public test::Installation {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps line ends and raw bytes exactly as given, whatever the platform.
    std::ofstream(vocab() / name, std::ios::binary) << bytes;
  }
  // Main menu: Datenverwaltung; then Importieren and the file by its first
  // letter.
  void toTheFile(HeadlessPlatform& p, int firstLetter) {
    // The keys are queued here and take effect once run() is called. Each test puts a single file
    // into vocab(), so the first letter is enough to pick it.
    p.keys().type({key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, 'I', firstLetter,
                   key::kReturn});
  }
  static int rowWith(HeadlessPlatform& p, const std::string& text) {
    for (int r = 0; r < kRows; ++r) {
      if (p.row(r).find(text) != std::string::npos) {
        return r;
      }
    }
    return -1;
  }
  long records() {
    // A second platform opens the table afresh, so the count comes from what reached the disk. A
    // failed open gives -1, which no expected count equals.
    HeadlessPlatform q;
    auto t = vocabulary::openVocabulary(
        q.files(), vocabulary::vocabularyOptions(q.clock(), vocabulary::Access::kRead));
    return t ? static_cast<long>(t.value()->recordCount()) : -1;
  }
};

TEST_F(ImportScreen, ShowsTheSummaryAsksAndImportsOnJ) {
  write("liste.txt", "English;German\ncat;Katze\ndog;Hund\ncat;Katze\n");
  HeadlessPlatform p;
  toTheFile(p, 'l');
  bool asked = false, told = false;
  // Runs when the queue gets here, after the file was chosen and before the J. Without the flag, a
  // callback that is never reached would pass unnoticed.
  p.keys().at([&] {
    asked = true;
    // The header line is no pair: cat, dog, cat make 3, of which the second cat is the duplicate,
    // leaving 2 new.
    EXPECT_GE(rowWith(p, "Vokabelpaare in der Datei: 3"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "Neu in die Datenbank: 2 (dann 2 Datensätze)"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "Doppelt in der Datei (übersprungen): 1"), 0) << p.dump();
    EXPECT_EQ(row(p, 23).substr(row(p, 23).find_first_not_of(' ')),
              "Sollen diese Vokabeln importiert werden? (J/N)");
    EXPECT_FALSE(fs::exists(vocab() / "VOKTARIS.DBF")) << "nothing written before the answer";
  });
  p.keys().type('J');  // the one-letter field is done with its letter
  p.keys().at([&] {
    told = true;
    EXPECT_GE(rowWith(p, "2 Vokabeln importiert."), 0) << p.dump();
    EXPECT_GE(rowWith(p, "VOKTARIS.DBF enthält jetzt 2 Datensätze."), 0) << p.dump();
  });
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc, key::kEsc}), 0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(told);
  EXPECT_EQ(records(), 2);
}

TEST_F(ImportScreen, NWritesNothing) {
  write("liste.txt", "cat;Katze\n");
  HeadlessPlatform p;
  toTheFile(p, 'l');
  p.keys().type('N');
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc}), 0);
  // N must not even leave an empty table behind.
  EXPECT_FALSE(fs::exists(vocab() / "VOKTARIS.DBF"));
}

TEST_F(ImportScreen, ARefusedFileIsNamedWithWhatIsWrong) {
  // The file starts with a ZIP signature but no archive follows, so a look at the first bytes
  // alone would not refuse it.
  write("kaputt.apkg", "PK\x03\x04 no zip at all");
  HeadlessPlatform p;
  toTheFile(p, 'k');
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    EXPECT_GE(rowWith(p, "Diese Datei lässt sich nicht importieren:"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "kaputt.apkg"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "keine ZIP-Datei (also kein Anki-Paket)"), 0) << p.dump();
    EXPECT_GE(rowWith(p, "Es wurde nichts importiert."), 0) << p.dump();
  });
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc, key::kEsc}), 0);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(fs::exists(vocab() / "VOKTARIS.DBF"));
}

TEST_F(ImportScreen, ALongImportGoesInWhole) {
  std::string list;
  // The 800 pairs all differ, so none is dropped as a duplicate, and they are split by tabs
  // instead of semicolons.
  for (int k = 0; k < 800; ++k) {
    list += "word" + std::to_string(k) + "\tWort" + std::to_string(k) + "\n";
  }
  write("viele.txt", list);
  HeadlessPlatform p;
  toTheFile(p, 'v');
  p.keys().type('J');  // the one-letter field is done with its letter
  bool told = false;
  p.keys().at([&] { told = rowWith(p, "800 Vokabeln importiert.") >= 0; });
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc, key::kEsc}), 0);
  EXPECT_TRUE(told);
  EXPECT_EQ(records(), 800);
}

TEST_F(ImportScreen, F1ShowsItsChapter) {
  write("liste.txt", "cat;Katze\n");
  HeadlessPlatform p;
  // F1 comes right after I, before a file is picked; the help takes an Esc of its own on the way
  // out.
  p.keys().type({key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, 'I', key::kF1});
  bool shown = false;
  p.keys().at([&] { shown = rowWith(p, "Übernimmt Vokabeln aus der Datei eines anderen") >= 0; });
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc, key::kEsc, key::kEsc}), 0);
  EXPECT_TRUE(shown);
}

}  // namespace
