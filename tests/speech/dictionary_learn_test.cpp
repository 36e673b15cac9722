// voktaris-speak --learn and --forget, run as a user runs them, on the own
// pronunciation dictionary EIGENE.DBF of a temporary vocabulary directory;
// and where a word's pronunciation came from (--verbose, --no-dictionary).
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "mkdict/dictionary_file.h"
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

class LearnWords : public SpeechTest {
 protected:
  std::string own() {
    std::ifstream in(dir_ + "/EIGENE.DBF", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> keys() {
    std::vector<std::string> k;
    auto entries = mkdict::readDictionary(platform_.context().files, "EIGENE.DBF");
    EXPECT_TRUE(entries);
    if (entries) {
      for (const auto& e : *entries) {
        k.push_back(e.key);
      }
    }
    return k;
  }
  bool mainDictionaryBuilt() { return std::filesystem::exists(VOK_BIN_DIR "/WOERTER.DBF"); }
};

TEST_F(LearnWords, LearnAddsAndReplacesInKeyOrderAndForgetRemoves) {
  ToolRun r = run("--learn blorf B-L-OH-R-F");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "EIGENE.DBF: blorf stored under BLORF as B-L-OH-R-F\n");
  EXPECT_EQ(run("--phonemes blorf blorfs").out, "B L OH R F _ B L OH R F S _\n");

  ASSERT_EQ(run("--learn Zyxt Z-IH-K-S-T").status, 0);
  r = run("--learn aardwolfs AH-R-D-W-UH-L-F-S");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "EIGENE.DBF: aardwolfs stored under AARDWOLF as AH-R-D-W-UH-L-F, spoken with its "
            "ending AH-R-D-W-UH-L-F-S\n")
      << "a plural is stored under the key the rules search";
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "BLORF", "ZYXT"}));

  ASSERT_EQ(run("--learn blorf B-L-I-F").status, 0) << "learning a word again replaces it";
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "BLORF", "ZYXT"}));
  EXPECT_EQ(run("--phonemes blorf").out, "B L AH EE F _\n") << "I is stored as AH EE";

  r = run("--forget BLORF");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "EIGENE.DBF: BLORF removed\n");
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "ZYXT"}));
  EXPECT_EQ(run("--phonemes blorf").out, "B L AW R F _\n") << "the rules speak it again";

  const std::string before = own();
  r = run("--forget blorf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "voktaris-speak: EIGENE.DBF has no BLORF; nothing changed\n");
  EXPECT_EQ(own(), before);
}

TEST_F(LearnWords, BadWordsAndPhoneticStringsAreExplainedAndChangeNothing) {
  ASSERT_EQ(run("--learn zyxt Z-IH-K-S-T").status, 0);
  const std::string before = own();
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--learn blorf B-L-XX-F", "unknown phoneme name 'XX' in 'B-L-XX-F'"},
      {"--learn blorf 'B-L--F'", "an empty phoneme name"},
      {"--learn blorf ''", "the phonetic string is empty"},
      {"--learn '' B-L-OH", "the word is empty"},
      {"--learn \"'\" B-L-OH", "the word is empty"},
      {"--learn 'two words' T-OO", "is not one word"},
      {"--learn fly F-L-I", "the rules look fly up as F"},
      {"--learn blorf", "--learn needs a word and its phonetic string"},
      {"--forget", "--forget needs a word"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    EXPECT_EQ(own(), before) << c.args;
  }
}

TEST_F(LearnWords, ADamagedOwnDictionaryIsNotOverwritten) {
  std::ofstream(dir_ + "/EIGENE.DBF") << "not a table";
  ToolRun r = run("--learn blorf B-L-OH-R-F");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("nothing changed"), std::string::npos) << r.out;
  EXPECT_EQ(own(), "not a table");
  r = run("--phonemes blorf");
  EXPECT_EQ(r.status, 0) << "speech goes on without it";
  EXPECT_NE(r.out.find("EIGENE.DBF cannot be read"), std::string::npos) << r.out;
}

TEST_F(LearnWords, VerboseTellsWhereEachPronunciationCameFrom) {
  if (!mainDictionaryBuilt()) {
    GTEST_SKIP() << "WOERTER.DBF was not built (festlex-cmu missing)";
  }
  ASSERT_EQ(run("--learn blorf B-L-OH-R-F").status, 0);
  ToolRun r = run("--phonemes --verbose house blorf qzxv");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "house: WOERTER.DBF\nblorf: EIGENE.DBF\nqzxv: rules\n");
  EXPECT_EQ(run("--phonemes house").out, "H AE W S _\n") << "without --verbose no sources";
  EXPECT_EQ(run("--phonemes --no-dictionary house blorf").out, "H A EE W S _ B L AW R F _\n");

  r = run("--learn house H-OO-S");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("note: WOERTER.DBF has HOUSE too"), std::string::npos) << r.out;
  EXPECT_EQ(run("--phonemes house").out, "H AE W S _\n") << "the main dictionary wins";
}

}  // namespace
}  // namespace vok::speech::tests
