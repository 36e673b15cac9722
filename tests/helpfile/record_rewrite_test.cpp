// Rewriting a record section in place (H_ARTEXT): exactly the section's
// bytes change, the filler line absorbs the difference, and content that
// does not fit leaves the file as it was.
#include <gtest/gtest.h>

#include "help_test_util.h"
#include "helpfile/record.h"

namespace vok::testing {
namespace {

// Puts a CONFIG section on disk, rewrites it with H_ARTEXT and compares the whole file, directory
// included, with what it should be. The section must keep its length, so the last list element is
// not written as given: its line is refilled with as many dots as the other lines leave room for.
// Tests that expect a refusal take a copy of the file before the call and compare it afterwards.
class RecordRewrite : public HelpFileTest {
 protected:
  // CONFIG between two other sections, so a stray write would show.
  int useConfig(const std::string& config) {
    return use({{"LOGO", "vorher\r\n"}, {"CONFIG", config}, {"INFO", "nachher\r\n"}});
  }
  // The file with CONFIG's bytes replaced, everything else as it was.
  std::string expectedFile(const std::string& config) {
    // helpFile works out the directory from the lengths, so `config` must have as many bytes as
    // the section it replaces. Otherwise the entries and the position of INFO would differ too.
    // The neighbours must match those in useConfig.
    return helpFile({{"LOGO", "vorher\r\n"}, {"CONFIG", config}, {"INFO", "nachher\r\n"}});
  }
};

TEST_F(RecordRewrite, ReadingAndWritingBackUnchangedKeepsTheFileByteForByte) {
  const std::string config = "CW+/B,N/W\r\nN1\r\nN2\r\nN20\r\nD24.12.1990\r\nLT\r\nC.........\r\n";
  int h = useConfig(config);
  std::string before = onDisk();
  Value list{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", list), 0);
  ASSERT_EQ(list.list().size(), 7u);
  EXPECT_EQ(list.list().back(), Value("........."));
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), 0);
  EXPECT_EQ(onDisk(), before);
}

TEST_F(RecordRewrite, ALongerValueShortensTheFillerAndNothingElseMoves) {
  int h = useConfig("N1\r\nN20\r\nC..........\r\n");
  Value list{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", list), 0);
  list.list()[1] = Value(100);
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), 0);
  EXPECT_EQ(onDisk(), expectedFile("N1\r\nN100\r\nC.........\r\n"));
}

// A filler line needs at least "C" CR LF, three bytes, and that is just what the 12 bytes of the
// number leave of 15.
TEST_F(RecordRewrite, ContentExactlyThreeBytesShortWritesABareFiller) {
  int h = useConfig("N1\r\nC........\r\n");  // 15 bytes
  Value list{List{123456789, "filler"}};     // "N123456789" CR LF is 12 bytes
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), 0);
  EXPECT_EQ(onDisk(), expectedFile("N123456789\r\nC\r\n"));
}

TEST_F(RecordRewrite, OneByteMoreDoesNotFitAndLeavesTheFileUnchanged) {
  int h = useConfig("N1\r\nC........\r\n");
  std::string before = onDisk();
  Value list{List{1234567890, "filler"}};  // 13 bytes + 3 > 15
  EXPECT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), kHelpTooLong);
  EXPECT_EQ(onDisk(), before);
}

TEST_F(RecordRewrite, ValuesOfEachTypeGetTheirLine) {
  int h = useConfig("C" + std::string(80, '.') + "\r\n");
  Value list{List{"W+/B", 20, 2.5, -7, 0.1, Date{1993, 2, 1}, Date{}, true, false, "filler"}};
  // The section has 83 bytes and the nine values take 63 with their line ends, which leaves 20 for
  // the filler: "C", 17 dots and CR LF. An empty date keeps its dots and its ten characters.
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), 0);
  Text text;
  ASSERT_GT(XTEXTBLOCK(ctx(), h, "CONFIG", text), 0);
  auto lines = helpfile::recordLines(text.bytes());
  ASSERT_EQ(lines.size(), 10u);
  const char* expected[] = {"CW+/B",       "N20",         "N2.5", "N-7", "N0.1",
                            "D01.02.1993", "D  .  .    ", "LT",   "LF"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(lines[i], expected[i]);
  }
  EXPECT_EQ(lines[9].substr(0, 2), "C.");
}

TEST_F(RecordRewrite, ElementsWithoutALineAreDroppedSoTheRestMovesUp) {
  int h = useConfig("N1\r\nN2\r\nN3\r\nC....\r\n");
  // The inner list and the empty value get no line, so the 3 moves from the fourth place to the
  // second when the section is read back.
  Value list{List{1, List{"x"}, Value(), 3, "filler"}};
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), 0);
  Value back{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", back), 0);
  ASSERT_EQ(back.list().size(), 3u);
  EXPECT_EQ(back.list()[1], Value(3));
}

TEST_F(RecordRewrite, ATextThatWouldBreakTheLinesDoesNotFit) {
  int h = useConfig("C" + std::string(40, '.') + "\r\n");
  std::string before = onDisk();
  // At 13 bytes this line would fit into the 43 of the section. It is refused for its line ends:
  // the empty line inside it would end the record data there.
  Value list{List{"W+/B\r\n\r\nN9", "filler"}};
  EXPECT_EQ(H_ARTEXT(ctx(), h, "CONFIG", list), kHelpTooLong);
  EXPECT_EQ(onDisk(), before);
}

TEST_F(RecordRewrite, FailuresBeforeWritingLeaveTheFileAlone) {
  int h = useConfig("N1\r\nC....\r\n");
  std::string before = onDisk();
  EXPECT_EQ(H_ARTEXT(ctx(), h, "CONFIG", Value("keine Liste")), kHelpNotAList);
  EXPECT_EQ(H_ARTEXT(ctx(), h, "FEHLT", Value(List{1, "f"})), kHelpNoSection);
  EXPECT_EQ(H_ARTEXT(ctx(), 4711, "CONFIG", Value(List{1, "f"})), kHelpReadError);
  EXPECT_EQ(onDisk(), before);
}

TEST_F(RecordRewrite, AFailedWriteIsReported) {
  writeFile(path(), expectedFile("N1\r\nC....\r\n"));
  BrokenFiles broken;
  // Must be set before H_OPENP, since BrokenFiles passes the flag to a file at the moment it is
  // opened.
  broken.failWrites = true;
  Context& p = ctx();
  Context c = withFiles(p, broken);
  int h = H_OPENP(c, "VOKTARIS.HLP", 2);
  ASSERT_GE(h, 0);
  EXPECT_EQ(H_ARTEXT(c, h, "CONFIG", Value(List{2, "f"})), kHelpReadError);
}

}  // namespace
}  // namespace vok::testing
