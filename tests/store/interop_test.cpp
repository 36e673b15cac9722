// Tables we write open in other tools, and we read what they write: Debian's
// python3-dbfread and python3-dbf, run through /usr/bin/python3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "store/table.h"
#include "store_testing.h"

using namespace vok;
using namespace vok::store;
using namespace vok::store::testing;
using namespace vok::literals;

namespace {

// Python exits with a status other than 0 when an import fails, and so does the shell when there
// is no interpreter, so both come back as false and the test skips instead of failing. The names
// go inside single quotes for the shell and must hold none themselves.
bool pythonHas(const char* modules) {
  std::string cmd = std::string("/usr/bin/python3 -c 'import ") + modules + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script; returns its standard output, or nullopt on failure.
std::optional<std::string> runPython(const TempDir& dir, const std::string& script) {
  // The script goes through a file because it holds quotes of both kinds and line breaks, which a
  // command line would have to escape. A second call in the same test overwrites the first one's
  // script and error text.
  std::string file = dir.file("script.py");
  writeFile(file, script);
  // Errors get a file of their own: the pipe then carries only what the script prints, and a
  // failure can still show Python's traceback.
  std::string cmd = "/usr/bin/python3 " + file + " 2>" + dir.file("stderr.txt");
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) {
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  // fread() gives 0 at the end of the output, which ends the loop. The last block is usually
  // short, hence the append of n bytes and not of the whole buffer.
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
    out.append(buf, n);
  }
  // pclose() waits for the script to end, so a table it wrote is complete when the caller opens
  // it. An uncaught Python exception makes the status nonzero, so a broken script is not mistaken
  // for one that printed nothing.
  int rc = ::pclose(p);
  if (rc != 0) {
    ADD_FAILURE() << "python failed: " << readFile(dir.file("stderr.txt"));
    return std::nullopt;
  }
  return out;
}

// The tables lie on the real disk because a second process has to open them. Members are
// initialised in the order they are declared, so dir must stay above path, which is made from it.
class Interop : public ::testing::Test {
 protected:
  std::unique_ptr<Files> files = makePosixFiles();
  TempDir dir;
  std::string path = dir.file("VOKTARIS.DBF");

  // Three records, the second one deleted.
  void writeOurs() {
    // The widths bound the rows below: 1000.0 in PREIS is written with two decimals as 1000.00,
    // which takes exactly its 7 places.
    auto s = Structure::make({{"VOKTARIS", kText, 40, 0},
                              {"DEUTSCH", kText, 40, 0},
                              {"UNIT", kNumber, 4, 0},
                              {"NUMMER", kNumber, 5, 0},
                              {"PREIS", kNumber, 7, 2},
                              {"DATUM", kDate, 8, 0},
                              {"NEU", kLogical, 1, 0}});
    ASSERT_TRUE(Table::create(*files, path, s.value()));
    auto t = Table::open(*files, path);
    ASSERT_TRUE(t.isOk());
    Table& x = *t.value();
    const struct {
      const char* en;
      const char* de;
      int unit;
      double price;
      bool neu;
    } rows[] = {{"street", "Straße", 1, 2.5, true},
                {"cheese", "Käse", 2, -1.25, false},
                {"beautiful", "schön", 12, 1000.0, true}};
    // Counts the records and supplies two fields: the put of NUMMER raises it first, and DATUM
    // then uses the new value as its day. Record 3 thus gets number 3 and 2020-01-03.
    int n = 0;
    for (const auto& r : rows) {
      ASSERT_TRUE(x.appendBlank());
      ASSERT_TRUE(x.put("VOKTARIS", Value(r.en)));
      ASSERT_TRUE(x.put("DEUTSCH", Value(cp437::fromUtf8(r.de))));
      ASSERT_TRUE(x.put("UNIT", Value(r.unit)));
      ASSERT_TRUE(x.put("NUMMER", Value(++n)));
      ASSERT_TRUE(x.put("PREIS", Value(r.price)));
      ASSERT_TRUE(x.put("DATUM", Value(Date{2020, 1, n})));
      ASSERT_TRUE(x.put("NEU", Value(r.neu)));
    }
    x.goTo(2);
    ASSERT_TRUE(x.setDeleted(true));
    // Python reads the file next, so the changes have to be committed here; the destructor would
    // drop them.
    ASSERT_TRUE(x.close());
  }
};

TEST_F(Interop, DbfreadReadsOurTableWithUmlautsNumbersDatesAndDeletedMarks) {
  if (!pythonHas("dbfread")) {
    GTEST_SKIP() << "/usr/bin/python3 lacks dbfread";
  }
  writeOurs();
  // Iterating the table gives the live records and t.deleted the marked ones. With strict decoding
  // a byte that does not fit the encoding raises an error, which runPython() reports, instead of
  // being replaced silently.
  auto out = runPython(dir, R"(
import dbfread
t = dbfread.DBF(')" + path + R"(', encoding='cp437', char_decode_errors='strict')
print(t.dbversion if hasattr(t, 'dbversion') else '', t.header.language_driver)
for r in t:
    print('|'.join(str(r[f]) for f in ['VOKTARIS','DEUTSCH','UNIT','NUMMER','PREIS','DATUM','NEU']))
for r in t.deleted:
    print('deleted', r['VOKTARIS'])
)");
  ASSERT_TRUE(out);
  // print() puts a blank between its two arguments, so the first line ends in " 1" whatever
  // version text stands before it.
  EXPECT_NE(out->find(" 1\n"), std::string::npos) << "language driver 1 = code page 437: " << *out;
  EXPECT_NE(out->find("street|Straße|1|1|2.5|2020-01-01|True\n"), std::string::npos) << *out;
  EXPECT_NE(out->find("beautiful|schön|12|3|1000.0|2020-01-03|True\n"), std::string::npos) << *out;
  EXPECT_EQ(out->find("cheese|"), std::string::npos) << "deleted records are not live";
  EXPECT_NE(out->find("deleted cheese\n"), std::string::npos) << *out;
}

TEST_F(Interop, PythonDbfReadsOurTable) {
  if (!pythonHas("dbf")) {
    GTEST_SKIP() << "/usr/bin/python3 lacks dbf";
  }
  writeOurs();
  // This module hands out deleted records together with the live ones, so each line starts with
  // the mark. strip(), int() and float() bring the values into one form, whatever blanks or number
  // types the module returns.
  auto out = runPython(dir, R"(
import dbf
t = dbf.Table(')" + path + R"(', codepage='cp437')
t.open(dbf.READ_ONLY)
print(t.codepage.name if hasattr(t.codepage, 'name') else t.codepage)
for r in t:
    print(dbf.is_deleted(r), r.voktaris.strip(), r.deutsch.strip(), int(r.unit), float(r.preis), r.datum, r.neu)
t.close()
)");
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("False street Straße 1 2.5 2020-01-01 True\n"), std::string::npos) << *out;
  EXPECT_NE(out->find("True cheese Käse 2 -1.25 2020-01-02 False\n"), std::string::npos) << *out;
  EXPECT_NE(out->find("False beautiful schön 12 1000.0 2020-01-03 True\n"), std::string::npos)
      << *out;
}

// The other direction: Python makes the table, we read, index and extend it, and a second Python
// library reads the result. The rows sit at the edges of their fields: 9999 and 99999 fill UNIT
// and NUMMER, one date is a leap day, and one date and one logical are left empty.
TEST_F(Interop, WeReadWhatPythonDbfWrites) {
  if (!pythonHas("dbf")) {
    GTEST_SKIP() << "/usr/bin/python3 lacks dbf";
  }
  auto out = runPython(
      dir,
      R"(
import dbf
t = dbf.Table(')" +
          path +
          R"(', 'VOKTARIS C(40); DEUTSCH C(40); UNIT N(4,0); NUMMER N(5,0); PREIS N(7,2); DATUM D; NEU L',
              dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('house', 'Haus', 1, 1, 3.75, dbf.Date(1999, 12, 31), True))
t.append(('over', 'über', 0, 2, -2.0, None, False))
t.append(('to eat', 'essen', 9999, 99999, 0, dbf.Date(2000, 2, 29), None))
dbf.delete(t[1])
t.close()
print('ok')
)");
  ASSERT_TRUE(out);
  auto t = Table::open(*files, path);
  ASSERT_TRUE(t.isOk()) << t.status().message();
  Table& x = *t.value();
  ASSERT_EQ(x.recordCount(), 3u);
  // Fields are counted from 1: PREIS is the fifth of the seven.
  EXPECT_EQ(x.structure().field(5), (FieldDesc{"PREIS", kNumber, 7, 2}));
  x.goTo(1);
  // Only the first letters are compared, so the blanks that fill up the 40 places do not matter.
  EXPECT_EQ(x.get("DEUTSCH").text().substr(0, 4), "Haus");
  EXPECT_EQ(x.get("PREIS"), Value(3.75));
  EXPECT_EQ(x.get("DATUM"), Value(Date{1999, 12, 31}));
  EXPECT_EQ(x.get("NEU"), Value(true));
  EXPECT_FALSE(x.deleted());
  x.goTo(2);
  // In code page 437 the word has 4 bytes, not the 5 of UTF-8, so substr(0, 4) takes all of it.
  EXPECT_EQ(x.get("DEUTSCH").text().substr(0, 4), "über"_cp);
  EXPECT_EQ(x.get("PREIS"), Value(-2.0));
  EXPECT_TRUE(x.get("DATUM").date().empty());
  // Python counts from 0: its t[1] is our record 2.
  EXPECT_TRUE(x.deleted());
  x.goTo(3);
  EXPECT_EQ(x.get("UNIT"), Value(9999));
  EXPECT_EQ(x.get("NUMMER"), Value(99999));
  EXPECT_EQ(x.get("DATUM"), Value(Date{2000, 2, 29}));
  // And it takes our changes and indexes like one of ours.
  ASSERT_TRUE(x.createIndex(dir.file("UNIT.NTX"), kUnitKey));
  x.goTop();
  // The units are 1, 0 and 9999, so the lowest key belongs to record 2. That one is marked as
  // deleted: a mark does not take a record out of the index.
  EXPECT_EQ(x.get("UNIT"), Value(0));
  ASSERT_TRUE(x.appendBlank());
  ASSERT_TRUE(x.put("VOKTARIS", Value("new")));
  // The flush has to come before the reset below, since the destructor writes nothing; without it
  // Python would not find the new record.
  ASSERT_TRUE(x.flush());
  t.value().reset();
  auto back = runPython(dir, R"(
import dbfread
print([r['VOKTARIS'] for r in dbfread.DBF(')" +
                                 path + R"(', encoding='cp437')])
)");
  ASSERT_TRUE(back);
  // "over" is missing because its record is marked, and the new record stands last, in the order
  // of the file.
  EXPECT_EQ(*back, "['house', 'to eat', 'new']\n");
}

// A table another program wrote in code page 1252 or 850 (header byte 29)
// once read as code page 437 ("Mädchen" exported as "MΣdchen") and took
// code page 437 bytes into it. It reads and writes in its own code page, and
// refuses what that page cannot hold.
struct ForeignCodePage {
  // Becomes the end of the test's name, where gtest takes only letters, digits and underscores;
  // "Windows-1252" would not do.
  const char* name;
  const char* python;   // python-dbf's name of it
  uint8_t language;     // the byte it writes
  const char* lacking;  // a character of code page 437 the page lacks (UTF-8)
};
// gtest finds this by the type of its argument; without it a listing would show the bytes of the
// struct.
void PrintTo(const ForeignCodePage& c, std::ostream* os) { *os << c.name; }

class CodePages : public Interop, public ::testing::WithParamInterface<ForeignCodePage> {};

// Three steps in each page: Python writes two records, we read, change and import, and Python
// reads all of it back in the same page.
TEST_P(CodePages, ATableIsReadAndWrittenInTheCodePageItNames) {
  if (!pythonHas("dbf") || !pythonHas("dbfread")) {
    GTEST_SKIP() << "/usr/bin/python3 lacks dbf or dbfread";
  }
  const std::string cp = GetParam().python;
  ASSERT_TRUE(runPython(dir, R"(
import dbf
t = dbf.Table(')" + path + R"(', 'VOKTARIS C(40); DEUTSCH C(40); UNIT N(4,0); NUMMER N(5,0)',
              dbf_type='db3', codepage=')" +
                                 cp + R"(')
t.open(dbf.READ_WRITE)
t.append(('girl', 'Mädchen', 1, 1))
t.append(('street', 'Straße', 1, 2))
t.close()
)"));
  // If Python had written another byte, the rest would pass or fail without saying anything about
  // this page, so the test stops here. The cast matters where char is signed, for bytes from 0x80
  // up.
  ASSERT_EQ(static_cast<uint8_t>(readFile(path)[29]), GetParam().language);
  {
    auto t = Table::open(*files, path);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    Table& x = *t.value();
    x.goTo(1);
    // Text is handed out in code page 437 whatever the file holds: the ä is 0xE4 on disk in 1252,
    // but 0x84 here.
    EXPECT_EQ(x.get("DEUTSCH").text().substr(0, 7), "Mädchen"_cp);
    x.goTo(2);
    EXPECT_EQ(x.get("DEUTSCH").text().substr(0, 6), "Straße"_cp);
    // Written back in the file's code page.
    ASSERT_TRUE(x.put("DEUTSCH", Value(std::string("Straßenbär"_cp))));
    ASSERT_TRUE(
        x.importRecords({{Value("to grin"), Value(std::string("grölen"_cp)), Value(2), Value(3)}}));
    // What the page cannot hold is refused, and says so.
    Status refused = x.put("VOKTARIS", Value(cp437::fromUtf8(GetParam().lacking)));
    // Code page 437 has both the bar and the alpha, so the value itself is good and only the
    // table's page stands against it. Stored unchanged, the alpha's byte 0xE0 would read as Ó in
    // code page 850.
    EXPECT_EQ(refused.code(), Code::kBadValue);
    EXPECT_NE(refused.message().bytes().find("Codepage"), std::string::npos)
        << refused.message().utf8();
    Status notImported = x.importRecords(
        {{Value(cp437::fromUtf8(GetParam().lacking)), Value("x"), Value(2), Value(4)}});
    EXPECT_FALSE(notImported);
    // Two records from Python and the imported one; the refused row has added nothing, not even a
    // blank record.
    EXPECT_EQ(x.recordCount(), 3u);
    ASSERT_TRUE(x.close());
  }
  EXPECT_EQ(static_cast<uint8_t>(readFile(path)[29]), GetParam().language) << "kept";
  auto back = runPython(dir, R"(
import dbfread
print('|'.join(r['DEUTSCH'] for r in dbfread.DBF(')" +
                                 path + R"(', encoding=')" + cp + R"(')))
)");
  ASSERT_TRUE(back);
  // Record 2 shows the put and record 3 the import, so both ways of writing convert.
  EXPECT_EQ(*back, "Mädchen|Straßenbär|grölen\n");
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePages,
                         ::testing::Values(ForeignCodePage{"Windows1252", "cp1252", 0x03, "│"},
                                           ForeignCodePage{"Dos850", "cp850", 0x02, "α"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A large import into a table of code page 1252 is written in blocks in
// that page and read back from the file for its indexes in ours: the bytes
// on disk are the page's, the first record's mark replaces the end mark,
// and the indexes match the table without a rebuild.
TEST(CodePageImport, ALargeImportIsWrittenInTheTablesPageAndIndexedInOurs) {
  MemoryFiles files;
  ASSERT_TRUE(Table::create(files, "V.DBF", vocabularyStructure()));
  // Changed while no table is open and before there is any text, so that no record written in the
  // old page is left to be misread.
  files.bytes("V.DBF")[29] = 0x03;  // Windows 1252
  const std::vector<IndexSpec> indexes = {{"DEUTSCH.NTX", kGermanKey}, {"UNIT.NTX", kUnitKey}};
  constexpr int kRows = 20000;
  {
    auto t = Table::open(files, "V.DBF");
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(t.value()->openIndexes(indexes));
    std::vector<std::vector<Value>> rows;
    rows.reserve(kRows);
    for (int k = 1; k <= kRows; ++k) {
      // The words run against the record numbers: record 1 gets "Bär 19999" and record 20000 "Bär
      // 0". An index that merely kept the order of the records would be noticed.
      rows.push_back({Value("w"), Value(std::string("Bär "_cp) + std::to_string(kRows - k)),
                      Value(k % 7), Value(static_cast<double>(k))});
    }
    ASSERT_TRUE(t.value()->importRecords(rows));
    ASSERT_TRUE(t.value()->close());
  }
  const std::string& dbf = files.bytes("V.DBF");
  // The records start behind a header of 32 bytes, four field descriptions of 32 and one closing
  // byte, at 161. In each record of 90 bytes DEUTSCH comes after the mark and the 40 bytes of
  // VOKTARIS, at 41.
  constexpr std::size_t kStart = 32 + 4 * 32 + 1, kLength = 90, kGerman = 1 + 40;
  // 161 + 20000 * 90 + 1 = 1800162, the last byte being the end mark: no gap and no double record
  // where blocks meet.
  ASSERT_EQ(dbf.size(), kStart + kRows * kLength + 1);
  EXPECT_EQ(dbf[kStart], ' ') << "the first record's mark, not the old end mark";
  for (std::size_t r : {std::size_t{0}, std::size_t{kRows / 2}, std::size_t{kRows - 1}}) {
    // The + 1 steps over the B to the ä, for the first record at 161 + 41 + 1 = 203. It must be
    // 0xE4 as in 1252; 0x84 would be code page 437 written unconverted.
    EXPECT_EQ(static_cast<uint8_t>(dbf[kStart + r * kLength + kGerman + 1]), 0xE4) << r;
  }
  EXPECT_EQ(dbf.back(), '\x1a');
  auto t = Table::open(files, "V.DBF");
  ASSERT_TRUE(t.isOk());
  ASSERT_TRUE(t.value()->openIndexes(indexes));
  EXPECT_EQ(t.value()->stats().indexBuilds, 0u) << "the indexes match their table";
  std::vector<std::string> report;
  EXPECT_TRUE(t.value()->check([&](TextView l) { report.emplace_back(l); }))
      << (report.empty() ? "" : report.front());
  t.value()->goTop();
  // The German index is first in the list and so gives the order. "Bär 0" is the lowest key and
  // was the last row, hence number 20000.
  EXPECT_EQ(t.value()->get("NUMMER").number(), kRows) << "DEUTSCH orders \"Bär 0\" first";
}

// Bytes a table's code page has but code page 437 lacks (the euro sign of
// 1252) stand for themselves: read, changed elsewhere in the record and
// written back, they are the same bytes.
TEST_F(Interop, CharactersCodePage437LacksSurviveAChangeOfTheirRecord) {
  auto s = Structure::make({{"VOKTARIS", kText, 10, 0}, {"DEUTSCH", kText, 10, 0}});
  TableOptions ansi;
  ansi.language = 0x03;
  // One blank record written directly: a mark and two fields of 10 make the 21 bytes.
  ASSERT_TRUE(Table::write(*files, path, s.value(), ansi, std::vector<char>(21, ' '), 1));
  std::string b = readFile(path);
  const std::size_t rec = 32 + 2 * 32 + 1;
  // Four bytes replace four, so the size and everything behind stay in place. rec is the mark, so
  // the text starts one further on.
  b.replace(rec + 1, 4, "5 \x80 ");  // "5 €"
  writeFile(path, b);
  {
    auto t = Table::open(*files, path);
    ASSERT_TRUE(t.isOk());
    t.value()->goTo(1);
    // Changes the other field on purpose: the record is written again, and VOKTARIS must come
    // through that without having been put.
    ASSERT_TRUE(t.value()->put("DEUTSCH", Value("fuenf")));
    ASSERT_TRUE(t.value()->close());
  }
  std::string after = readFile(path);
  EXPECT_EQ(after.substr(rec + 1, 4), "5 \x80 ");
  EXPECT_EQ(after.substr(rec + 11, 5), "fuenf");
}

// A header that names no code page (0) is code page 437.
TEST_F(Interop, NoCodePageIsCodePage437) {
  writeOurs();
  std::string b = readFile(path);
  // Our own tables name their page with a 1 here, so the zero has to be set by hand.
  b[29] = 0;
  writeFile(path, b);
  auto t = Table::open(*files, path);
  ASSERT_TRUE(t.isOk());
  t.value()->goTo(1);
  EXPECT_EQ(t.value()->get("DEUTSCH").text().substr(0, 6), "Straße"_cp);
}

}  // namespace
