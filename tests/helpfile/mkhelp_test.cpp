// The help file generator: the layout it writes reads back through the
// section operations, and sources it cannot deliver stop the build with a
// message that names the file and the line.
#include "mkhelp/mkhelp.h"

#include <gtest/gtest.h>

#include "help_test_util.h"
#include "helpfile/format.h"

namespace vok::testing {
namespace {

using mkhelp::Source;

// Hands in-memory sources to mkhelp::build and looks at the two things it returns, the finished
// file and the list of errors. The file from good sources goes to disk through use() and is read
// back with XTEXTBLOCK and H_TEXTAR, so a generator and a reader that disagree about the layout
// fail here. Bad sources have to yield an error text, and in the table of single sources an empty
// file as well. The fixture adds nothing to HelpFileTest but a suite name.
class Generator : public HelpFileTest {};

TEST_F(Generator, LaysOutADirectoryThatTheReaderFollows) {
  auto built = mkhelp::build({
      {"CONFIG", "CONFIG.txt", "@record fields=1 rewrite=5\n# Kommentar\nCW+/B\nN20\n"},
      {"LOGO", "LOGO.txt", "@text width=20\n█ Grüße  \n\nEnde\n"},
      {"MHAUPT", "MHAUPT.txt", "@record types=CC widths=20,30 expand\nC&3─ Titel;C\nCEins;CH\n"},
  });
  ASSERT_TRUE(built.ok()) << built.errors[0];
  std::string head = built.file.substr(0, 3 * 24 + 3);
  // The offset 75 is three entries of 24 bytes plus the three bytes "$" CR LF. The length 20 is
  // "CW+/B" CR LF (7), "N20" CR LF (5) and, from rewrite=5, a filler line of "C", five dots and CR
  // LF (8). The "#" line adds nothing.
  EXPECT_EQ(head.substr(0, 24), "000007500020CONFIG    \r\n");
  EXPECT_EQ(head.substr(72), "$\r\n");

  int h = use(built.file);
  Text text;
  ASSERT_GT(XTEXTBLOCK(ctx(), h, "LOGO", text), 0);
  EXPECT_EQ(text,
            "\xDB Gr\x81\xE1"
            "e\r\n\r\nEnde\r\n")
      << "CP437, trailing blanks dropped";

  Value config{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", config), 0);
  EXPECT_EQ(config, Value(List{"W+/B", 20, "....."}));

  // Two inner lists ask for two columns. The last argument turns on "&" expansion, so "&3─" comes
  // back as three C4 bytes.
  Value menu{List{List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "MHAUPT", menu, ";", false, true), 0);
  EXPECT_EQ(menu.list()[0], Value(List{"\xC4\xC4\xC4 Titel", "Eins"}));
}

struct BadSource {
  const char* what;
  Source source;
  const char* message;  // part of the first error
};

TEST_F(Generator, RefusesWhatTheProgramCouldNotShow) {
  const BadSource cases[] = {
      {"no header", {"LOGO", "LOGO.txt", "Hallo\n"}, "LOGO.txt:1: the first line must be"},
      {"unknown setting", {"LOGO", "LOGO.txt", "@text breite=3\nx\n"}, "bad header setting"},
      {"en dash",
       {"INFO", "INFO.txt", "@text\nEnglisch – Deutsch\n"},
       "INFO.txt:2: character U+2013 '–' is not in code page 437"},
      {"arrow that is a control byte",
       {"INFO", "INFO.txt", "@text\na → b\n"},
       "would be a control byte"},
      {"tab", {"INFO", "INFO.txt", "@text\na\tb\n"}, "INFO.txt:2: tab character"},
      {"bad UTF-8",
       {"INFO", "INFO.txt",
        "@text\nGr\xFC\xDF"
        "e\n"},
       "invalid UTF-8"},
      {"text line too long",
       {"HILFE", "HILFE.txt", "@text width=10\n12345678901\n"},
       "HILFE.txt:2: line too long: 11 characters, at most 10"},
      {"too many lines",
       {"INFO", "INFO.txt", "@text lines=2\na\nb\nc\n"},
       "INFO.txt:4: too many lines"},
      {"hint too long after expansion",
       {"M", "M.txt", "@record types=CC widths=10,10 expand\nCa;C&11x\n"},
       "M.txt:2: field 2: text too long: 11 characters"},
      {"wrong number of fields",
       {"M", "M.txt", "@record fields=2\nCa;Cb;Cc\n"},
       "M.txt:2: 3 fields, expected 2"},
      {"wrong type letter",
       {"D", "D.txt", "@record types=CCNN\nCA;CC;C40;N0\n"},
       "D.txt:2: field 3: type C, expected N"},
      {"unknown type letter", {"D", "D.txt", "@record\nX1\n"}, "unknown type letter 'X'"},
      {"number that is none", {"D", "D.txt", "@record\nNvierzig\n"}, "is not a number"},
      {"date that is none", {"D", "D.txt", "@record\nD31.02.1990\n"}, "is not a date"},
      {"empty record line",
       {"M", "M.txt", "@record\nCa\n\nCb\n"},
       "M.txt:3: empty line: in a record section it would end the record data"},
      {"no record lines", {"M", "M.txt", "@record\n# nur Kommentar\n"}, "no record lines"},
      {"empty text section", {"T", "T.txt", "@text\n"}, "the section has no lines"},
      {"name too long",
       {"HAUPTMENUE1", "HAUPTMENUE1.txt", "@text\nx\n"},
       "section name \"HAUPTMENUE1\" must be 1 to 10"},
      {"name with a dollar", {"A$B", "A$B.txt", "@text\nx\n"}, "must be 1 to 10"},
  };
  for (const auto& c : cases) {
    auto built = mkhelp::build({c.source});
    ASSERT_FALSE(built.ok()) << c.what;
    EXPECT_TRUE(built.file.empty()) << c.what;
    EXPECT_NE(built.errors[0].find(c.message), std::string::npos)
        << c.what << ": " << built.errors[0];
  }
}

TEST_F(Generator, RefusesTwoSourcesForOneSectionAndMoreThanTheDirectoryHolds) {
  auto twice = mkhelp::build({{"A", "a1", "@text\nx\n"}, {"A", "a2", "@text\ny\n"}});
  ASSERT_FALSE(twice.ok());
  EXPECT_NE(twice.errors[0].find("given twice"), std::string::npos);

  std::vector<Source> many;
  // Runs up to and including kMaxEntries, which makes one source too many; the pop_back below
  // leaves exactly the limit. The numbered names differ, so the check for duplicates cannot be
  // what fails.
  for (std::size_t i = 0; i <= helpfile::kMaxEntries; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'S');
    many.push_back({name, "s", "@text\nx\n"});
  }
  auto full = mkhelp::build(many);
  ASSERT_FALSE(full.ok());
  EXPECT_NE(full.errors[0].find("too many sections"), std::string::npos);
  many.pop_back();
  auto fits = mkhelp::build(many);
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits.file.find('$'), helpfile::kMaxEntries * helpfile::kEntrySize);
  EXPECT_LT(fits.file.find('$'), helpfile::kDirectoryLimit);
}

TEST_F(Generator, ReportsEveryProblemNotJustTheFirst) {
  // Each line behind the header has one fault: "vier" and "fünf" have four characters against a
  // width of 3, and "€" is not in code page 437. Three errors mean that the build went on after
  // the first.
  auto built = mkhelp::build({{"T", "T.txt", "@text width=3\nvier\nfünf\n€\n"}});
  EXPECT_EQ(built.errors.size(), 3u);
}

}  // namespace
}  // namespace vok::testing
