// voktaris-speak --learn and --forget, run as a user runs them, on the own
// pronunciation dictionary EIGENE.DBF of a temporary vocabulary directory;
// and where a word's pronunciation came from (--verbose, --no-dictionary).
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "mkdict/dictionary_file.h"
#include "speech/inventory.h"
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

// Runs the voktaris-speak program and compares its printed text, its exit status and the
// EIGENE.DBF it leaves in the test's directory. The runs share nothing but that file, so the order
// of the commands within a test matters: a word must be learnt before it can be spoken, replaced
// or forgotten. The fixture looks at the file in two ways, as raw bytes to show that a refused
// command changed nothing, and as decoded keys to show content and order. Tests that need the
// delivered WOERTER.DBF skip themselves when it was not built.
class LearnWords : public SpeechTest {
 protected:
  // Reads in binary mode so that the comparison is byte for byte. A file that does not exist reads
  // as an empty string.
  std::string own() {
    std::ifstream in(dir_ + "/EIGENE.DBF", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Keeps the keys in the order of the file, so a test can check the sorting too. An unreadable
  // file fails the test here, so the empty list returned then cannot pass for an empty dictionary.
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
  // Looks in the build directory, not in dir_: the main dictionary is a product of the build,
  // while EIGENE.DBF belongs to the test.
  bool mainDictionaryBuilt() { return std::filesystem::exists(VOK_BIN_DIR "/WOERTER.DBF"); }
};

TEST_F(LearnWords, LearnAddsAndReplacesInKeyOrderAndForgetRemoves) {
  ToolRun r = run("--learn blorf B-L-OH-R-F");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "EIGENE.DBF: „blorf“ unter BLORF als B-L-OH-R-F gespeichert\n");
  // One entry serves both words: "blorfs" is searched without its S, and the S is added to the
  // codes found.
  EXPECT_EQ(run("--phonemes blorf blorfs").out, "B L OH R F _ B L OH R F S _\n");

  ASSERT_EQ(run("--learn Zyxt Z-IH-K-S-T").status, 0);
  r = run("--learn aardwolfs AH-R-D-W-UH-L-F-S");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "EIGENE.DBF: „aardwolfs“ unter AARDWOLF als AH-R-D-W-UH-L-F gespeichert, mit der "
            "Endung gesprochen AH-R-D-W-UH-L-F-S\n")
      << "a plural is stored under the key the rules search";
  // AARDWOLF was learnt last and still stands first. The search halves the table, so it finds
  // words only while the keys ascend.
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "BLORF", "ZYXT"}));

  ASSERT_EQ(run("--learn blorf B-L-I-F").status, 0) << "learning a word again replaces it";
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "BLORF", "ZYXT"}));
  EXPECT_EQ(run("--phonemes blorf").out, "B L AH EE F _\n") << "I is stored as AH EE";

  // Learnt in small letters and forgotten in capitals: both spellings lead to the key BLORF.
  r = run("--forget BLORF");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "EIGENE.DBF: BLORF entfernt\n");
  EXPECT_EQ(keys(), (std::vector<std::string>{"AARDWOLF", "ZYXT"}));
  EXPECT_EQ(run("--phonemes blorf").out, "B L AW R F _\n") << "the rules speak it again";

  const std::string before = own();
  r = run("--forget blorf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "voktaris-speak: EIGENE.DBF hat kein BLORF; nichts geändert\n");
  EXPECT_EQ(own(), before);
}

TEST_F(LearnWords, BadWordsAndPhoneticStringsAreExplainedAndChangeNothing) {
  // One word is stored first, so that "nothing changed" is checked against a real table and not
  // against a missing file.
  ASSERT_EQ(run("--learn zyxt Z-IH-K-S-T").status, 0);
  const std::string before = own();
  struct Case {
    const char* args;
    const char* message;
  };
  // The arguments pass through a shell, so '' is an empty argument and the quoted apostrophe is a
  // word with no letter in it. "fly" is refused because the rules cut LY and search F, but F-L-I
  // does not end in the codes they would add back for LY. The escape byte must come back written
  // out as \x1b, so that the message cannot send a control sequence to the terminal.
  const Case cases[] = {
      {"--learn blorf B-L-XX-F", "unbekannter Lautname „XX“ in „B-L-XX-F“; nichts geändert"},
      {"--learn blorf 'B-L--F'", "ein leerer Lautname"},
      {"--learn blorf ''", "die Lautschrift ist leer"},
      {"--learn '' B-L-OH", "das Wort ist leer"},
      {"--learn \"'\" B-L-OH", "das Wort ist leer"},
      {"--learn 'two words' T-OO", "ist nicht ein Wort"},
      {"--learn fly F-L-I", "die Regeln suchen „fly“ als F"},
      {"--learn blorf", "--learn braucht ein Wort und seine Lautschrift"},
      {"--forget", "--forget braucht ein Wort"},
      {"--learn blorf B-L-\x1b[31m", "unbekannter Lautname „\\x1b[31M“"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    // Only part of each message is listed, so it is searched for within the output.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    EXPECT_EQ(own(), before) << c.args;
  }
}

TEST_F(LearnWords, ADamagedOwnDictionaryIsNotOverwritten) {
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // program starts.
  std::ofstream(dir_ + "/EIGENE.DBF") << "not a table";
  ToolRun r = run("--learn blorf B-L-OH-R-F");
  // Learning must stop at a damaged table, since rewriting it would destroy whatever the user
  // could still rescue. Speaking only reads, so it warns and ends with status 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("nichts geändert"), std::string::npos) << r.out;
  EXPECT_EQ(own(), "not a table");
  r = run("--phonemes blorf");
  EXPECT_EQ(r.status, 0) << "speech goes on without it";
  EXPECT_NE(r.out.find("„EIGENE.DBF“ lässt sich nicht als Aussprachewörterbuch lesen"),
            std::string::npos)
      << r.out;
}

TEST_F(LearnWords, VerboseTellsWhereEachPronunciationCameFrom) {
  if (!mainDictionaryBuilt()) {
    GTEST_SKIP() << "WOERTER.DBF was not built (festlex-cmu missing)";
  }
  ASSERT_EQ(run("--learn blorf B-L-OH-R-F").status, 0);
  ToolRun r = run("--phonemes --verbose house blorf qzxv");
  EXPECT_EQ(r.status, 0);
  // Cuts off the first line, which holds the phonemes, and leaves one line of origin for each
  // word.
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
            "house: WOERTER.DBF\nblorf: EIGENE.DBF\nqzxv: rules\n");
  EXPECT_EQ(run("--phonemes house").out, "H AE W S _\n") << "without --verbose no sources";
  // The switch turns off both dictionaries: "house" loses the AE of WOERTER.DBF and "blorf" the OH
  // that was just taught.
  EXPECT_EQ(run("--phonemes --no-dictionary house blorf").out, "H A EE W S _ B L AW R F _\n");

  r = run("--learn house H-OO-S");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Hinweis: WOERTER.DBF kennt HOUSE auch; das eigene Wort geht vor."),
            std::string::npos)
      << r.out;
  // "houses" is searched as HOUSE and so finds the taught codes too. They end in S, so the plural
  // is spoken EH Z.
  EXPECT_EQ(run("--phonemes house houses").out, "H OO S _ H OO S EH Z _\n")
      << "the word the user taught wins";
  r = run("--phonemes --verbose house");
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "house: EIGENE.DBF\n");
}

// Monday and Sunday came from the rules, "colour" too, and "T-shirt" was
// T A EE SH U R T: the delivered dictionary as a user meets it.
TEST_F(LearnWords, TheDeliveredDictionarySpeaksCapitalisedAndBritishWordsAndLetters) {
  if (!mainDictionaryBuilt()) {
    GTEST_SKIP() << "WOERTER.DBF was not built (festlex-cmu missing)";
  }
  struct Case {
    const char* text;
    const char* said;
  };
  // Each word ends in a pause, written _. The hyphen splits "T-shirt" into a letter, said by its
  // name, and a word. "table" is the stem T A EE with the rules' own UH B L after it.
  const Case cases[] = {
      {"Monday", "M UH N D EE _"},
      {"sunday", "S UH N D A EE _"},
      {"January", "J AE N Y OO EH R EE _"},
      {"English", "IH N G L IH SH _"},
      {"German", "J U R M U N _"},
      {"colour color", "K UH L U _ K UH L U _"},
      {"neighbour", "N A EE B U _"},
      {"colourful", "K UH L U F U L _"},
      {"T-shirt", "T EE _ SH U R T _"},
      {"table", "T A EE UH B L _"},
      {"mother dinner", "M UH TH U _ D IH N U _"},
      {"boy", "B AW IH _"},
  };
  for (const auto& c : cases) {
    // The single quotes keep a text of several words together as one argument.
    ToolRun r = run(std::string("--phonemes '") + c.text + "'");
    EXPECT_EQ(r.out, std::string(c.said) + "\n") << c.text;
  }
}

// Two --learn at once lost a word (both rewrote the file through one fixed
// temporary name without a lock), or failed with a raw errno.
TEST_F(LearnWords, LearningAtOnceInManyProgramsKeepsEveryWord) {
  const std::string tool = "'" VOK_BIN_DIR "/voktaris-speak'";
  for (bool exists : {false, true}) {
    // The first round needs no file at all; removing one that is not there is no error.
    std::filesystem::remove(dir_ + "/EIGENE.DBF");
    if (exists) {
      ASSERT_EQ(run("--learn aaa AH").status, 0);
    }
    // Eight programs started together, twice over: into a missing file and
    // into one that is there.
    std::string script = "true";
    std::vector<std::string> expected =
        exists ? std::vector<std::string>{"AAA"} : std::vector<std::string>{};
    // Runs from B to I, which gives the eight words BBB to III. They are appended in ascending
    // order after AAA, so the expected list is already in key order.
    for (char c = 'B'; c < 'J'; ++c) {
      std::string word(3, c);
      script.append(" & ").append(tool).append(" --learn ").append(word).append(" B-L-OH");
      expected.push_back(word);
    }
    // Each & sends the command before it to the background, and the last one does so for the
    // eighth program. A bare wait ends with 0 whatever the programs returned, so their failures
    // are looked for in the text and in the keys.
    ToolRun r = shell(script + " & wait");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Fehler"), std::string::npos) << r.out;
    EXPECT_EQ(keys(), expected) << (exists ? "into an existing file" : "into a missing file");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      left.push_back(e.path().filename().string());
    }
    // A directory is listed in no fixed order. MV.BIN is the sample file and belongs there.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"EIGENE.DBF", "MV.BIN"}))
        << "no temporary file is left behind";
  }
}

TEST_F(LearnWords, ForgottenWordsFreeTheirRecordsAndANarrowFileIsWidened) {
  // A dictionary as an older version wrote it: fields just wide enough.
  ASSERT_TRUE(mkdict::writeDictionary(platform_.context().files, "EIGENE.DBF",
                                      {{"CAT", std::string(1, char(phoneme::kK))}}));
  // DOG is as long as CAT, but it has three codes where CAT has one.
  ASSERT_EQ(run("--learn dog D-AW-G").status, 0) << "DOG fits the narrow key field";
  // The S is cut from key and codes alike, which leaves an 11-letter key, far wider than CAT.
  // Speaking the word adds the S again.
  ToolRun r = run("--learn hippopotamus H-IH-P-OH-P-AH-T-U-M-U-S");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(keys(), (std::vector<std::string>{"CAT", "DOG", "HIPPOPOTAMU"}));
  EXPECT_EQ(run("--phonemes hippopotamus").out, "H IH P OH P AH T U M U S _\n");

  // Takes away the first key, then the last, then the only one left.
  for (const char* w : {"cat", "hippopotamus", "dog"}) {
    ASSERT_EQ(run(std::string("--forget ") + w).status, 0) << w;
  }
  EXPECT_EQ(keys(), std::vector<std::string>{}) << "every word forgotten";
  EXPECT_EQ(run("--phonemes cat").out, "K AE T _\n") << "no freed record is found";
  // A table whose words were all forgotten must still take a new one, and without bringing an old
  // one back.
  ASSERT_EQ(run("--learn cat M-EH-OO").status, 0);
  EXPECT_EQ(keys(), std::vector<std::string>{"CAT"});
  EXPECT_EQ(run("--phonemes cat").out, "M EH OO _\n");
}

}  // namespace
}  // namespace vok::speech::tests
