// voktaris-speak run as a user runs it: its output, its exit status, the
// WAV file it writes, and nothing left behind in the current directory.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sound/cone.h"
#include "sound/timing.h"
#include "sound/wav.h"
#include "speech_fixture.h"

namespace vok::speech::tests {
namespace {

class VoktarisSpeak : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    std::filesystem::remove(dir_ + "/MV.BIN");
  }
};

TEST_F(VoktarisSpeak, PrintsThePhonemesOfEnglishTextAndOfPhoneticStrings) {
  EXPECT_EQ(run("--no-dictionary --phonemes the cat").out, "TH EE _ K AE T _\n");
  EXPECT_EQ(run("--no-dictionary --phonemes 'hello, world.'").out, "H EH L OH _ _ W AW R L D _\n");
  EXPECT_EQ(run("--say --phonemes 'S-EH-R G-OO-T'").out, "S EH R _ G OO T\n");
  EXPECT_EQ(run("--no-dictionary --phonemes -- --help").out, "_ _ H EH L P _\n")
      << "after -- everything is text";
}

TEST_F(VoktarisSpeak, BadArgumentsAreExplainedWithStatusTwo) {
  for (const char* args : {"", "--delay", "--delay 0 hi", "--delay x hi", "--wav", "--loud hi",
                           "--phonemes --wav a.wav hi", "'   '"}) {
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("voktaris-speak: "), std::string::npos) << args;
  }
}

// --help listed the dictionary switches after the exit-status line, and in
// English where voktaris-db speaks German.
TEST_F(VoktarisSpeak, HelpIsGermanAndEndsWithTheExitStatus) {
  ToolRun help = run("--help");
  EXPECT_EQ(help.status, 0);
  const std::string& h = help.out;
  for (const char* option :
       {"--say", "--phonemes", "--wav DATEI", "--delay N", "--learn WORT LAUTSCHRIFT",
        "--forget WORT", "--no-dictionary", "--verbose", "--help"}) {
    EXPECT_NE(h.find(option), std::string::npos) << option;
    EXPECT_LT(h.find(option), h.find("Rückgabewert: ")) << option << " comes before it";
  }
  EXPECT_NE(h.find("diese Hilfe zeigen"), std::string::npos);
  EXPECT_EQ(h.substr(h.rfind('\n', h.size() - 2) + 1),
            "Rückgabewert: 0 erledigt, 1 ging nicht, 2 falscher Aufruf.\n");
  EXPECT_NE(run("--loud hi").out.find("voktaris-speak: unbekannter Schalter „--loud“"),
            std::string::npos);
}

// --wav held the whole sound in memory twice over (213 MB for 1,000 words).
TEST_F(VoktarisSpeak, AWavFileIsWrittenAsItSoundsNotHeldInMemory) {
  std::string words;
  for (int i = 0; i < 1000; ++i) {
    words += i % 2 != 0 ? " good" : " morning";
  }
  // 80 MB of address space is far less than the sound of 1,000 words.
  ToolRun r = shell(
      "ulimit -v 80000 && '" VOK_BIN_DIR "/voktaris-speak' --no-dictionary --wav long.wav" + words);
  ASSERT_EQ(r.status, 0) << r.out;
  auto pcm = readWavFile(dir_ + "/long.wav");
  ASSERT_TRUE(pcm);
  const double block = kBlockSize * 8 * kDefaultDelay * kDelayUnitSeconds;
  // good: 3 blocks, morning: 7, and two pauses after each word.
  const double seconds = pcm->samples.size() / double(pcm->rate);
  EXPECT_NEAR(seconds, 500 * (3 + 7 + 4) * block, 0.01);
  EXPECT_GT(seconds * pcm->rate * 2, 80e6) << "the sound is larger than the memory allowed";
}

TEST_F(VoktarisSpeak, WritesAWavFileAsLongAsTheBlocksPlayed) {
  // G OO D, two pauses at spacing 2, M AW R N IH N G and its two pauses.
  ASSERT_EQ(run("--no-dictionary --wav out.wav good morning").status, 0);
  auto pcm = readWavFile(dir_ + "/out.wav");
  ASSERT_TRUE(pcm);
  const double block = kBlockSize * 8 * kDefaultDelay * kDelayUnitSeconds;
  EXPECT_NEAR(pcm->samples.size() / double(pcm->rate), 14 * block, 0.001);
  // Samples that move the cone make sound (a blank sample file makes none).
  std::ifstream bin(VOK_BIN_DIR "/VOKTARIS.BIN", std::ios::binary);
  std::string samples((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
  if (samples.find_first_not_of('\0') != std::string::npos) {
    double energy = 0;
    for (int16_t s : pcm->samples) {
      energy += double(s) * s;
    }
    EXPECT_GT(std::sqrt(energy / pcm->samples.size()), 300) << "it is not silence";
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/MV.BIN")) << "no sample file is left behind";
}

TEST_F(VoktarisSpeak, TheDelayStretchesTheSound) {
  ASSERT_EQ(run("--delay 40 --say --wav slow.wav G-OO-T").status, 0);
  auto pcm = readWavFile(dir_ + "/slow.wav");
  ASSERT_TRUE(pcm);
  const double block = kBlockSize * 8 * 40 * kDelayUnitSeconds;
  EXPECT_NEAR(pcm->samples.size() / double(pcm->rate), 3 * block, 0.001);
}

TEST_F(VoktarisSpeak, TheClearVoiceSpeaksIntoAWavFileAtTheSpeedAsked) {
  auto seconds = [&](const std::string& args) {
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.out;
    auto pcm = readWavFile(dir_ + "/clear.wav");
    EXPECT_TRUE(pcm) << args;
    if (!pcm) {
      return 0.0;
    }
    EXPECT_EQ(pcm->rate, kOutputRate) << args;
    double energy = 0;
    for (int16_t v : pcm->samples) {
      energy += double(v) * v;
    }
    EXPECT_GT(std::sqrt(energy / double(pcm->samples.size())), 300) << args << ": not silence";
    return double(pcm->samples.size()) / pcm->rate;
  };
  const double plain = seconds("--voice klar --wav clear.wav good morning");
  EXPECT_GT(plain, 0.5);
  EXPECT_NEAR(seconds("--voice klar --delay 40 --wav clear.wav good morning") / plain, 2.0, 0.3)
      << "delay 40 is twice as slow as the usual 20";
  EXPECT_GT(seconds("--voice klar --say --wav clear.wav S-EH-R G-OO-T"), 0.3);
  // It needs no phoneme samples.
  std::filesystem::remove(dir_ + "/MV.BIN");
  EXPECT_EQ(run("--voice lautsprecher --no-dictionary --phonemes the cat").out,
            "TH EE _ K AE T _\n");
  ToolRun bad = run("--voice laut hi");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("--voice kennt lautsprecher und klar, nicht „laut“"), std::string::npos)
      << bad.out;
}

// "voktaris-speak caжts" said "K UH _ T S _": the ж became a "?", a word break.
TEST_F(VoktarisSpeak, LettersOfAnotherScriptDoNotSplitTheWord) {
  EXPECT_EQ(run("--phonemes 'caжts'").out, "K AE T S _\n");
  EXPECT_EQ(run("--phonemes 'the каt cat'").out, run("--phonemes 'the t cat'").out);
}

// A zero-length VOKTARIS.BIN let the tool start and play blanks as samples;
// a longer one is refused too, as the trainer refuses it.
TEST_F(VoktarisSpeak, ASampleFileOfTheWrongLengthIsRefusedWithStatusOne) {
  // A copy of the tool beside a sample file of the wrong length.
  const std::string tool = dir_ + "/voktaris-speak";
  std::filesystem::copy_file(VOK_BIN_DIR "/voktaris-speak", tool);
  for (std::size_t size : {std::size_t{0}, kSampleFileSize - 1, kSampleFileSize + 1}) {
    {
      std::ofstream bin(dir_ + "/VOKTARIS.BIN", std::ios::binary | std::ios::trunc);
      bin << std::string(size, '\x55');
    }
    std::string cmd = "cd '" + dir_ + "' && ./voktaris-speak --wav out.wav good 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) {
      out.append(buf.data(), n);
    }
    int st = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << size;
    EXPECT_NE(out.find("ist keine Lautprobendatei"), std::string::npos) << size << ": " << out;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.wav")) << size;
  }
}

}  // namespace
}  // namespace vok::speech::tests
