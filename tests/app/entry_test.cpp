// The vocabulary entry screen: both modes and their filters, the unit and
// number of new, inserted and copied records, leading blanks, the English
// word spoken, the new-table dialogue, and what is on disk afterwards.
#include <filesystem>

#include "app/screens.h"
#include "app/speech_context.h"
#include "app/vocabulary.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "vocabulary/opening.h"

using namespace vok;
using namespace vok::test;
namespace fs = std::filesystem;

namespace {

// A record as the tests compare it: english|german|unit|number.
struct Word {
  std::string english, german;
  int unit, number;
  bool operator==(const Word&) const = default;
};

void PrintTo(const Word& w, std::ostream* os) {
  *os << w.english << "|" << w.german << "|" << w.unit << "|" << w.number;
}

class EntryScreen : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    s.settings.AFARBE.fill("W/N,N/W");
    s.settings.NVOICE = 3;
  }

  // `n` records in units 1 to 5, numbered by record number.
  void makeVocabulary(int n) {
    p.keys().type('j');
    auto t = openForEntry(p.context(), s);
    ASSERT_TRUE(t);
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->put("VOKTARIS", Value("word" + std::to_string(i))));
      ASSERT_TRUE(t->put("DEUTSCH", Value("Wort" + std::to_string(i))));
      ASSERT_TRUE(t->put("UNIT", Value((i - 1) / 10 + 1)));
      ASSERT_TRUE(t->put("NUMMER", Value(i)));
    }
    ASSERT_TRUE(t->close());
  }

  // Every record in file order, read from disk by a fresh open.
  std::vector<Word> words(std::vector<bool>* deleted = nullptr) {
    auto t = vocabulary::openVocabulary(
        p.files(), vocabulary::vocabularyOptions(p.clock(), vocabulary::Access::kRead));
    EXPECT_TRUE(t);
    std::vector<Word> out;
    if (!t) {
      return out;
    }
    for (uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
      (*t)->goTo(r);
      auto text = [&](const char* f) {
        std::string v = (*t)->get(f).text();
        v.erase(v.find_last_not_of(' ') + 1);
        return v;
      };
      out.push_back({text("VOKTARIS"), text("DEUTSCH"),
                     static_cast<int>((*t)->get("UNIT").number()),
                     static_cast<int>((*t)->get("NUMMER").number())});
      if (deleted != nullptr) {
        deleted->push_back((*t)->deleted());
      }
    }
    return out;
  }

  // A grid row as shown: english, german, unit and number.
  static std::string gridRow(const std::string& en, const std::string& de, const char* unit,
                             const char* number) {
    auto pad = [](std::string t) {
      t.resize(30, ' ');
      return t;
    };
    return "│" + pad(en) + " │ " + pad(de) + " │ " + number + " │ " + unit + "│";
  }

  HeadlessPlatform p;
  Session s;
};

}  // namespace

TEST_F(EntryScreen, NewEntryShowsAnEmptyGridAndNumbersTheFirstWordAfterTheLastRecord) {
  makeVocabulary(50);
  std::vector<std::string> rows;
  p.keys().at([&] {
    for (int r = 0; r <= 4; ++r) {
      rows.push_back(row(p, r));
    }
    rows.push_back(row(p, 23));
    rows.push_back(row(p, 24));
  });
  p.keys().typeText("house");
  p.keys().type(key::kReturn);
  p.keys().typeText("Haus");
  p.keys().type(key::kReturn);
  p.keys().at([&] { rows.push_back(row(p, 3)); });
  p.keys().type(key::kF3);
  AUFNAHME(p.context(), s, 0);
  ASSERT_EQ(rows.size(), 8u);
  std::string border;
  for (int i = 0; i < 78; ++i) {
    border += "─";
  }
  EXPECT_EQ(rows[0], "┌" + border + "┐");
  EXPECT_EQ(rows[1],
            "│Englisch                         Deutsch                            Nr.   Unit│");
  EXPECT_EQ(rows[2],
            "├───────────────────────────────┬────────────────────────────────┬───────┬─────┤");
  EXPECT_EQ(rows[3], gridRow("", "", "   0", "    0"));
  EXPECT_EQ(rows[4], gridRow("", "", "    ", "     "));
  EXPECT_EQ(rows[5], "            Das englische Wort oder die englische Wendung eintippen.");
  EXPECT_EQ(rows[6], "     Tastenbel.: <F10>  Speichern: <F3>  Speichern und Abbrechen: <Escape>");
  EXPECT_EQ(rows[7], gridRow("house", "Haus", "   0", "   51"));
  std::vector<Word> all = words();
  ASSERT_EQ(all.size(), 51u);
  EXPECT_EQ(all[50], (Word{"house", "Haus", 0, 51}));
  EXPECT_EQ(row(p, 3), "");  // the screen is given back
}

TEST_F(EntryScreen, ATypedUnitIsCarriedOverToTheNextNewWord) {
  makeVocabulary(3);
  p.keys().typeText("a");
  p.keys().type(key::kReturn);
  p.keys().typeText("b");
  p.keys().type(key::kReturn);
  p.keys().typeText("7");
  p.keys().type(key::kReturn);  // the last column: on to the next new row
  p.keys().typeText("c");
  p.keys().type(key::kReturn);
  p.keys().typeText("d");
  p.keys().type({key::kReturn, key::kF3});
  AUFNAHME(p.context(), s, 0);
  std::vector<Word> all = words();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3], (Word{"a", "b", 7, 4}));
  EXPECT_EQ(all[4], (Word{"c", "d", 7, 5}));
}

TEST_F(EntryScreen, LeadingBlanksAreRemovedAndOnlyChoiceTwoSpeaksTheWord) {
  SpeechContext speechContext(p.context());
  speech::SpeechEngine engine(speechContext.context());
  ASSERT_EQ(engine.V_INIT(), speech::kInitOk);
  s.speech = &engine;
  for (int voice : {1, 2, 3}) {
    SCOPED_TRACE(voice);
    for (const auto& f : fs::directory_iterator(vocab())) {
      fs::remove(f.path());
    }
    makeVocabulary(0);
    s.settings.NVOICE = voice;
    p.speaker().log.clear();
    p.keys().typeText("  dog");
    p.keys().type(key::kReturn);
    p.keys().at([&] { EXPECT_EQ(!p.speaker().log.empty(), voice == 2); });
    p.keys().typeText("  Hund");
    p.keys().type({key::kReturn, key::kF3});
    AUFNAHME(p.context(), s, 0);
    EXPECT_EQ(words(), (std::vector<Word>{{"dog", "Hund", 0, 1}}));
  }
}

TEST_F(EntryScreen, F5AndF6OnARecordOfUnitThreeNumberTwelve) {
  makeVocabulary(25);  // record 21 is in unit 3
  {
    auto t = openForEntry(p.context(), s);
    ASSERT_TRUE(t);
    t->goTo(21);
    ASSERT_TRUE(t->put("NUMMER", Value(12)));
    ASSERT_TRUE(t->close());
  }
  // By unit and number record 21 comes first in unit 3, four rows above
  // the last. F6 copies it, the copy sorting next to it; back on it, F5.
  p.keys().type({key::kCtrlPgDn, key::kUp, key::kUp, key::kUp, key::kUp, key::kF6, key::kReturn,
                 key::kUp, key::kF5});
  p.keys().typeText("new");
  p.keys().type(key::kReturn);
  p.keys().typeText("neu");
  p.keys().type({key::kReturn, key::kF3});
  AUFNAHME(p.context(), s, 1);
  std::vector<Word> all = words();
  ASSERT_EQ(all.size(), 27u);
  EXPECT_EQ(all[20], (Word{"word21", "Wort21", 3, 12}));
  EXPECT_EQ(all[25], (Word{"word21", "Wort21", 3, 12}));
  EXPECT_EQ(all[26], (Word{"new", "neu", 3, 27}));
}

TEST_F(EntryScreen, EditingShowsTheRecordsNotMarkedDeletedByUnitAndNumber) {
  makeVocabulary(3);
  {
    auto t = openForEntry(p.context(), s);
    ASSERT_TRUE(t);
    t->goTo(1);
    ASSERT_TRUE(t->put("UNIT", Value(9)));
    t->goTo(2);
    ASSERT_TRUE(t->setDeleted(true));
    ASSERT_TRUE(t->close());
  }
  std::vector<std::string> rows;
  p.keys().at([&] {
    for (int r = 3; r <= 5; ++r) {
      rows.push_back(row(p, r));
    }
  });
  p.keys().type(key::kEsc);
  AUFNAHME(p.context(), s, 1);
  EXPECT_EQ(rows, (std::vector<std::string>{gridRow("word3", "Wort3", "   1", "    3"),
                                            gridRow("word1", "Wort1", "   9", "    1"),
                                            gridRow("", "", "    ", "     ")}));
}

TEST_F(EntryScreen, F4AndEscRemoveWordsAndTheRestIsOnDisk) {
  makeVocabulary(3);
  // Delete the first word, then enter one and take it back with Esc.
  p.keys().type({key::kF4, 'j', key::kCtrlPgDn, key::kDown});
  p.keys().typeText("x");
  p.keys().type(key::kReturn);
  p.keys().typeText("y");
  p.keys().type({key::kReturn, key::kEsc, 'j'});
  AUFNAHME(p.context(), s, 1);
  std::vector<bool> deleted;
  std::vector<Word> all = words(&deleted);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(deleted, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(all[3], (Word{"x", "y", 0, 4}));
}

TEST_F(EntryScreen, WithoutATableTheNewTableDialogueComesFirst) {
  p.keys().type('n');
  AUFNAHME(p.context(), s, 0);
  EXPECT_FALSE(fs::exists("VOKTARIS.DBF"));

  p.keys().type('j');
  p.keys().typeText("cat");
  p.keys().type(key::kReturn);
  p.keys().typeText("Katze");
  p.keys().type({key::kReturn, key::kF3});
  AUFNAHME(p.context(), s, 0);
  EXPECT_EQ(words(), (std::vector<Word>{{"cat", "Katze", 0, 1}}));
  for (const char* f : {"VOKTARIS.NTX", "DEUTSCH.NTX", "UNIT.NTX"}) {
    EXPECT_TRUE(fs::exists(f)) << f;
  }
}

TEST_F(EntryScreen, F1ShowsTheScreensChapterInTheGridAndTheEditingChapterInAnEntry) {
  makeVocabulary(3);
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ONLINE_HIL(p.context(), s.NHANDLE, "W/N,N/W", call);
  });
  std::vector<std::string> titles;
  auto title = [&] { titles.push_back(row(p, 7)); };
  p.keys().type(key::kF1);
  p.keys().at(title);
  p.keys().type({key::kEsc, key::kReturn, key::kF1});
  p.keys().at(title);
  p.keys().type({key::kEsc, key::kEsc, key::kEsc});
  AUFNAHME(p.context(), s, 1);
  p.keyboard().setHandler(key::kF1, {});
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_NE(titles[0].find("Vokabeln aufnehmen und bearbeiten"), std::string::npos) << titles[0];
  EXPECT_NE(titles[1].find("Ein Feld bearbeiten"), std::string::npos) << titles[1];
}

// The keys typed after a J/N question or a refusal reach the field: the
// first letter once was taken by the question's wait or thrown away with
// the keys the grid had queued for the empty mandatory column (and, typed
// fast, the letters after it with it).
TEST_F(EntryScreen, EveryLetterTypedAfterAQuestionOrARefusalReachesTheField) {
  struct Case {
    const char* name;
    int mode;
    std::vector<int> before;  // keys up to the question or refusal
    bool typedAhead;          // the word waits already when the grid looks
    Word expected;
  };
  const std::vector<Case> cases = {
      {"N to the question on Esc",
       0,
       {'w', 'o', 'l', 'f', key::kReturn, key::kEsc, 'n'},
       false,
       {"wolf", "Wolf", 0, 4}},
      {"N to the question on Esc, typed fast",
       0,
       {'w', 'o', 'l', 'f', key::kReturn, key::kEsc, 'n'},
       true,
       {"wolf", "Wolf", 0, 4}},
      {"the refusal of Esc after F5",
       1,
       {key::kCtrlPgDn, key::kF5, key::kEsc},
       false,
       {"Wolf", "Wolf", 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("VOKTARIS.DBF");
    for (const char* f : {"VOKTARIS.NTX", "DEUTSCH.NTX", "UNIT.NTX"}) {
      fs::remove(f);
    }
    makeVocabulary(3);
    for (int k : c.before) {
      p.keys().type(k);
    }
    if (c.typedAhead) {
      p.keys().at([this] { p.keys().typeAhead({'W', 'o', 'l', 'f', key::kReturn}); });
    } else {
      p.keys().typeText("Wolf");
      p.keys().type(key::kReturn);
    }
    if (c.mode == 1) {
      p.keys().typeText("Wolf");
      p.keys().type(key::kReturn);
    }
    p.keys().type(key::kF3);
    AUFNAHME(p.context(), s, c.mode);
    std::vector<Word> all = words();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3], c.expected);
  }
}

// The 40-character entry over a 30-wide cell once covered the German word
// and the column lines beside it while it was edited; a stored word longer
// than its cell showed no sign of what the cell cuts off.
TEST_F(EntryScreen, AWordLongerThanItsCellScrollsInItAndACutCellSaysSo) {
  makeVocabulary(1);
  const std::string word = "to be able to do something quickly, too";  // 39
  std::string whileTyping;
  p.keys().typeText(word.substr(0, 35));
  p.keys().at([&] { whileTyping = row(p, 3); });
  p.keys().typeText(word.substr(35));
  p.keys().type(key::kReturn);
  std::string stored;
  p.keys().at([&] { stored = row(p, 3); });
  p.keys().type(key::kF3);
  AUFNAHME(p.context(), s, 1);
  // The cell shows the 30 positions up to the cursor.
  EXPECT_EQ(whileTyping, gridRow(word.substr(6, 30), "Wort1", "   1", "    1"));
  EXPECT_EQ(stored,
            "│" + word.substr(0, 29) + "» │ Wort1" + std::string(26, ' ') + "│     1 │    1│");
  EXPECT_EQ(words()[0].english, word);
}
