// Finding and reading sections (XTEXTBLOCK, H_TEXTKO) and opening the help
// file beside the program (H_OPENP), also in damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "help_test_util.h"

namespace vok::testing {
namespace {

using SectionRead = HelpFileTest;

// Builds help files, whole or damaged, and checks which section a name leads to, what is returned
// for it and which result codes stand for the failures. XTEXTBLOCK looks a name up in the
// directory and reads the bytes, H_TEXTKO picks the first of several names that exists, and
// H_OPENP supplies the handle both need. Tests of failures fill the output text beforehand, so
// that they can tell an untouched text from one that was cleared.
TEST_F(SectionRead, ReturnsTheSectionBytesItsLengthAndOffset) {
  int h = use({{"LOGO", "eins\r\nzwei\r\n"}, {"CONFIG", "CW+/B\r\nC..\r\n"}});
  Text text;
  long offset = 0;
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "CONFIG", text, offset), 12);
  EXPECT_EQ(text, "CW+/B\r\nC..\r\n");
  // Two entries of 24 bytes, three bytes for "$" CR LF and the 12 bytes of LOGO put CONFIG at
  // offset 63, counted from 0.
  EXPECT_EQ(offset, 2 * 24 + 3 + 12);
}

struct NameCase {
  const char* stored;
  const char* requested;
  bool found;
};

// Blanks are ignored within the ten characters of the name field, so "CONFIG    " is found. The
// length is checked first of all: "INFORMATIO " has eleven characters and fails although the
// eleventh is a blank.
TEST_F(SectionRead, NamesMatchCaseSensitivelyUpToTenCharacters) {
  const NameCase cases[] = {
      {"CONFIG", "CONFIG", true},
      {"CONFIG", "config", false},
      {"CONFIG", "CONFIG    ", true},  // trailing blanks do not count
      {"CONFIG", "CONF", false},
      {"INFORMATIO", "INFORMATIO", true},    // exactly 10 characters
      {"INFORMATIO", "INFORMATION", false},  // 11 never match
      {"INFORMATIO", "INFORMATIO ", false},
      {"A", "", false},
  };
  for (const auto& c : cases) {
    int h = use({{c.stored, "x\r\n"}});
    Text text;
    int r = XTEXTBLOCK(ctx(), h, c.requested, text);
    EXPECT_EQ(r, c.found ? 3 : kHelpNoSection) << c.stored << " / '" << c.requested << "'";
  }
}

TEST_F(SectionRead, TheFirstOfTwoEntriesWithTheSameNameWins) {
  int h = use({{"LOGO", "erste\r\n"}, {"LOGO", "zweite\r\n"}});
  Text text;
  XTEXTBLOCK(ctx(), h, "LOGO", text);
  EXPECT_EQ(text, "erste\r\n");
}

// The first "$" ends the directory wherever it stands, and an entry counts if its name field
// begins before it. Here the "$" is at byte 27, behind the start of LOGO's name at 12 but before
// INFO's at 36.
TEST_F(SectionRead, AnEntryWhoseNameBeginsBehindTheDollarIsInvisible) {
  std::string file = helpFile({{"LOGO", "x\r\n"}, {"INFO", "y\r\n"}});
  // Put the "$" into the second entry's offset field: its name field
  // (bytes 36-45) is complete but begins behind the "$".
  file[24 + 3] = '$';
  int h = use(file);
  Text text;
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "LOGO", text), 3);
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "INFO", text), kHelpNoSection);
}

TEST_F(SectionRead, AnEntryWhoseNameFieldHoldsTheDollarStillCounts) {
  std::string file = helpFile({{"LOGO", "x\r\n"}});
  // "$" as the name's fifth character: the field begins before it.
  file.replace(12, 10, "LOGO$     ");
  file[24] = '#';  // the old "$"
  int h = use(file);
  Text text;
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "LOGO$", text), 3);
  EXPECT_EQ(text, "x\r\n");
}

struct DamageCase {
  const char* what;
  std::string file;
  const char* name;
  int result;
  const char* text;  // expected text when the result is positive
};

TEST_F(SectionRead, DamagedFilesGiveResultsNotCrashes) {
  const std::string good = helpFile({{"CONFIG", "CW+/B\r\n"}});
  // Overwrites bytes in place, so the rest of the file keeps its position. The offset field is
  // bytes 0 to 6 of the entry, the length field bytes 7 to 11.
  auto with = [&](std::size_t at, std::string_view bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  // The intact file has 34 bytes and its section starts at 27. A length of 10 reaches to 37, so
  // the last three bytes come back as blanks, and the result is the length from the directory, not
  // the number of bytes read. A section of which nothing can be read is an error instead. An
  // offset of 0 counts as no entry, a negative one as a read error.
  const DamageCase cases[] = {
      {"empty file", "", "CONFIG", kHelpReadError, nullptr},
      {"no dollar at all", good.substr(0, 24) + "CW+/B\r\n", "CONFIG", kHelpNoSection, nullptr},
      {"dollar behind the first 4096 bytes",
       std::string(good.substr(0, 24)) + std::string(4100, 'x') + "$", "CONFIG", kHelpNoSection,
       nullptr},
      {"offset reads as 0", with(0, "0000000"), "CONFIG", kHelpNoSection, nullptr},
      {"offset of blanks", with(0, "       "), "CONFIG", kHelpNoSection, nullptr},
      {"length 0", with(7, "00000"), "CONFIG", kHelpReadError, nullptr},
      {"negative length", with(7, "-0005"), "CONFIG", kHelpReadError, nullptr},
      {"negative offset", with(0, "-000027"), "CONFIG", kHelpReadError, nullptr},
      {"offset past the end", with(0, "9999999"), "CONFIG", kHelpReadError, nullptr},
      {"length past the end: the rest stays blank", with(7, "00010"), "CONFIG", 10, "CW+/B\r\n   "},
      {"truncated inside the section", good.substr(0, good.size() - 3), "CONFIG", 7, "CW+/   "},
      {"garbage behind the digits", with(7, "7xy99"), "CONFIG", 7, "CW+/B\r\n"},
      {"offset with leading blanks", with(0, "     27"), "CONFIG", 7, "CW+/B\r\n"},
      {"truncated inside the name field: found, nothing behind it", good.substr(0, 16) + "$",
       "CONF$", kHelpReadError, nullptr},
  };
  for (const auto& c : cases) {
    int h = use(c.file);
    Text text = Text::ofBytes("untouched");
    int r = XTEXTBLOCK(ctx(), h, c.name, text);
    EXPECT_EQ(r, c.result) << c.what;
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.what;
    } else {
      EXPECT_EQ(text, "untouched") << c.what;
    }
  }
}

TEST_F(SectionRead, AnUnknownHandleOrAFailingReadIsAReadError) {
  Text text;
  EXPECT_EQ(XTEXTBLOCK(ctx(), 4711, "CONFIG", text), kHelpReadError);

  writeFile(path(), helpFile({{"CONFIG", "N1\r\n"}}));
  BrokenFiles broken;
  // The flag is copied into the file on opening, so it has to be set first. Opening still
  // succeeds; the failure appears with the first section call.
  broken.failReads = true;
  Context& p = ctx();
  Context c = withFiles(p, broken);
  int h = H_OPENP(c, "VOKTARIS.HLP", 2);
  ASSERT_GE(h, 0);
  EXPECT_EQ(XTEXTBLOCK(c, h, "CONFIG", text), kHelpReadError);
  Text found = Text::ofBytes("alt");
  EXPECT_EQ(H_TEXTKO(c, h, Value(List{"CONFIG"}), found), kHelpReadError);
  EXPECT_EQ(found, "alt");
}

TEST_F(SectionRead, TheDirectoryIsReadAgainOnEveryCall) {
  int h = use({{"LOGO", "alt\r\n"}});
  Text text;
  ASSERT_EQ(XTEXTBLOCK(ctx(), h, "LOGO", text), 5);
  // Another writer renames the section behind our back.
  std::string file = onDisk();
  file.replace(12, 4, "OGOL");
  // Truncates and rewrites the same file, so the open handle sees the new bytes. Putting a new
  // file in its place would leave the handle on the old one.
  writeFile(path(), file);
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "LOGO", text), kHelpNoSection);
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "OGOL", text), 5);
}

TEST_F(SectionRead, CandidatesYieldTheFirstExistingNameAsStored) {
  int h = use({{"HAUPTMENUE", "a\r\n"}, {"TRAINING", "b\r\n"}});
  Text found = Text::ofBytes("alt");
  // The order of the candidates decides, not that of the directory: HAUPTMENUE comes first in the
  // file, yet TRAINING is found. Elements that are no text are passed over.
  EXPECT_EQ(H_TEXTKO(ctx(), h, Value(List{"H_MENUE", 7, Value(), "TRAINING", "HAUPTMENUE"}), found),
            0);
  EXPECT_EQ(found, "TRAINING  ");

  // No match is not an error: the result is 0 and the text is emptied, so a caller has to look at
  // the text. "training" fails on its case.
  EXPECT_EQ(H_TEXTKO(ctx(), h, Value(List{"SUCHEN", "training"}), found), 0);
  EXPECT_EQ(found, "");

  found = Text::ofBytes("alt");
  EXPECT_EQ(H_TEXTKO(ctx(), h, Value("TRAINING"), found), kHelpNoCandidates);
  EXPECT_EQ(found, "alt");
}

// XTEXTBLOCK reports a read error for a section of length 0, while H_TEXTKO goes by the directory
// entry alone.
TEST_F(SectionRead, CandidatesDoNotCareWhetherTheSectionCanBeRead) {
  // The chapter exists by name; reading it is the browser's business.
  int h = use(helpFile({{"LEER", ""}}));
  Text found;
  EXPECT_EQ(H_TEXTKO(ctx(), h, Value(List{"LEER"}), found), 0);
  EXPECT_EQ(found, "LEER      ");
}

// H_OPENP ------------------------------------------------------------------

TEST_F(SectionRead, OpeningFindsTheFileBesideTheProgramWhateverTheCurrentDirectory) {
  writeFile(path(), helpFile({{"LOGO", "x\r\n"}}));
  std::string elsewhere = makeTempDir();
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere);
  // A decoy of the same name in the current directory. Its section has another name, so finding
  // LOGO below proves which file was opened.
  writeFile(elsewhere + "/VOKTARIS.HLP", helpFile({{"FALSCH", "x\r\n"}}));
  int h = H_OPENP(ctx(), "VOKTARIS.HLP", 2);
  // Goes back before the first ASSERT, because a failing ASSERT leaves the test at once and later
  // tests would run in a directory that is gone.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(elsewhere);
  ASSERT_GE(h, 0);
  Text text;
  EXPECT_EQ(XTEXTBLOCK(ctx(), h, "LOGO", text), 3);
}

// The first twelve characters of the name are "VOKTARIS.HLP", which matches the lower-case file on
// disk.
TEST_F(SectionRead, OpeningCutsTheNameToTwelveCharactersAndIgnoresItsCase) {
  writeFile(dir_ + "/voktaris.hlp", helpFile({{"LOGO", "x\r\n"}}));
  EXPECT_GE(H_OPENP(ctx(), "VOKTARIS.HLP.BAK", 0), 0);
}

TEST_F(SectionRead, OpeningAMissingFileOrOneThatLeavesTheDirectoryIsNotPresent) {
  EXPECT_EQ(H_OPENP(ctx(), "VOKTARIS.HLP", 2), kHelpNotPresent);
  std::filesystem::create_directory(dir_ + "/VOKTARIS.HLP");
  EXPECT_EQ(H_OPENP(ctx(), "VOKTARIS.HLP", 2), kHelpNotPresent) << "a directory is no file";
  writeFile(dir_ + "/../geheim.txt", "x");
  EXPECT_EQ(H_OPENP(ctx(), "../geheim.txt", 0), kHelpNotPresent);
  EXPECT_EQ(H_OPENP(ctx(), "", 0), kHelpNotPresent);
  // This file lies outside dir_, so TearDown would not remove it.
  std::filesystem::remove(dir_ + "/../geheim.txt");
}

TEST_F(SectionRead, OpeningThatTheSystemRefusesFails) {
  writeFile(path(), helpFile({{"LOGO", "x\r\n"}}));
  // The file exists, so a refused open must be told apart from a missing file by its own code.
  BrokenFiles broken;
  broken.failOpen = true;
  Context& p = ctx();
  Context c = withFiles(p, broken);
  EXPECT_EQ(H_OPENP(c, "VOKTARIS.HLP", 2), kHelpOpenFailed);
}

TEST_F(SectionRead, OnlyModeTwoOpensForWriting) {
  writeFile(path(), helpFile({{"CONFIG", "N1\r\nC......\r\n"}}));
  Value config{List{}};
  for (std::optional<int> mode : {std::optional<int>(0), std::optional<int>(1),
                                  std::optional<int>(), std::optional<int>(2)}) {
    int h = H_OPENP(ctx(), "VOKTARIS.HLP", mode);
    ASSERT_GE(h, 0);
    ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", config), 0);
    config.list()[0] = Value(2);
    int r = H_ARTEXT(ctx(), h, "CONFIG", config);
    // An empty optional does not equal 2, so a call without a mode is expected to refuse the write
    // just as 0 and 1 are. Mode 2 comes last because it changes the file.
    EXPECT_EQ(r == 0, mode == 2) << (mode ? *mode : -1);
  }
  // The section starts behind one entry and "$" CR LF, at 24 + 3. "N2" is as long as "N1", so the
  // filler keeps its six dots.
  EXPECT_EQ(onDisk().substr(27), "N2\r\nC......\r\n");
}

}  // namespace
}  // namespace vok::testing
