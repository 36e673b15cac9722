// Words through the whole conversion with a main and a custom dictionary
// made as the generator makes them: each word stored under the key the
// rules search, and spoken with the endings the rules add back.
#include "mkdict/dictionary_file.h"
#include "mkdict/word_key.h"
#include "speech/snapshot_files.h"
#include "speech/store_dictionary.h"
#include "speech_fixture.h"
#include "store/workspace.h"

namespace vok::speech::tests {
namespace {

// Builds real table files from word lists and speaks through a SpeechEngine that reads them back
// from disk. A word passes through keyOf and codesToStore, which take off the endings the rules
// will add again, then into a sorted table, and V_INIT opens that table. The files therefore have
// to be built before V_INIT is called. Later tests change a dictionary while an engine has it
// open, and put a recording voice in place of the samples to see what the engine hands to it.
struct Spoken {
  std::string word;
  std::string wanted;  // the word's pronunciation as it is stored
};

class DictionaryWords : public SpeechTest {
 protected:
  // A dictionary file of these words, each stored as the generator stores it.
  void build(const std::string& path, std::initializer_list<Spoken> words) {
    std::vector<mkdict::DictionaryEntry> entries;
    for (const auto& w : words) {
      mkdict::WordKey key = mkdict::keyOf(w.word);
      auto stored = mkdict::codesToStore(codes(w.wanted), key);
      // ASSERT needs a function that returns void, and it leaves only build(), not the test that
      // called it.
      ASSERT_TRUE(stored) << w.word;
      // The words come in any order, "house" before "cats", but the search needs ascending keys,
      // so they go in through insertEntry and not at the end of the list.
      mkdict::insertEntry(entries, {key.key, stored->codes});
    }
    ASSERT_TRUE(mkdict::writeDictionary(platform_.context().files, path, entries));
  }

  // The order matters: the tables work on the workspace and the engine on the tables, and members
  // are destroyed in reverse, so each outlives its user.
  store::Workspace ws_{platform_.context().files};
  StoreDictionaryTables tables_{ws_};
  SpeechEngine engine_{platform_.context(), &tables_};
};

TEST_F(DictionaryWords, AreSpokenFromTheCustomThenTheMainDictionaryThenByTheRules) {
  build("MAIN.DBF", {
                        {"house", "H AE W S"},
                        {"cats", "K AE T S"},
                        {"quickly", "K W IH K L EE"},
                        {"payment", "P A EE M U N T"},
                        {"bus", "B UH S"},
                        {"this", "TH IH S"},
                        {"famous", "F A EE M U S"},
                        {"table", "T A EE B U L"},
                        {"wash", "W AH SH"},  // ends in code 32, a blank byte
                        {"tea", "T EE"},
                    });
  build("OWN.DBF", {
                       {"blorf", "B L OH R F"}, {"tea", "CH AE"},  // the main dictionary has it too
                   });
  ASSERT_EQ(engine_.V_INIT("MAIN.DBF", "OWN.DBF"), kInitOk);

  struct Case {
    const char* text;
    const char* said;
    const char* why;
  };
  // The endings come from the rules and not from the stored word: "payment" was given with M U N T
  // and is spoken M EH N T. "cat" is found although only "cats" was given, because both have the
  // key CAT. "bus" is stored without its S and gets it back when spoken.
  const Case cases[] = {
      {"house", "H AE W S _", "a plain hit"},
      {"cat", "K AE T _", "found without the plural S of the word stored"},
      {"cats", "K AE T S _", "a plural, searched without its S"},
      {"houses", "H AE W S EH Z _", "the plural of a word ending in S"},
      {"quickly", "K W IH K L EE _", "LY found without its ending and spoken with it"},
      {"quick", "K W IH K _", "the word under the LY word's key"},
      {"payments", "P A EE M EH N T S _", "MENT and a plural"},
      {"bus", "B UH S _", "a word whose S the rules cut"},
      {"this", "TH IH S _", "a word whose S the rules cut"},
      {"famous", "F A EE M U S _", "a word whose S the rules cut"},
      {"table", "T A EE UH B L _", "ABLE cut from a word that is mostly ABLE"},
      {"wash", "W AH SH _", "codes that end in a blank byte"},
      {"blorf", "B L OH R F _", "only in the custom dictionary"},
      {"blorfs", "B L OH R F S _", "only in the custom dictionary, with a plural"},
      {"tea", "CH AE _", "in both: the user's own word wins"},
      {"dog", "D AH G _", "in neither: the rules"},
      {"the house", "TH EE _ H AE W S _", "rules and dictionary in one text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(phoneme::describe(engine_.V_WPACK(c.text)), c.said) << c.text << ": " << c.why;
  }
}

TEST_F(DictionaryWords, WithoutTheMainDictionaryTheCustomOneIsNotSearched) {
  build("OWN.DBF", {{"blorf", "B L OH R F"}});
  ASSERT_EQ(engine_.V_INIT("NOMAIN.DBF", "OWN.DBF"), kInitOk) << "a missing file changes nothing";
  // AW comes from the rules; the custom dictionary would have given OH.
  EXPECT_EQ(phoneme::describe(engine_.V_WPACK("blorf")), "B L AW R F _");
}

TEST_F(DictionaryWords, ADamagedDictionaryGivesItsCodeAndTheRulesGoOn) {
  std::ofstream(dir_ + "/MAIN.DBF") << "not a table at all";
  build("OWN.DBF", {{"blorf", "B L OH R F"}});
  // A damaged main dictionary is reported, where a missing one gives kInitOk. The code is the main
  // one's alone, so OWN.DBF was opened without trouble.
  EXPECT_EQ(engine_.V_INIT("MAIN.DBF", "OWN.DBF"), kInitMainDictionaryFailed);
  EXPECT_EQ(phoneme::describe(engine_.V_WPACK("dog")), "D AH G _");
}

// The trainer kept EIGENE.DBF open, read-locked, for its whole run, so
// voktaris-speak --learn could not change it meanwhile.
TEST_F(DictionaryWords, TheOwnDictionaryReadAsACopyCanBeChangedWhileItIsOpen) {
  build("MAIN.DBF", {{"house", "H AE W S"}});
  build("EIGENE.DBF", {{"blorf", "B L OH R F"}});
  // Serves the named file as a copy, so the reader holds no lock on the file itself. The name is
  // given in small letters and still matches EIGENE.DBF.
  SnapshotFiles copies(platform_.context().files, {"eigene.dbf"});
  store::Workspace ws(copies);
  StoreDictionaryTables tables(ws);
  SpeechEngine trainer(platform_.context(), &tables);
  ASSERT_EQ(trainer.V_INIT("MAIN.DBF", "EIGENE.DBF"), kInitOk);
  const auto add = [](std::vector<mkdict::DictionaryEntry>& e) {
    mkdict::insertEntry(e, {"ZYXT", codes("Z IH K S T")});
    return true;
  };
  EXPECT_TRUE(mkdict::editDictionary(platform_.context().files, "EIGENE.DBF", add, [] {
    return false;
  })) << "not locked by the reader";
  // The file on disk has been rewritten by now, but this engine goes on searching its copy.
  EXPECT_EQ(phoneme::describe(trainer.V_WPACK("blorf")), "B L OH R F _")
      << "the reader keeps what it read";

  // Opened directly, the reader's lock keeps the change out.
  ASSERT_EQ(engine_.V_INIT("MAIN.DBF", "EIGENE.DBF"), kInitOk);
  store::Status held =
      mkdict::editDictionary(platform_.context().files, "EIGENE.DBF", add, [] { return false; });
  // The trainer is still open too, but the first edit showed that it locks nothing, so the lock is
  // that of engine_.
  EXPECT_EQ(held.code(), store::Code::kInUse);
}

// A clear voice that tells what it was asked to say.
class ToldVoice : public ClearVoice {
 public:
  // Copies the text, since a view need not outlast the call. Texts and stretches pile up over the
  // calls, while taught holds the words of the latest call only. The 160 samples of value 7 can be
  // told from the 80 of value 9 that codes() returns.
  ClearSpeech text(std::string_view text, const std::vector<TaughtWord>& taught,
                   double stretch) override {
    texts.emplace_back(text);
    this->taught = taught;
    stretches.push_back(stretch);
    return {std::vector<int16_t>(160, 7), 16000};
  }
  // Keeps the codes by their names, so a test can compare them as readable text.
  ClearSpeech codes(std::string_view codes, double stretch) override {
    said.push_back(phoneme::describe(codes));
    stretches.push_back(stretch);
    return {std::vector<int16_t>(80, 9), 16000};
  }
  std::vector<std::string> texts, said;
  std::vector<TaughtWord> taught;
  std::vector<double> stretches;
};

TEST_F(DictionaryWords, TheClearVoiceReadsTheTextAndSaysTheTaughtWordsAsTaught) {
  build("MAIN.DBF", {{"house", "H AE W S"}, {"tea", "T EE"}});
  build("OWN.DBF", {{"blorf", "B L OH R F"}, {"tea", "CH AE"}});
  ASSERT_EQ(engine_.V_INIT("MAIN.DBF", "OWN.DBF"), kInitOk);
  engine_.V_SETDELAY(40);
  ToldVoice voice;
  // The engine keeps a pointer to a local object and, being a member of the fixture, lives longer
  // than it. The voice is taken out again below, before it goes.
  engine_.setClearVoice(&voice);
  auto& sound = platform_.sound();

  ASSERT_TRUE(engine_.speakText("The blorfs' tea, a house."));
  // The voice gets the sentence as it was written, with capitals, apostrophe and comma.
  ASSERT_EQ(voice.texts, std::vector<std::string>{"The blorfs' tea, a house."});
  ASSERT_EQ(voice.taught.size(), 2u) << "only the words of the own dictionary";
  // The word is handed over as spoken, with its S but without the apostrophe, and not as the key
  // BLORF.
  EXPECT_EQ(voice.taught[0].word, "blorfs");
  EXPECT_EQ(phoneme::describe(voice.taught[0].codes), "B L OH R F S") << "with its ending";
  EXPECT_EQ(voice.taught[1].word, "tea");
  EXPECT_EQ(phoneme::describe(voice.taught[1].codes), "CH AE");
  EXPECT_EQ(voice.stretches.back(), 2.0) << "delay 40 is twice as slow as 20";
  EXPECT_EQ(sound.pcm, std::vector<int16_t>(160, 7)) << "played through the Context's sound";
  EXPECT_EQ(sound.pcmRate, 16000);

  // Phonetic strings (remarks, verdicts) and spellings go to it as codes.
  sound.pcm.clear();
  EXPECT_TRUE(engine_.V_SPEAK("S-EH-R G-OO-T"));
  EXPECT_TRUE(engine_.V_PKSPEAK(engine_.V_APACK("U.S.A")));
  // The blank between two phonetic words becomes a pause. "U.S.A" is spelt out as the names of its
  // letters, and no pause follows the last one.
  EXPECT_EQ(voice.said, (std::vector<std::string>{"S EH R _ G OO T", "Y OO _ EH S _ A EE"}));
  // Two calls of 80 samples each: the second is added to the first and does not replace it.
  EXPECT_EQ(sound.pcm.size(), 160u);
  EXPECT_TRUE(platform_.speaker().log.empty()) << "nothing through the loudspeaker";

  engine_.setClearVoice(nullptr);
  ASSERT_TRUE(engine_.speakText("house"));
  EXPECT_FALSE(platform_.speaker().log.empty()) << "without it the samples speak again";
  // Still the one text from before, so the voice was not asked for "house".
  EXPECT_EQ(voice.texts.size(), 1u);
}

}  // namespace
}  // namespace vok::speech::tests
