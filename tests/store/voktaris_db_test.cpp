// The voktaris-db tool, run as the user runs it, in a directory of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/cp437.h"
#include "store/dbf_format.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;

namespace {

// One finished call of the tool: `rc` is its exit code, or -1 when it did not exit by itself, for
// instance when a signal ended it.
struct ToolRun {
  int rc;
  std::string out, err;
};

class Tool : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<Files> files = makePosixFiles();

  // Runs the tool through the shell with the test directory as its current one, so the tables it
  // opens by plain name are the ones in `dir`. `args` goes into the command line unquoted: "export
  // extra" arrives as two arguments, and a path with blanks must bring its own quotes. Input comes
  // from /dev/null, so a tool that asked a question would meet end of file instead of hanging the
  // test.
  ToolRun run(const std::string& args) {
    std::string cmd = "cd '" + dir.path() + "' && '" VOK_BIN_DIR "/voktaris-db' " + args + " >'" +
                      dir.file(".out") + "' 2>'" + dir.file(".err") + "' </dev/null";
    int status = std::system(cmd.c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir.file(".out")),
              readFile(dir.file(".err"))};
    // The two capture files lie in the directory under test and have to go before `names()` lists
    // it, or each exact comparison of file names would fail.
    std::filesystem::remove(dir.file(".out"));
    std::filesystem::remove(dir.file(".err"));
    return r;
  }
  std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      out.insert(e.path().filename().string());
    }
    return out;
  }
};

const std::string kDemo = VOK_SOURCE_DIR "/data/demo-vocabulary.csv";

// Goes the whole way round: import the demo file, read the table directly, check it, and export it
// again. The demo file is read where it lies in the source tree, so the directory holds only what
// the tool created.
TEST_F(Tool, ImportsTheDemoVocabularyIntoANewDirectoryAndExportsItBack) {
  ToolRun r = run("import '" + kDemo + "'");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(names(),
            (std::set<std::string>{"DEUTSCH.NTX", "UNIT.NTX", "VOKTARIS.DBF", "VOKTARIS.NTX"}));
  auto t = Table::open(*files, dir.file("VOKTARIS.DBF"));
  ASSERT_TRUE(t.isOk());
  std::set<int> units;
  for (t->get()->goTop(); !t->get()->eof(); t->get()->skip()) {
    // A first import numbers the records from 1 in file order, so NUMMER and the record number
    // agree throughout.
    EXPECT_EQ(t->get()->get("NUMMER").number(), t->get()->recno());
    units.insert(static_cast<int>(t->get()->get("UNIT").number()));
  }
  EXPECT_GE(t->get()->recordCount(), 300u);
  EXPECT_GE(units.size(), 10u);
  // Lets go of the table before the tool opens the same files from its own process.
  t.value().reset();
  EXPECT_EQ(run("check").rc, 0);
  ToolRun e = run("export");
  ASSERT_EQ(e.rc, 0) << e.err;
  // Export writes in unit order, so the comparison byte for byte holds only while the demo file is
  // sorted by unit. A unit added out of order there would fail here.
  EXPECT_EQ(e.out, readFile(kDemo)) << "the demo file is in unit order already";
}

TEST(DemoVocabulary, HasShortCorrectlyEncodedBeginnerWords) {
  std::string text = readFile(kDemo);
  ASSERT_FALSE(text.empty());
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "unit,english,german");
  int n = 0;
  bool umlauts = false, sharpS = false;
  while (std::getline(in, line)) {
    ++n;
    // With no comma at all `a` is npos, `a + 1` wraps to 0 and the second search fails as well, so
    // the one assertion on `b` covers both missing commas. The split knows nothing of quotes:
    // whatever follows the second comma counts as German.
    std::size_t a = line.find(','), b = line.find(',', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    for (const std::string& w : {line.substr(a + 1, b - a - 1), line.substr(b + 1)}) {
      std::string cp = cp437::fromUtf8(w);
      // The way to code page 437 and back changes a character the code page lacks, so an equal
      // result shows that the word can be stored as it is written.
      EXPECT_EQ(cp437::toUtf8(cp), w) << "not all in code page 437: " << line;
      // Measured after the conversion, where each character takes one byte; in UTF-8 an umlaut
      // would count as two.
      EXPECT_LE(cp.size(), 33u) << line;
      EXPECT_FALSE(w.empty()) << line;
    }
    umlauts = umlauts || line.find("ü") != std::string::npos;
    sharpS = sharpS || line.find("ß") != std::string::npos;
  }
  EXPECT_GE(n, 300);
  EXPECT_TRUE(umlauts && sharpS);
}

// A faulty CSV line and a piece of the message that must name its fault.
struct BadRow {
  const char* row;
  const char* says;
};
// Test listings show the case by what it is.
void PrintTo(const BadRow& c, std::ostream* os) { *os << c.row; }

class BadImport : public Tool, public ::testing::WithParamInterface<BadRow> {};

// The faulty row stands between two good ones. The good row before it must not be stored either,
// so an import has to look at the whole file before it writes.
TEST_P(BadImport, ReportsTheLineAndWritesNothing) {
  writeFile(dir.file("in.csv"),
            std::string("unit,english,german\n1,cat,Katze\n") + GetParam().row + "\n2,dog,Hund\n");
  ToolRun r = run("import in.csv");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("in.csv, Zeile 3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nichts importiert."), std::string::npos) << r.err;
  EXPECT_EQ(names(), std::set<std::string>{"in.csv"});
}

// The cases sit just past the limits where there are any: 10000 and -1 on either side of 0 to
// 9999, two and four fields around the three expected, and an English text of 43 characters where
// 40 fit. A German text of blanks alone counts as missing.
INSTANTIATE_TEST_SUITE_P(Rows, BadImport,
                         ::testing::Values(BadRow{"3,euro,€", "„€“ gibt es in Codepage 437 nicht"},
                                           BadRow{"3,snow,Schnee\tweiß", "Steuerzeichen"},
                                           BadRow{"3,,leer", "der englische Text fehlt"},
                                           BadRow{"3,empty,  ", "der deutsche Text fehlt"},
                                           BadRow{"x,cat,Katze", "keine Zahl von 0 bis 9999"},
                                           BadRow{"10000,cat,Katze", "keine Zahl von 0 bis 9999"},
                                           BadRow{"-1,cat,Katze", "keine Zahl von 0 bis 9999"},
                                           BadRow{"3,cat", "3 Felder erwartet"},
                                           BadRow{"3,a,b,c", "3 Felder erwartet"},
                                           BadRow{"3,the quick brown fox jumps over the lazy dog,x",
                                                  "länger als 40 Zeichen"}));

// The same promise when a vocabulary exists already: a refused import must not touch the table.
TEST_F(Tool, BadImportLeavesAnExistingVocabularyAsItWas) {
  writeFile(dir.file("a.csv"), "unit,english,german\n1,cat,Katze\n");
  ASSERT_EQ(run("import a.csv").rc, 0);
  std::string before = readFile(dir.file("VOKTARIS.DBF"));
  // The dog row is good and comes before the quote that is left open; appending row by row would
  // already have changed the table.
  writeFile(dir.file("b.csv"), "unit,english,german\n1,dog,Hund\n1,bad,\"open\n");
  ToolRun r = run("import b.csv");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Anführungszeichen"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), before);
  // The columns are all there but in another order. Their order is part of the format, so this
  // header is refused and not sorted out.
  writeFile(dir.file("c.csv"), "english,german,unit\ncat,Katze,1\n");
  EXPECT_EQ(run("import c.csv").rc, 1);
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), before);
}

// The second file looks like one from a spreadsheet: a byte order mark, capitals and blanks in the
// header, CR LF line ends, commas inside quotes and doubled quotes. All of this must be accepted
// on the way in.
TEST_F(Tool, SecondImportAppendsWithTheNextNumberAndQuotedFields) {
  writeFile(dir.file("a.csv"), "unit,english,german\n1,cat,Katze\n1,dog,Hund\n");
  writeFile(dir.file("b.csv"),
            "\xEF\xBB\xBFUnit, English ,German\r\n0,\"yes, please\",\"ja, bitte\"\r\n"
            "7,\"say \"\"hello\"\"\",\"sag \"\"hallo\"\"\"\r\n");
  ASSERT_EQ(run("import a.csv").rc, 0);
  ToolRun r = run("import b.csv");
  ASSERT_EQ(r.rc, 0) << r.err;
  auto t = Table::open(*files, dir.file("VOKTARIS.DBF"));
  ASSERT_EQ(t->get()->recordCount(), 4u);
  t->get()->goTo(4);
  // Numbering goes on from the two records of the first import, so the last of the four gets 4.
  EXPECT_EQ(t->get()->get("NUMMER"), Value(4));
  t.value().reset();
  EXPECT_EQ(run("check").rc, 0);
  ToolRun e = run("export");
  // Unit 0 comes first though it was imported last, and cat stays before dog within unit 1. Only
  // the fields with a comma or a quote are quoted, and the line ends are plain LF again.
  EXPECT_EQ(e.out,
            "unit,english,german\n0,\"yes, please\",\"ja, bitte\"\n1,cat,Katze\n1,dog,Hund\n"
            "7,\"say \"\"hello\"\"\",\"sag \"\"hallo\"\"\"\n");
}

TEST_F(Tool, ExportSkipsDeletedRecordsAndFindsLowerCaseFiles) {
  writeFile(dir.file("a.csv"), "unit,english,german\n2,two,zwei\n1,one,eins\n2,gone,weg\n");
  ASSERT_EQ(run("import a.csv").rc, 0);
  {
    auto t = Table::open(*files, dir.file("VOKTARIS.DBF"));
    t->get()->goTo(3);
    // This only marks the record "gone"; it stays in the file, so export itself has to leave it
    // out.
    ASSERT_TRUE(t->get()->setDeleted(true));
    ASSERT_TRUE(t->get()->close());
  }
  // Only the table and one index are renamed, which gives the mixture of cases the tool has to
  // cope with.
  std::filesystem::rename(dir.file("VOKTARIS.DBF"), dir.file("voktaris.dbf"));
  std::filesystem::rename(dir.file("UNIT.NTX"), dir.file("unit.ntx"));
  ToolRun e = run("export");
  ASSERT_EQ(e.rc, 0) << e.err;
  EXPECT_EQ(e.out, "unit,english,german\n1,one,eins\n2,two,zwei\n");
  // The renamed files must be used as they are: an upper-case VOKTARIS.DBF or UNIT.NTX beside them
  // would mean that the tool had missed them and made new ones.
  EXPECT_EQ(names(), (std::set<std::string>{"a.csv", "DEUTSCH.NTX", "unit.ntx", "voktaris.dbf",
                                            "VOKTARIS.NTX"}));
}

// check only reads: it reports a stale, damaged or foreign index, leaves
// every file as it was and fails; check --repair rebuilds it.
TEST_F(Tool, CheckReportsABadIndexWithoutWritingAndRepairRebuildsIt) {
  writeFile(dir.file("a.csv"), "unit,english,german\n1,cat,Katze\n1,dog,Hund\n");
  ASSERT_EQ(run("import a.csv").rc, 0);
  // Maps each file name to its bytes, so that one comparison notices a changed, an added and a
  // removed file.
  auto snapshot = [&] {
    std::map<std::string, std::string> out;
    for (const std::string& n : names()) {
      out[n] = readFile(dir.file(n));
    }
    return out;
  };
  {
    // Changed without its indexes, as another program would.
    auto t = Table::open(*files, dir.file("VOKTARIS.DBF"));
    // Turns "cat" into "zebra" with no index open, so VOKTARIS.NTX still holds the old key.
    t->get()->goTo(1);
    ASSERT_TRUE(t->get()->put("VOKTARIS", Value("zebra")));
    ASSERT_TRUE(t->get()->close());
  }
  auto before = snapshot();
  ToolRun r = run("check");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.err.find("VOKTARIS.NTX passt nicht mehr zur Datenbank."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("check --repair"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(), before) << "check wrote";
  r = run("check --repair");
  // A stale index is cured by the rebuild, so the run succeeds although it has reported the
  // finding.
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("VOKTARIS.NTX passt nicht mehr zur Datenbank und wird neu aufgebaut."),
            std::string::npos)
      << r.err;
  r = run("check");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::string ntx = readFile(dir.file("DEUTSCH.NTX"));
  // XOR with a bit that is set changes the byte whatever its value was, so the index is sure to
  // differ from the one just built.
  ntx[4096 + 20] ^= 0x40;
  writeFile(dir.file("DEUTSCH.NTX"), ntx);
  before = snapshot();
  r = run("check");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("DEUTSCH.NTX"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(), before) << "check wrote";
  EXPECT_EQ(run("check --repair").rc, 0);
  EXPECT_EQ(run("check").rc, 0) << "repaired";

  // Not even the shape of an index is left, so repair has to replace the file as a whole.
  writeFile(dir.file("UNIT.NTX"), "not an index");
  r = run("check");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("UNIT.NTX ist keine Indexdatei"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("UNIT.NTX")), "not an index");
  EXPECT_EQ(run("check --repair").rc, 0);

  std::filesystem::remove(dir.file("VOKTARIS.NTX"));
  r = run("check");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("VOKTARIS.NTX fehlt."), std::string::npos) << r.err;
  // A plain check reports the missing index but must not create it; that is left to `reindex`, or
  // to a check with --repair.
  EXPECT_FALSE(std::filesystem::exists(dir.file("VOKTARIS.NTX")));
  r = run("reindex");
  EXPECT_EQ(r.rc, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("VOKTARIS.NTX")));
  EXPECT_EQ(run("check").rc, 0);
}

TEST_F(Tool, CheckOfADamagedTableFailsAndLeavesItAlone) {
  writeFile(dir.file("a.csv"), "unit,english,german\n1,cat,Katze\n1,dog,Hund\n");
  ASSERT_EQ(run("import a.csv").rc, 0);
  // The header still promises two records of 90 bytes (40 + 40 + 4 + 5 and the deleted mark),
  // which cannot fit into 200 bytes together with the header.
  std::string dbf = readFile(dir.file("VOKTARIS.DBF")).substr(0, 200);
  writeFile(dir.file("VOKTARIS.DBF"), dbf);
  ToolRun r = run("check");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("beschädigt"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), dbf);
  EXPECT_EQ(run("export").rc, 1);
  // Import must refuse as well: appending to a table that is cut short would write behind records
  // that are not there.
  EXPECT_EQ(run("import a.csv").rc, 1);
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), dbf);
}

// VOKTARIS.DBF of `count` copies of one record (the bytes after the deleted
// mark), written straight into the file as another program could.
std::string tableBytes(const Structure& s, uint32_t count, std::string record) {
  dbf::Header h;
  h.structure = s;
  h.recordCount = count;
  h.recordLength = static_cast<uint32_t>(s.recordLength());
  // The 1 is the byte that closes the list of field descriptors; the records begin right after it.
  h.headerLength = static_cast<uint32_t>(dbf::kHeaderSize + dbf::kDescriptorSize * s.count() + 1);
  std::string bytes = dbf::encodeHeader(h);
  // A blank as the mark means "not deleted". It goes in before the padding because `recordLength`
  // counts it.
  record.insert(0, 1, ' ');
  record.resize(h.recordLength, ' ');
  for (uint32_t i = 0; i < count; ++i) {
    bytes += record;
  }
  return bytes + dbf::kEndOfFile;
}

// A whole table file that check must reject, with a piece of the message expected for it.
struct Unusable {
  const char* what;
  std::string dbf;
  const char* says;
};
void PrintTo(const Unusable& c, std::ostream* os) { *os << c.what; }

class CheckFinds : public Tool, public ::testing::WithParamInterface<Unusable> {};

// check passed a table of 100,001 records, one with NUMMER 0, and one whose
// first fields were not VOKTARIS and DEUTSCH (which the trainer refuses).
TEST_P(CheckFinds, WhatTheTrainerRefusesOrTheUnitKeyCannotOrder) {
  // The table stands alone, without indexes, so the test also shows that check does not build the
  // missing ones.
  writeFile(dir.file("VOKTARIS.DBF"), GetParam().dbf);
  ToolRun r = run("check");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), GetParam().dbf);
  EXPECT_EQ(names(), std::set<std::string>{"VOKTARIS.DBF"}) << "check wrote an index";
}

// Fills the two text fields of 40 characters; a caller adds UNIT in 4 columns and NUMMER in 5, as
// in "   1    1".
const std::string kWords = std::string(40, 'e') + std::string(40, 'd');

// All three records of the second table have NUMMER 0 and the test looks for record 2, so check
// must go on after its first finding. In the last table the widths are right and only the first
// two fields have changed places.
INSTANTIATE_TEST_SUITE_P(
    Tables, CheckFinds,
    ::testing::Values(
        Unusable{"100,001 records", tableBytes(vocabularyStructure(), 100001, kWords + "   1    1"),
                 "100.001 Datensätze, höchstens 99.999 sind möglich."},
        Unusable{"NUMMER 0", tableBytes(vocabularyStructure(), 3, kWords + "   1    0"),
                 "Satz 2: NUMMER 0 liegt nicht zwischen 1 und 99.999."},
        Unusable{"UNIT not a number", tableBytes(vocabularyStructure(), 1, kWords + "  x1    1"),
                 "Satz 1: UNIT \"  x1\" ist keine Zahl."},
        Unusable{"German first",
                 tableBytes(Structure::make({{"DEUTSCH", kText, 40, 0},
                                             {"VOKTARIS", kText, 40, 0},
                                             {"UNIT", kNumber, 4, 0},
                                             {"NUMMER", kNumber, 5, 0}})
                                .value(),
                            1, kWords + "   1    1"),
                 "Das 1. Feld ist nicht VOKTARIS (Text)."}));

// Repair mends indexes, not data: the three are built, but the zeros in NUMMER remain and keep the
// exit code at 1.
TEST_F(Tool, RepairRebuildsTheIndexesButABadValueStaysAFinding) {
  std::string dbf = tableBytes(vocabularyStructure(), 3, kWords + "   1    0");
  writeFile(dir.file("VOKTARIS.DBF"), dbf);
  ToolRun r = run("check --repair");
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.err.find("UNIT.NTX fehlt und wird neu aufgebaut."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Satz 3: NUMMER 0 liegt nicht zwischen 1 und 99.999."), std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(dir.file("VOKTARIS.DBF")), dbf) << "records are never changed";
  r = run("check");
  EXPECT_EQ(r.rc, 1);
  // Looks for the absence of "fehlt": the second check may complain about the values only, no
  // longer about missing indexes.
  EXPECT_EQ(r.err.find("fehlt"), std::string::npos) << "the indexes are there now: " << r.err;
}

TEST_F(Tool, ImportAndCheckSayTheirResultAsOnePlainLine) {
  writeFile(dir.file("a.csv"), "unit,english,german\n1,cat,Katze\n1,dog,Hund\n");
  ToolRun r = run("import a.csv");
  // Compared as a whole, so an additional line or a changed word on standard output fails the
  // test.
  EXPECT_EQ(r.out, "2 Vokabeln importiert, VOKTARIS.DBF enthält jetzt 2 Datensätze.\n");
  r = run("check");
  EXPECT_EQ(r.out, "VOKTARIS.DBF mit 2 Datensätzen und die drei Indexdateien sind in Ordnung.\n");
}

// Exit code 2 stands for a command line the tool cannot make sense of, 1 for a proper command
// whose work failed, as with the missing CSV file below.
TEST_F(Tool, WrongArgumentsExplainAndFail) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "voktaris-db import DATEI.csv"},
      {"frobnicate", "Unbekannter Befehl „frobnicate“"},
      {"import", "import braucht den Namen einer CSV-Datei."},
      {"export extra", "Zu viele Angaben für export."},
  };
  for (const auto& [args, says] : cases) {
    ToolRun r = run(args);
    EXPECT_EQ(r.rc, 2) << args;
    EXPECT_NE(r.err.find(says), std::string::npos) << args << ": " << r.err;
  }
  // Help that was asked for is a success and goes to standard output; the explanations of wrong
  // arguments above go to standard error.
  ToolRun h = run("--help");
  EXPECT_EQ(h.rc, 0);
  EXPECT_NE(h.out.find("voktaris-db export"), std::string::npos);
  EXPECT_EQ(run("import nosuch.csv").rc, 1);
  EXPECT_EQ(run("export").rc, 1) << "no vocabulary here";
}

}  // namespace
