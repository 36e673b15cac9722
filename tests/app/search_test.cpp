// SUCHEN through the key queue: the search window, the soft seek, F2
// stepping, the key put back after a pair was shown, and the messages.
#include <gtest/gtest.h>

#include "app/screens.h"
#include "platform/keys.h"
#include "vocabulary_fixture.h"

using namespace vok;
using namespace vok::test;

namespace {

class Search : public VocabularyScreen {
 protected:
  // Types a search word and Return; `atShow` looks at the screen when it
  // waits after the search.
  void search(const std::string& utf8, std::function<void()> atShow = {}) {
    p.keys().typeText(cp437::fromUtf8(utf8));
    p.keys().type(key::kReturn);
    if (atShow) {
      p.keys().at(std::move(atShow));
    }
  }
  // The pair shown: the word searched for (row 14) and its translation
  // (row 18), or the message on row 12 when nothing is shown.
  std::string shown() {
    if (text(14, 19, 60).empty()) {
      return "-" + trimmed(text(12, 19, 60));
    }
    return trimmed(text(14, 19, 60)) + " = " + trimmed(text(18, 19, 60));
  }
  static std::string trimmed(const std::string& t) {
    std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
  }
  void note() {
    p.keys().at([this] { seen.push_back(shown()); });
  }

  std::vector<std::string> seen;
};

const std::vector<Word> kWords = {
    {1, "house", "Haus"},
    {1, "tree", "Baum"},
    {2, "international trade", "Außenhandel"},
    {2, "international law", "Völkerrecht"},
    {3, "bear", "Bär"},
    {3, "apple", "Apfel"},
    {3, "zebra", "Zebra", true},  // deleted: never shown
};

TEST_F(Search, TheWindowTheKeyHelpAndTheFoundPairInTheGermanSearch) {
  makeVocabulary(kWords);
  std::string before = p.dump();
  p.keys().at([&] {
    EXPECT_EQ(row(4), centred("Deutsch / Englisch"));
    EXPECT_EQ(text(6, 17, 17), "┌");
    EXPECT_EQ(text(20, 62, 62), "┘");
    EXPECT_EQ(row(8), framed(17, 62, "Geben Sie die Deutsche Suchvokabel ein:"));
    EXPECT_TRUE(attrsAre(10, 23, 55, standardOf(kColorInput)));
    EXPECT_EQ(row(24),
              centred("Nächste Suchvokabel <Ret>  alphabetisch nächste Vokabel <F2>  Ende <Esc>"));
  });
  search("bär", [&] {
    EXPECT_EQ(row(12), framed(17, 62, "Die gefundene Deutsche Vokabel ist:"));
    EXPECT_EQ(row(14), rowWith({{17, "│"}, {62, "│"}, {20, "Bär"}}));
    EXPECT_TRUE(attrsAre(14, 20, 59, standardOf(kColorQuestion)));
    EXPECT_EQ(row(16), framed(17, 62, "Die englische Übersetzung lautet:"));
    EXPECT_EQ(row(18), rowWith({{17, "│"}, {62, "│"}, {20, "bear"}}));
    EXPECT_TRUE(attrsAre(18, 20, 59, standardOf(kColorQuestion)));
  });
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_TRUE(p.keys().empty());
  EXPECT_EQ(p.dump(), before);
  EXPECT_EQ(p.screen().colorText(), "W/N,N/W");
}

TEST_F(Search, TheEnglishSearchShowsItsPairInTheSolutionColour) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  p.keys().at([&] {
    EXPECT_EQ(row(4), centred("Englisch / Deutsch"));
    EXPECT_EQ(row(8), framed(17, 62, "Geben Sie die Englische Suchvokabel ein:"));
  });
  search("HOUSE", [&] {
    EXPECT_EQ(row(12), framed(17, 62, "Die gefundene Englische Vokabel ist:"));
    EXPECT_EQ(row(16), framed(17, 62, "Die deutsche Übersetzung lautet:"));
    EXPECT_TRUE(attrsAre(14, 20, 59, standardOf(kColorSolution)));
    EXPECT_TRUE(attrsAre(18, 20, 59, standardOf(kColorSolution)));
    seen.push_back(shown());
  });
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"house = Haus"}));
}

TEST_F(Search, ABeginningFindsTheFirstWordFromItOnInAnyLetterCase) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  search("Ho");  // house
  note();
  p.keys().type('x');  // a character key starts the next search
  search("c");         // nothing begins with c: the next word, house
  note();
  p.keys().type(key::kReturn);
  search("TR");  // tree
  note();
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"house = Haus", "house = Haus", "tree = Baum"}));
}

TEST_F(Search, OnlyTenCharactersCountAndF2StepsThroughTheWordsSharingThem) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  // "international" agrees in its first 10 characters with both phrases:
  // they come in index order, the record order among equal keys.
  search("internationalXYZ");
  note();
  p.keys().type(key::kF2);
  note();
  p.keys().type(key::kF2);
  note();
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"international trade = Außenhandel",
                                            "international law = Völkerrecht", "tree = Baum"}));
}

TEST_F(Search, F2OnTheLastWordStartsTheNextSearchAsIfReturnHadBeenPressed) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  bool nextEntry = false;
  search("tree");
  note();
  p.keys().type(key::kF2);  // past the last word (zebra is deleted)
  p.keys().at([&] {
    nextEntry = text(14, 19, 60).empty() && text(12, 19, 60).empty();
    EXPECT_EQ(p.keyboard().lastKey(), key::kReturn);
  });
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"tree = Baum"}));
  EXPECT_TRUE(nextEntry);
  EXPECT_TRUE(p.keys().empty());
}

TEST_F(Search, TheKeyThatEndsTheShowingIsReadAgainAndEscLeaves) {
  makeVocabulary(kWords);
  search("haus");
  p.keys().type(key::kEsc);  // put back, read again: the screen ends
  p.keys().type('q');        // never read
  SUCHEN(ctx(), s);
  EXPECT_EQ(p.keys().remaining(), 1u);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Search, AfterThirtySecondsWithoutAKeyTheNextSearchStartsAtOnce) {
  makeVocabulary(kWords);
  search("haus");
  // Nothing more typed: the showing times out once, then the next entry
  // waits for ever and gets Esc.
  double start = p.clock().now();
  SUCHEN(ctx(), s);
  EXPECT_DOUBLE_EQ(p.clock().now() - start, 30.0);
}

TEST_F(Search, AnEmptyEntryOrAKeyBehindTheLastOneIsNotFound) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  search("");
  note();
  p.keys().type('x');
  search("zz");  // behind tree; the deleted zebra does not count
  note();
  p.keys().type(key::kEsc);  // Esc after the message leaves
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"-Die Variable wurde nicht gefunden!",
                                            "-Die Variable wurde nicht gefunden!"}));
  EXPECT_TRUE(p.keys().empty());
}

TEST_F(Search, AnEntryStartingWithABlankLandsOnTheFirstWord) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  search(" zebra");
  note();
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"apple = Apfel"}));
}

TEST_F(Search, UmlautsAreFoundWithTheirBaseLetters) {
  makeVocabulary(kWords);
  search("volker");  // Völkerrecht sorts with Volker...
  note();
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  EXPECT_EQ(seen, (std::vector<std::string>{"Völkerrecht = international law"}));
}

TEST_F(Search, ATableWithOnlyDeletedWordsGivesItsMessage) {
  makeVocabulary({{1, "gone", "weg", true}});
  bool shown = false;
  p.keys().at([&] {
    EXPECT_EQ(row(10), framed(24, 55, "In der Datenbank"));
    EXPECT_EQ(row(11), framed(24, 55, "VOKTARIS.DBF"));
    EXPECT_EQ(row(12), framed(24, 55, "in diesem Verzeichnis"));
    EXPECT_EQ(row(13), framed(24, 55, "sind keine Vokabeln"));
    EXPECT_EQ(row(14), framed(24, 55, "vorhanden!"));
    EXPECT_EQ(text(16, 55, 55), "┘");
    shown = true;
  });
  double start = p.clock().now();
  SUCHEN(ctx(), s);
  EXPECT_TRUE(shown);
  EXPECT_DOUBLE_EQ(p.clock().now() - start, 4.0);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Search, WithoutATableTheMissingTableMessageShows) {
  bool shown = false;
  p.keys().at([&] {
    EXPECT_EQ(row(13), framed(24, 55, "nicht vorhanden!"));
    shown = true;
  });
  SUCHEN(ctx(), s);
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Search, TheEnglishWordOfEveryPairIsSpokenOnlyWithChoiceTwo) {
  makeVocabulary(kWords);
  startSpeech();
  for (int voice : {1, 2, 3}) {
    for (int direction : {0, 1}) {
      s.settings.NVOICE = voice;
      s.NSUCHE = direction;
      ctx().keyboard.setLastKey(key::kReturn);
      std::size_t before = spoken().size();
      search(direction == 0 ? "haus" : "house");
      p.keys().type(key::kF2);
      p.keys().type(key::kEsc);
      SUCHEN(speechContext(), s);
      ASSERT_EQ(spoken().size() - before, voice == 2 ? 2u : 0u) << voice << " " << direction;
      if (voice == 2) {
        // The English word is on the screen as it is spoken.
        const Screen& first = spoken()[before];
        EXPECT_EQ(text(first, direction == 0 ? 18 : 14, 20, 59), "house");
      }
    }
  }
}

}  // namespace

// F1 once ended the showing of a word (as any key does) instead of running
// its handler; now it shows the help and the word stays.
TEST_F(Search, F1WhileAWordIsShownRunsTheHelpAndTheWordStays) {
  makeVocabulary(kWords);
  s.NSUCHE = 1;
  std::vector<std::string> helpIn;
  ctx().keyboard.setHandler(key::kF1,
                            [&](const HandlerCall& call) { helpIn.push_back(call.function); });
  search("bear");
  p.keys().type(key::kF1);
  note();
  p.keys().type(key::kF2);  // still the showing: F2 steps on
  note();
  p.keys().type(key::kEsc);
  SUCHEN(ctx(), s);
  ctx().keyboard.setHandler(key::kF1, {});
  EXPECT_EQ(helpIn, (std::vector<std::string>{"SUCHEN"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"bear = Bär", "house = Haus"}));
}
