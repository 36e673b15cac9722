// The training: judging and scoring on their own, and
// the screens EINHEIT, AUSWAHL and SELEKTION through the key queue.
#include "app/training.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "app/exam_sheets.h"
#include "app/judging.h"
#include "app/menus.h"
#include "app/screens.h"
#include "helpview/helpview.h"
#include "learning/exam_sheets.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "platform/keys.h"
#include "sound/cone.h"
#include "sound/loudspeaker.h"
#include "speech/inventory.h"
#include "vocabulary_fixture.h"

using namespace vok;
using namespace vok::test;
using namespace vok::literals;

namespace {

// ---------------------------------------------------------------- judging

struct JudgeCase {
  const char* name;
  const char* answer;    // UTF-8
  // The trailing blanks matter: judge() must drop the field's padding itself, or no typed answer
  // could equal a stored word.
  const char* solution;  // UTF-8, blank-filled as a field would be
  Judgement expected;
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.answer << " for " << c.solution; }

class Judging : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judging, JudgesTheAnswerAgainstTheStoredWord) {
  // Both texts are converted to CP437 first, where an umlaut is one byte. Lengths and case changes
  // therefore work on characters; in UTF-8 "bär" would have four bytes.
  const JudgeCase& c = GetParam();
  EXPECT_EQ(judge(cp437::fromUtf8(c.answer), cp437::fromUtf8(c.solution)), c.expected)
      << "answer '" << c.answer << "' for '" << c.solution << "'";
}

// The cases pin down three steps. Equal texts after normalising are right, even when both are
// empty. An answer contained in the solution is partly right from three characters on: "ous"
// inside "house" counts, "ho" does not. The rest is wrong, including "houses", which contains the
// solution but is not contained in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Judging,
    ::testing::Values(
        JudgeCase{"SameWord", "house", "house      ", Judgement::kRight},
        JudgeCase{"BlanksAroundAndCase", "  HoUsE ", "house      ", Judgement::kRight},
        JudgeCase{"OneOfTwoMeanings", "home", "house, home", Judgement::kPartly},
        JudgeCase{"TooShortToBePartly", "ho", "house, home", Judgement::kWrong},
        JudgeCase{"ThreeCharactersInside", "OUS", "house      ", Judgement::kPartly},
        JudgeCase{"BothMeanings", "house, home", "house, home  ", Judgement::kRight},
        JudgeCase{"UmlautLowerCase", "bär", "Bär        ", Judgement::kRight},
        JudgeCase{"UmlautUpperCase", "BÄR", "Bär        ", Judgement::kRight},
        JudgeCase{"UmlautsInside", "über", "Übermütig   ", Judgement::kPartly},
        JudgeCase{"EszettStaysAsItIs", "straße", "Straße     ", Judgement::kRight},
        JudgeCase{"EszettIsNoDoubleS", "strasse", "Straße     ", Judgement::kWrong},
        JudgeCase{"EmptyAnswer", "   ", "house      ", Judgement::kWrong},
        JudgeCase{"EmptyAnswerForAnEmptyWord", "", "           ", Judgement::kRight},
        JudgeCase{"LongerThanTheWord", "houses", "house      ", Judgement::kWrong},
        JudgeCase{"InnerBlanksCount", "ice  cream", "ice cream   ", Judgement::kWrong},
        JudgeCase{"OtherWord", "tree", "house      ", Judgement::kWrong}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Normalising, RemovesOuterBlanksAndUpperCasesLettersAndUmlautsOnly) {
  // The inner blanks, ß and é stay as typed. Folding ß to SS would change the length and make
  // "strasse" equal to "Straße", which the judging cases rule out.
  EXPECT_EQ(normaliseAnswer("  äöü ß é x1 "_cp), std::string("ÄÖÜ ß é X1"_cp));
  EXPECT_EQ(normaliseAnswer("     "), "");
}

struct FigureCase {
  long right, partly, wrong;
  // The expected figure is 100 * (right - wrong) / asked, rounded to a whole number; partly right
  // answers enlarge only the divisor.
  long figure;
  const char* mark;  // UTF-8
};

void PrintTo(const FigureCase& c, std::ostream* os) {
  *os << c.right << " right, " << c.partly << " partly, " << c.wrong << " wrong";
}

class Scoring : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Scoring, TheFigureAndTheVerdictFollowTheCounts) {
  const FigureCase& c = GetParam();
  Score sc;
  // The counts are built up through add(), so this also checks that a partly right answer raises
  // asked but leaves score alone.
  for (long i = 0; i < c.right; ++i) {
    sc.add(Judgement::kRight);
  }
  for (long i = 0; i < c.partly; ++i) {
    sc.add(Judgement::kPartly);
  }
  for (long i = 0; i < c.wrong; ++i) {
    sc.add(Judgement::kWrong);
  }
  EXPECT_EQ(sc.asked, c.right + c.partly + c.wrong);
  EXPECT_EQ(sc.score, c.right - c.wrong);
  EXPECT_EQ(performanceFigure(sc), c.figure);
  EXPECT_EQ(cp437::toUtf8(verdictFor(performanceFigure(sc)).mark), c.mark);
}

// For 4 right, 1 partly and 1 wrong the score is 3 of 6 questions, hence 50. Halves are rounded
// away from zero on both sides: 12.5 becomes 13 and -12.5 becomes -13. With nothing asked the
// figure is 0, so the division must be avoided there.
INSTANTIATE_TEST_SUITE_P(Cases, Scoring,
                         ::testing::Values(FigureCase{4, 1, 1, 50, "befriedigend"},
                                           FigureCase{1, 0, 1, 0, "ausreichend"},
                                           FigureCase{0, 0, 1, -100, "ungenügend"},
                                           FigureCase{0, 0, 0, 0, "ausreichend"},
                                           FigureCase{1, 7, 0, 13, "ausreichend"},  // 12.5
                                           FigureCase{0, 7, 1, -13, "mangelhaft"},  // -12.5
                                           FigureCase{2, 1, 0, 67, "gut"},          // 66.7
                                           FigureCase{1, 2, 0, 33, "ausreichend"},  // 33.3
                                           FigureCase{0, 1, 2, -67, "ungenügend"},  // -66.7
                                           FigureCase{3, 0, 0, 100, "sehr gut"}));

struct VerdictCase {
  long figure;
  const char* mark;
  const char* advice;
  const char* said;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << "figure " << c.figure; }

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, EachMarkStartsAboveItsBound) {
  const VerdictCase& c = GetParam();
  const Verdict& v = verdictFor(c.figure);
  EXPECT_EQ(cp437::toUtf8(v.mark), c.mark) << c.figure;
  EXPECT_EQ(cp437::toUtf8(v.advice), c.advice) << c.figure;
  // The spoken form is a string of phoneme names, joined by dashes within a word and parted by a
  // blank between words. It is compared without conversion because it holds ASCII only.
  EXPECT_EQ(v.said, c.said) << c.figure;
}

// The figures stand in pairs around each bound, and the bound itself belongs to the lower mark. 86
// is "sehr gut" but 85 is "gut", and -9 is "ausreichend" but -10 is "mangelhaft". The other bounds
// are 65, 35 and -60.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Verdicts,
    ::testing::Values(
        VerdictCase{100, "sehr gut", "genug trainiert!", "S-EH-R G-OO-T"},
        VerdictCase{86, "sehr gut", "genug trainiert!", "S-EH-R G-OO-T"},
        VerdictCase{85, "gut", "noch etwas trainieren!", "G-OO-T"},
        VerdictCase{66, "gut", "noch etwas trainieren!", "G-OO-T"},
        VerdictCase{65, "befriedigend", "weitertrainieren!", "B-EH-F-R-IH-D-IH-G-EH-N-T"},
        VerdictCase{36, "befriedigend", "weitertrainieren!", "B-EH-F-R-IH-D-IH-G-EH-N-T"},
        VerdictCase{35, "ausreichend", "noch viel trainieren!", "AE-W-S-R-I-CH-EH-N-T"},
        VerdictCase{-9, "ausreichend", "noch viel trainieren!", "AE-W-S-R-I-CH-EH-N-T"},
        VerdictCase{-10, "mangelhaft", "mehr Zeit investieren!", "M-AH-N-G-EH-L-H-AH-F-T"},
        VerdictCase{-59, "mangelhaft", "mehr Zeit investieren!", "M-AH-N-G-EH-L-H-AH-F-T"},
        VerdictCase{-60, "ungenügend", "zwecklos!", "OO-N-G-EH-N-U-G-EH-N-T"},
        VerdictCase{-100, "ungenügend", "zwecklos!", "OO-N-G-EH-N-U-G-EH-N-T"}));

TEST(ScoreTexts, CountsThatDoNotFitTheirPositionsShowAsAsterisks) {
  // The fields are set directly here, since reaching 1000 through add() is not the point. The
  // result window has three positions for a count, so 1000 becomes "***", while the status line
  // has four and still shows it. The figure is 99.9 and rounds to 100.
  Score sc;
  sc.asked = 1000;
  sc.right = 999;
  sc.partly = 1;
  sc.wrong = 0;
  sc.score = 999;
  EXPECT_EQ(resultAsked(sc), "Trainierte Vokabeln:***"_cp);
  EXPECT_EQ(resultRight(sc), "Richtig übersetzt:  999"_cp);
  EXPECT_EQ(resultPartly(sc), "Teilweise richtig:    1"_cp);
  EXPECT_EQ(resultWrong(sc), "Falsch übersetzt:     0"_cp);
  EXPECT_EQ(resultFigure(sc), "Leistungsfaktor:    100"_cp);
  EXPECT_EQ(statusLine1(sc),
            "Von 1000 trainierten Vokabeln wurden 999 richtig, 1 zum Teil richtig und"_cp);

  // Five digits overflow the status line's four positions too. Only the counts turn into
  // asterisks: the figure is computed from the real numbers, -10000 of 10000, and still reads
  // -100.
  sc.asked = 10000;
  sc.right = 0;
  sc.partly = 0;
  sc.wrong = 10000;
  sc.score = -10000;
  EXPECT_EQ(statusLine1(sc),
            "Von **** trainierten Vokabeln wurden 0 richtig, 0 zum Teil richtig und"_cp);
  EXPECT_EQ(statusLine2(sc),
            "**** falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei -100 Prozent!"_cp);
  EXPECT_EQ(resultFigure(sc), "Leistungsfaktor:   -100"_cp);
}

// ---------------------------------------------------------------- screens

class Training : public VocabularyScreen {
 protected:
  // Before the next answer entry, notes the question word; then types the
  // answer, Return, and a key for the pause after the answer.
  // `atPause` looks at the screen in the pause.
  void answer(const std::string& utf8, std::function<void()> atPause = {}) {
    // Queued callbacks run when the program next waits for a key, so this one sees the screen with
    // the question already drawn and the answer field still waiting. The typed keys follow in
    // queue order. An answer of 40 characters must not come through here: the full field ends the
    // entry by itself, Return would then end the pause, and the blank would land in the next
    // question.
    p.keys().at([this] { noteQuestion(); });
    p.keys().typeText(cp437::fromUtf8(utf8));
    p.keys().type(key::kReturn);
    if (atPause) {
      p.keys().at(std::move(atPause));
    }
    p.keys().type(' ');
  }
  // The rows of the result window when it waits, inner text trimmed.
  void noteResult() {
    // Only a look is queued, no key. If the test types nothing more, the result window closes when
    // its time runs out. The rows are cleared first, so a second call in the same test does not
    // append to the first window's rows.
    p.keys().at([this] {
      resultRows.clear();
      for (int r = 7; r <= 18; ++r) {
        resultRows.push_back(row(r));
      }
    });
  }
  // The question word, when the screen waits in the training window.
  void noteQuestion() {
    // The check keeps a callback that fires somewhere else, for example over the result window
    // when a run ended early, from noting a stray row. The list then comes out too short and the
    // test fails on its size.
    if (text(11).find("Übersetzung ein:") != std::string::npos) {
      asked.push_back(text(9, 20, 59));
    }
  }
  bool resultWindowShown() { return text(8).find("Trainingsergebnis") != std::string::npos; }
  // Row 7 + i of the result window as it was shown.
  std::string resultRow(std::size_t i) const {
    // Returning a marker instead of indexing past the end gives a readable failure when the result
    // window never appeared and resultRows is empty.
    return i < resultRows.size() ? resultRows[i] : "(no result window)";
  }
  std::vector<std::string> comments(int field) {
    // The six empty lists tell H_TEXTAR how many fields to split each line into. Fields 0, 2 and 4
    // hold the shown remarks for right, partly right and wrong answers, and the field after each
    // holds its spoken form.
    Value lists(List(6, Value(List{})));
    EXPECT_EQ(H_TEXTAR(ctx(), s.NHANDLE, "MELDUNGEN", lists), 0);
    std::vector<std::string> out;
    for (const Value& v : lists.list()[static_cast<std::size_t>(field)].list()) {
      out.push_back(cp437::toUtf8(v.textOr("")));
    }
    return out;
  }
  // The remark on row 19, without the blanks around it.
  std::string remarkShown() {
    std::string t = text(19, 18, 61);
    // text() already drops trailing blanks, so only the leading ones are cut here. An empty row
    // gives npos, which must not reach substr().
    std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
  }
  static bool contains(const std::vector<std::string>& v, const std::string& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  }

  std::vector<std::string> asked;
  std::vector<std::string> resultRows;
};

// The units are mixed on purpose, so that file order and unit order differ. Unit 2 has three
// words, one of them with two meanings for partly right answers. Unit 3 has a single word, which
// makes its only question predictable whatever the question order.
const std::vector<Word> kThreeUnits = {
    {2, "house", "Haus"}, {1, "tree", "Baum"},     {2, "house, home", "Heim"},
    {3, "bear", "Bär"},   {2, "street", "Straße"}, {1, "dog", "Hund"},
};

TEST_F(Training, ARunShowsItsWindowTheWordTheSolutionTheRemarkAndTheScore) {
  makeVocabulary(kThreeUnits);
  // The whole screen is kept, to show at the end that the training window, the result window and
  // the status rows all gave back what they covered.
  std::string before = p.dump();
  bool checked = false;
  p.keys().at([&] {
    EXPECT_EQ(row(3), centred("Deutsch / Englisch"));
    EXPECT_EQ(text(5, 17, 17), "┌");
    EXPECT_EQ(text(5, 62, 62), "┐");
    EXPECT_EQ(text(20, 17, 17), "└");
    EXPECT_EQ(row(7), framed(17, 62, "Die deutsche Form einer Vokabel ist:"));
    EXPECT_EQ(row(9), rowWith({{17, "│"}, {62, "│"}, {20, "Haus"}}));
    EXPECT_TRUE(attrsAre(9, 20, 59, standardOf(kColorQuestion)));
    EXPECT_EQ(row(11), framed(17, 62, "Geben Sie die englische Übersetzung ein:"));
    EXPECT_TRUE(attrsAre(13, 20, 59, standardOf(kColorInput)));
    EXPECT_EQ(text(13, 20, 59), "");
    checked = true;
  });
  p.keys().typeText("house");
  p.keys().type(key::kReturn);
  bool afterAnswer = false;
  p.keys().at([&] {
    EXPECT_EQ(row(15), framed(17, 62, "Die tatsächliche Übersetzung ist:"));
    EXPECT_EQ(row(17), rowWith({{17, "│"}, {62, "│"}, {20, "house"}}));
    EXPECT_TRUE(attrsAre(17, 20, 59, standardOf(kColorSolution)));
    EXPECT_TRUE(contains(comments(0), remarkShown()));
    EXPECT_EQ(row(23),
              centred("Von 1 trainierten Vokabeln wurden 1 richtig, 0 zum Teil richtig und"));
    EXPECT_EQ(row(24), centred("0 falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei 100 "
                               "Prozent!"));
    EXPECT_TRUE(attrsAre(23, 0, kLastCol, standardOf(kColorMessage)));
    afterAnswer = true;
  });
  // Unit 2 still has two unasked words, so without this Esc the run would go on. The result must
  // therefore count one word, not three.
  p.keys().type(key::kEsc);  // in the pause: the run ends
  noteResult();
  SELEKTION(ctx(), s, 2, 2);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(afterAnswer);
  ASSERT_EQ(resultRows.size(), 12u);
  EXPECT_EQ(resultRow(1), framed(26, 52, "Trainingsergebnis"));
  // The frame's corners stand in columns 26 and 52, which leaves columns 27 to 51 for the line: 25
  // characters. They are appended one by one because each is a multi-byte UTF-8 sequence and
  // cannot be given to std::string's fill constructor as a char.
  EXPECT_EQ(resultRow(0), rowWith({{26, "┌" + [] {
                                      std::string line;
                                      for (int i = 0; i < 25; ++i) {
                                        line += "─";
                                      }
                                      return line;
                                    }() + "┐"}}));
  EXPECT_EQ(resultRow(3), rowWith({{26, "│"}, {52, "│"}, {28, "Trainierte Vokabeln:  1"}}));
  EXPECT_EQ(resultRow(4), rowWith({{26, "│"}, {52, "│"}, {28, "Richtig übersetzt:    1"}}));
  EXPECT_EQ(resultRow(5), rowWith({{26, "│"}, {52, "│"}, {28, "Teilweise richtig:    0"}}));
  EXPECT_EQ(resultRow(6), rowWith({{26, "│"}, {52, "│"}, {28, "Falsch übersetzt:     0"}}));
  EXPECT_EQ(resultRow(7), rowWith({{26, "│"}, {52, "│"}, {28, "Leistungsfaktor:    100"}}));
  EXPECT_EQ(resultRow(9), framed(26, 52, "sehr gut"));
  EXPECT_EQ(resultRow(10), framed(26, 52, "genug trainiert!"));
  EXPECT_EQ(p.dump(), before);
  // Besides the characters, the current colour setting has to be put back, or whatever is drawn
  // next would inherit the training's colours.
  EXPECT_EQ(p.screen().colorText(), "W/N,N/W");
}

TEST_F(Training, EnglishToGermanShowsTheEnglishWordAndAsksForTheGermanOne) {
  makeVocabulary(kThreeUnits);
  s.NSPRACHE = 1;
  p.keys().at([&] {
    EXPECT_EQ(row(3), centred("Englisch / Deutsch"));
    EXPECT_EQ(row(7), framed(17, 62, "Die englische Form einer Vokabel ist:"));
    EXPECT_EQ(row(11), framed(17, 62, "Geben Sie die deutsche Übersetzung ein:"));
  });
  // The answer is typed in capitals, yet the solution row must show the word as stored:
  // normalising serves the comparison only and must not leak into the display.
  answer("BÄR", [&] { EXPECT_EQ(text(17, 20, 59), "Bär"); });
  noteResult();
  SELEKTION(ctx(), s, 3, 3);
  EXPECT_EQ(asked, (std::vector<std::string>{"bear"}));
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    1"));
}

TEST_F(Training, RightPartlyRightAndWrongAnswersAreCountedAndRemarked) {
  makeVocabulary(kThreeUnits);
  std::vector<std::string> remarks;
  // The remark is chosen from several lines, so the test cannot expect a fixed text. It notes what
  // was shown and later looks it up in the column that belongs to the judgement.
  auto noteRemark = [&] { remarks.push_back(remarkShown()); };
  answer("house", noteRemark);  // Haus: right
  answer("home", noteRemark);   // Heim: house, home, partly right
  answer("road", [&] {          // Straße: street, wrong
    noteRemark();
    EXPECT_EQ(row(23),
              centred("Von 3 trainierten Vokabeln wurden 1 richtig, 1 zum Teil richtig und"));
    EXPECT_EQ(row(24),
              centred("1 falsch beantwortet. Der aktuelle Leistungsfaktor liegt bei 0 Prozent!"));
  });
  noteResult();
  SELEKTION(ctx(), s, 2, 2);
  ASSERT_EQ(remarks.size(), 3u);
  EXPECT_TRUE(contains(comments(0), remarks[0])) << remarks[0];
  EXPECT_TRUE(contains(comments(2), remarks[1])) << remarks[1];
  EXPECT_TRUE(contains(comments(4), remarks[2])) << remarks[2];
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  3"));
  // One right and one wrong answer cancel out: the score is 0 of 3 questions, so the figure is 0
  // although a word was known.
  EXPECT_EQ(resultRow(7), framed(26, 52, "Leistungsfaktor:      0"));
  EXPECT_EQ(resultRow(9), framed(26, 52, "ausreichend"));
}

TEST_F(Training, ANamedMistakeIsNotedBelowTheSolutionAndGradedByItsKind) {
  makeVocabulary(kThreeUnits);
  // This setting changes the outcome of all three answers. Under the plain rule "huose" and "the
  // street" would be wrong, as neither is contained in the solution, and "home" would be partly
  // right. Here the first two become partly right and "home" is right, each with a note naming the
  // reason.
  s.settings.NBEWERT = kJudgeTypo;
  std::vector<std::string> notes;
  std::vector<std::string> remarks;
  auto noteBoth = [&] {
    notes.push_back(text(18, 18, 61));
    remarks.push_back(remarkShown());
  };
  answer("huose", noteBoth);       // Haus: house, two letters swapped
  answer("home", noteBoth);        // Heim: house, home, one of two meanings
  answer("the street", noteBoth);  // Straße: street, an article too many
  noteResult();
  SELEKTION(ctx(), s, 2, 2);
  // Row 18 inside the frame, as text() gives it: without trailing blanks.
  auto inside = [](const std::string& utf8) {
    // Columns 18 to 61 lie inside the frame, 44 in all. substr() counts bytes, so the cut matches
    // the columns only while the note is ASCII, as the three below are.
    std::string t = centred(utf8).substr(18, 44);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], inside("Zwei Buchstaben vertauscht"));
  EXPECT_EQ(notes[1], inside("Auch: house"));
  EXPECT_EQ(notes[2], inside("Ohne Artikel"));
  EXPECT_TRUE(contains(comments(2), remarks[0])) << remarks[0];
  EXPECT_TRUE(contains(comments(0), remarks[1])) << "a right answer with a slip: " << remarks[1];
  EXPECT_TRUE(contains(comments(2), remarks[2])) << remarks[2];
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    1"));
  EXPECT_EQ(resultRow(5), framed(26, 52, "Teilweise richtig:    2"));
  // The extra result row counts notes, not errors: "home" was judged right but is still among the
  // three.
  EXPECT_EQ(resultRow(8), framed(26, 52, "Davon mit Hinweis:    3"));
  auto runs = learning::readRuns(ctx().files, {});
  ASSERT_TRUE(runs.isOk());
  ASSERT_EQ(runs->size(), 1u);
  // The run record stores one count for each kind of mistake, whatever the judgement: BEDEUT for
  // "home", ARTIKEL for "the street" and DREHER for "huose".
  EXPECT_EQ(runs->front().mistakes, "BEDEUT=1 ARTIKEL=1 DREHER=1");
}

struct BoundaryRun {
  int right, partly, wrong;
  const char* figureRow;
  const char* mark;
};

void PrintTo(const BoundaryRun& c, std::ostream* os) {
  *os << c.right << " right, " << c.partly << " partly, " << c.wrong << " wrong";
}

class TrainingVerdict : public Training, public ::testing::WithParamInterface<BoundaryRun> {};

TEST_P(TrainingVerdict, TheResultWindowShowsTheMarkAtItsBoundary) {
  const BoundaryRun& c = GetParam();
  std::vector<Word> words;
  int n = c.right + c.partly + c.wrong;
  words.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Numbers from 100 give every word the same length and the common start "word1", which the
    // partly right answers below rely on.
    words.push_back({1, "word" + std::to_string(100 + i), "Wort"});
  }
  makeVocabulary(words);
  // Order 3 asks by number, so the i-th queued answer meets the i-th word. In a random order the
  // prepared answers would not fit their questions.
  s.settings.NMODUS = 3;
  for (int i = 0; i < n; ++i) {
    std::string w = "word" + std::to_string(100 + i);
    // The first c.right answers are the full word. The next c.partly are its first five
    // characters: "word1" is contained in "word107" and long enough to count as partly right. The
    // remaining ones, "nein", occur in no word.
    answer(i < c.right ? w : i < c.right + c.partly ? w.substr(0, 5) : "nein");
  }
  noteResult();
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(resultRows.size(), 12u);
  EXPECT_EQ(resultRow(7), rowWith({{26, "│"}, {52, "│"}, {28, c.figureRow}}));
  EXPECT_EQ(resultRow(9), framed(26, 52, c.mark));
}

// Each figure lies exactly on a bound and must show the lower mark: 17 of 20 is 85, 13 of 20 is
// 65, 7 of 20 is 35, -1 of 10 is -10 and -3 of 5 is -60.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TrainingVerdict,
    ::testing::Values(BoundaryRun{17, 3, 0, "Leistungsfaktor:     85", "gut"},
                      BoundaryRun{13, 7, 0, "Leistungsfaktor:     65", "befriedigend"},
                      BoundaryRun{7, 13, 0, "Leistungsfaktor:     35", "ausreichend"},
                      BoundaryRun{0, 9, 1, "Leistungsfaktor:    -10", "mangelhaft"},
                      BoundaryRun{0, 2, 3, "Leistungsfaktor:    -60", "ungenügend"}));

TEST_F(Training, OrderThreeAsksTheUnitsWordsInNumberOrder) {
  makeVocabulary(kThreeUnits);
  s.settings.NMODUS = 3;
  // Three answers for three words and no Esc: the run has to end by itself after the last word of
  // the unit.
  for (int i = 0; i < 3; ++i) {
    answer("x");
  }
  noteResult();
  SELEKTION(ctx(), s, 2, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"Haus", "Heim", "Straße"}));
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  3"));
}

TEST_F(Training, OrderThreeAsksExactlyWhatTheUnitFilterLetsThroughInIndexOrder) {
  // Units mixed through the file, deleted words, the ends of the unit range,
  // a negative unit, and a negative NUMMER that sorts its word below the
  // first key of its unit.
  std::vector<Word> words = {{5, "a", "A5"},       {0, "b", "B0"},   {9999, "c", "C9999"},
                             {5, "d", "D5", true}, {-3, "e", "E-3"}, {6, "f", "F6"},
                             {4, "g", "G4"},       {5, "h", "H5"},   {0, "i", "I0", true},
                             {9999, "j", "J9999"}, {6, "k", "K6"},   {5, "l", "L5"}};
  makeVocabulary(words);
  {
    // The block destroys the table object before the runs start, so the changed NUMMER is not held
    // by a table still in use here.
    auto t = openForTraining(ctx(), s);
    ASSERT_TRUE(t);
    t->goTo(8);  // H5 with a negative NUMMER: its key lies below unit 5's
    ASSERT_TRUE(t->put("NUMMER", Value(-5.0)));
  }
  struct Range {
    int first, last;
  };
  // Range 0 to 0 contains a deleted word beside a live one, -5 to 4 starts below the negative
  // unit, and 9999 to 9999 is the upper end. Range 7 to 9998 matches no unit and leads to the
  // message instead of a run.
  for (Range r : {Range{0, 9999}, Range{5, 5}, Range{5, 6}, Range{0, 0}, Range{9999, 9999},
                  Range{-5, 4}, Range{7, 9998}}) {
    std::vector<std::string> filtered;
    {
      auto t = openForTraining(ctx(), s);
      ASSERT_TRUE(t);
      ASSERT_TRUE(t->setFilter(vocabulary::kFilterUnits,
                               {{"nAnfang", Value(r.first)}, {"nEnde", Value(r.last)}}));
      // The expected list comes from a plain walk with the unit filter set. It is taken in the
      // table's own order, so the comparison below checks the sequence as well as the selection.
      for (t->goTop(); !t->eof(); t->skip(1)) {
        std::string g = cp437::toUtf8(t->get("DEUTSCH").textOr(""));
        // Fields are filled with blanks to their width, while the noted questions come without
        // them. For an entirely blank field npos + 1 wraps to 0, which gives an empty string.
        filtered.push_back(g.substr(0, g.find_last_not_of(' ') + 1));
      }
    }
    // asked collects over the whole test, so it has to start empty for each range.
    asked.clear();
    for (std::size_t i = 0; i < filtered.size(); ++i) {
      answer("x");
    }
    p.keys().type(key::kEsc);  // the result window, or the message of an empty selection
    // The range before ended with Esc, and a run that finds Esc as the last key asks no question.
    // Without this line every range after the first would note nothing.
    ctx().keyboard.setLastKey(key::kReturn);
    SELEKTION(ctx(), s, r.first, r.last);
    EXPECT_EQ(asked, filtered) << r.first << " to " << r.last;
    // An empty queue shows that each prepared answer met a question; leftover keys would mean that
    // the run ended too soon.
    EXPECT_TRUE(p.keys().empty()) << r.first << " to " << r.last;
  }
}

TEST_F(Training, AUnitIndexFoundDamagedWhileTheUnitsAreGatheredStillGivesTheWholeUnit) {
  // Units mixed through the file; a byte spoilt in UNIT.NTX's second leaf,
  // which only the walk through unit 2 reads.
  std::vector<Word> words;
  std::vector<std::string> unitTwo;
  for (int i = 1; i <= 600; ++i) {
    // Units follow 1 + i % 3, so i = 1 is in unit 2, i = 2 in unit 3 and i = 3 in unit 1. Each
    // unit gets 200 words, and unit 2 takes W1, W4, W7 and so on up to W598.
    words.push_back({1 + i % 3, "w" + std::to_string(i), "W" + std::to_string(i)});
    if (1 + i % 3 == 2) {
      unitTwo.push_back("W" + std::to_string(i));
    }
  }
  makeVocabulary(words);
  const std::filesystem::path ntx = vocab() / "UNIT.NTX";
  std::string bytes = readFile(ntx);
  // The byte spoilt below is found by its page, so the layout has to be checked first. With
  // another number of words or another page size the offset could hit the header or a different
  // leaf.
  ASSERT_EQ(bytes.size(), 4096u * 5) << "a header, three leaves, the root";
  // Page 0 is the header and page 1 the first leaf, so offset 2 * 4096 + 100 = 8292 lies in the
  // second leaf. XOR with a nonzero mask changes the byte whatever it held before.
  bytes[2 * 4096 + 100] ^= 0x55;
  writeFile(ntx, bytes);
  for (std::size_t i = 0; i < unitTwo.size(); ++i) {
    answer("x");
  }
  p.keys().type(key::kEsc);
  SELEKTION(ctx(), s, 2, 2);
  // Neither a missing nor a doubled word is accepted, nor a changed order: finding the damage
  // halfway must not leave a partial list or append a second one to it.
  EXPECT_EQ(asked, unitTwo);
}

TEST_F(Training, OrderOneAsksEveryWordOnceAndThenShowsTheResult) {
  std::vector<Word> words;
  for (int i = 1; i <= 5; ++i) {
    words.push_back({4, "w" + std::to_string(i), "W" + std::to_string(i)});
  }
  makeVocabulary(words);
  s.settings.NMODUS = 1;
  for (int i = 0; i < 5; ++i) {
    answer("x");
  }
  noteResult();
  p.keys().typeText("x");  // would be a sixth answer: the result window takes it
  SELEKTION(ctx(), s, 4, 4);
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_TRUE(p.keys().empty());
  // Five questions with five different words mean that none was repeated and none left out. The
  // order is not checked here, since it is random.
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 5u);
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  5"));
  EXPECT_EQ(resultRow(6), framed(26, 52, "Falsch übersetzt:     5"));
}

TEST_F(Training, OrderOneWithAFixedRandomNumberSearchesUpwardsThenDownwards) {
  std::vector<Word> words;
  for (int i = 1; i <= 5; ++i) {
    words.push_back({4, "w" + std::to_string(i), "W" + std::to_string(i)});
  }
  makeVocabulary(words);
  s.settings.NMODUS = 1;
  ctx().random = [] { return 3; };  // start position 4
  for (int i = 0; i < 5; ++i) {
    answer("x");
  }
  SELEKTION(ctx(), s, 4, 4);
  ASSERT_EQ(asked.size(), 5u);
  std::vector<std::string> expected;
  // Each draw starts again at position 4. The first takes 4, the second finds it used and goes up
  // to 5. From the third on nothing is free above, so the search turns downwards and takes 3, 2
  // and 1.
  for (int k : {4, 5, 3, 2, 1}) {
    expected.push_back("W" + std::to_string(k));
  }
  EXPECT_EQ(asked, expected);
}

TEST_F(Training, OrderTwoGoesOnUntilEscAndNeverRepeatsAWordAboveThreeWords) {
  std::vector<Word> words;
  for (int i = 1; i <= 4; ++i) {
    words.push_back({1, "w" + std::to_string(i), "W" + std::to_string(i)});
  }
  makeVocabulary(words);
  s.settings.NMODUS = 2;
  for (int i = 0; i < 30; ++i) {
    answer("x");
  }
  p.keys().type(key::kEsc);  // the 31st question
  noteResult();
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(asked.size(), 30u);
  // Only neighbours are compared: in this order a word may return later, just not directly after
  // itself.
  for (std::size_t i = 1; i < asked.size(); ++i) {
    EXPECT_NE(asked[i], asked[i - 1]) << i;
  }
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 4u);
  // Thirty questions were asked about four words, so the row speaks of questions instead of
  // trained words.
  EXPECT_EQ(resultRow(3), framed(26, 52, "Gestellte Fragen:    30"));
}

TEST_F(Training, OrderTwoOverTwoWordsMayAskTheSameWordAgainAtOnce) {
  makeVocabulary({{1, "a1", "A1"}, {1, "a2", "A2"}});
  s.settings.NMODUS = 2;
  // With the random number fixed at 0 each draw lands on the first word. A ban on direct repeats
  // would have to bring in A2, so three times A1 shows that no such ban applies to two words.
  ctx().random = [] { return 0; };
  for (int i = 0; i < 3; ++i) {
    answer("a1");
  }
  p.keys().type(key::kEsc);
  SELEKTION(ctx(), s, 1, 1);
  EXPECT_EQ(asked, std::vector<std::string>(3, "A1"));
}

TEST_F(Training, EscBeforeTheFirstAnswerShowsAnEmptyResult) {
  makeVocabulary(kThreeUnits);
  std::string before = p.dump();
  // Esc in the answer field ends the run without judging anything, so the open question is not
  // counted as wrong.
  p.keys().type(key::kEsc);
  noteResult();
  SELEKTION(ctx(), s, 0, 9999);
  ASSERT_EQ(resultRows.size(), 12u);
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  0"));
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    0"));
  EXPECT_EQ(resultRow(5), framed(26, 52, "Teilweise richtig:    0"));
  EXPECT_EQ(resultRow(6), framed(26, 52, "Falsch übersetzt:     0"));
  EXPECT_EQ(resultRow(7), framed(26, 52, "Leistungsfaktor:      0"));
  // Nothing asked gives the figure 0, and 0 falls into the range of "ausreichend", so even an
  // empty run shows a mark.
  EXPECT_EQ(resultRow(9), framed(26, 52, "ausreichend"));
  EXPECT_EQ(resultRow(10), framed(26, 52, "noch viel trainieren!"));
  EXPECT_EQ(p.dump(), before);
}

TEST_F(Training, AnEscReadBeforeTheRunAsksNoQuestion) {
  makeVocabulary(kThreeUnits);
  // The run looks at the last key read, not only at new ones. A caller that left with Esc can thus
  // pass its wish to stop on to the run.
  ctx().keyboard.setLastKey(key::kEsc);
  bool firstWaitIsTheResult = false;
  // Both callbacks run at the same wait, as no key lies between them. If a question came first,
  // this one would store false.
  p.keys().at([&] { firstWaitIsTheResult = resultWindowShown(); });
  noteResult();
  SELEKTION(ctx(), s, 0, 9999);
  EXPECT_TRUE(firstWaitIsTheResult);
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  0"));
}

TEST_F(Training, UnitsWithoutWordsGiveTheirMessageAndTheScreenComesBack) {
  // Unit 6 exists in the file only through a deleted word, so a check that counted deleted records
  // would start a run with nothing to ask.
  makeVocabulary({{1, "a", "A"}, {6, "gone", "weg", true}});
  std::string before = p.dump();
  bool shown = false;
  p.keys().at([&] {
    EXPECT_EQ(row(10), framed(24, 55, "In den gewählten"));
    EXPECT_EQ(row(11), framed(24, 55, "Lerneinheiten"));
    EXPECT_EQ(row(12), framed(24, 55, "sind keine Vokabeln"));
    EXPECT_EQ(row(13), framed(24, 55, "vorhanden!"));
    EXPECT_EQ(text(15, 24, 24), "└");
    shown = true;
  });
  double start = p.clock().now();
  SELEKTION(ctx(), s, 6, 6);  // only a deleted word there
  EXPECT_TRUE(shown);
  // No key is queued, so the message stays for its full time. The platform's clock is simulated,
  // and the four seconds can be compared exactly.
  EXPECT_DOUBLE_EQ(p.clock().now() - start, 4.0);
  EXPECT_EQ(p.dump(), before);
}

TEST_F(Training, WithoutATableTheMissingTableMessageShows) {
  bool shown = false;
  // No vocabulary was made in this test, so the table cannot be opened and the message about the
  // missing database must come first.
  p.keys().at([&] {
    EXPECT_EQ(row(10), framed(24, 55, "Die benötigte Datenbank"));
    shown = true;
  });
  SELEKTION(ctx(), s, 0, 9999);
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Training, WithoutTheCommentSectionTheRunReturnsWithoutAWord) {
  makeVocabulary(kThreeUnits);
  writeFile(bin() / "OTHER.HLP", helpFileBytes({{"MTRAINING", "CTitel;CHinweis\n"}}));
  // The session now reads from a help file that has a menu section but no MELDUNGEN, so the run
  // cannot load its remarks.
  s.NHANDLE = H_OPENP(ctx(), "OTHER.HLP", 0);
  ASSERT_GE(s.NHANDLE, 0);
  p.keys().type({'x', key::kReturn});
  SELEKTION(ctx(), s, 0, 9999);
  // Both keys must still be queued: the run has to give up before it waits for input, or it would
  // eat keys meant for the caller.
  EXPECT_EQ(p.keys().remaining(), 2u);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Training, UnitsZeroAndNineThousandNineHundredNinetyNineBelongToAllUnits) {
  makeVocabulary({{9999, "last", "Letzte"}, {5, "mid", "Mitte"}, {0, "first", "Erste"}});
  for (int i = 0; i < 3; ++i) {
    answer("x");
  }
  SELEKTION(ctx(), s, 0, 9999);
  // The words were stored in the order 9999, 5, 0 and are asked sorted by unit. Both ends of the
  // range belong to it, so neither outer word may drop out.
  EXPECT_EQ(asked, (std::vector<std::string>{"Erste", "Mitte", "Letzte"}));
}

// The answer field once held 33 characters: a word of 34 to 40 could never
// be answered right, and the rest of what was typed went to the next
// question.
TEST_F(Training, AWordOfBlanksUmlautsAndFortyCharactersIsJudgedAsTyped) {
  const std::string longWord = "to be able to do something quickly";  // 34 characters
  makeVocabulary({{1, "", "leer"},
                  {1, "Äpfel und Öl", "Umlaute"},
                  {1, longWord, "lang"},
                  {1, std::string(40, 'z'), std::string(40, 'Z')},
                  {1, "chair", "Stuhl"}});
  answer("");              // the empty word: an empty answer is right
  answer("äpfel und öl");  // right
  answer(longWord);        // right
  // 40 characters fill the field and end the entry without Return; the
  // key after them is the pause's.
  p.keys().at([this] { noteQuestion(); });
  // These keys are queued by hand, as answer() would add a Return that the full field no longer
  // needs.
  p.keys().typeText(std::string(40, 'z'));
  p.keys().type(' ');
  // Nothing of the 40-character solution is left beside the next question.
  std::string answerRows;
  // This look is queued before answer() adds its own, and both run at the same wait, with the next
  // question on the screen. Blank rows give empty strings, so a single leftover character in rows
  // 13 to 17 makes the joined text non-empty.
  p.keys().at([&] {
    for (int r = 13; r <= 17; ++r) {
      answerRows += text(r, 18, 61);
    }
  });
  answer("chair");
  noteResult();
  SELEKTION(ctx(), s, 1, 1);
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0], "leer");
  EXPECT_EQ(asked[3], std::string(40, 'Z'));
  EXPECT_EQ(answerRows, "");
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    5"));
  // A word cut at the field's end would be contained in its solution and count as partly right, so
  // this row would give away a field that is too short.
  EXPECT_EQ(resultRow(5), framed(26, 52, "Teilweise richtig:    0"));
}

TEST_F(Training, AuswahlAsksForTheUnitAndTrainsIt) {
  makeVocabulary(kThreeUnits);
  bool prompt = false;
  p.keys().at([&] {
    EXPECT_EQ(row(10), framed(24, 55, "Bitte geben Sie"));
    EXPECT_EQ(row(11), framed(24, 55, "die Nummer der gewünschten"));
    EXPECT_EQ(row(12), framed(24, 55, "Lerneinheit ein:"));
    EXPECT_EQ(text(14, 38, 41), "   1");
    prompt = true;
  });
  // The prompt offers 1 in a field four columns wide. The typed 3 replaces it, otherwise another
  // unit than 3 would be trained.
  p.keys().type({'3', key::kReturn});
  answer("bear");
  noteResult();
  AUSWAHL(ctx(), s);
  EXPECT_TRUE(prompt);
  EXPECT_EQ(asked, (std::vector<std::string>{"Bär"}));
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    1"));
}

// The unit prompt once took a minus sign: "-3" trained no unit and said
// there were no words.
TEST_F(Training, TheUnitPromptTakesDigitsOnly) {
  makeVocabulary(kThreeUnits);
  // The minus sign and the point are dropped, which leaves 3, and the word of unit 3 is asked.
  p.keys().type({'-', '3', '.', key::kReturn});
  answer("bear");
  noteResult();
  AUSWAHL(ctx(), s);
  EXPECT_EQ(asked, (std::vector<std::string>{"Bär"}));
}

TEST_F(Training, EscInTheUnitPromptGoesStraightToTheResult) {
  makeVocabulary(kThreeUnits);
  // The digit is already typed when Esc comes. The unit must still not be trained: Esc stays the
  // last key read, and a run that finds it there goes directly to its result.
  p.keys().type({'3', key::kEsc});
  bool firstWaitIsTheResult = false;
  p.keys().at([&] { firstWaitIsTheResult = resultWindowShown(); });
  noteResult();
  AUSWAHL(ctx(), s);
  EXPECT_TRUE(firstWaitIsTheResult);
  EXPECT_EQ(resultRow(3), framed(26, 52, "Trainierte Vokabeln:  0"));
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(Training, TheUnitMenuTrainsTheChosenUnitsAndComesBack) {
  // Unit 10 lies just below the open-ended item for units 11 and above. Its word must not turn up
  // among the questions, which checks the lower end of that item.
  makeVocabulary({{1, "tree", "Baum"},
                  {2, "house", "Haus"},
                  {11, "eleven", "Elf"},
                  {12, "twelve", "Zwölf"},
                  {10, "ten", "Zehn"}});
  using namespace key;
  // Item 4, the second unit: one question, then Esc in the result window.
  p.keys().type({kDown, kDown, kDown, kReturn});
  answer("x");
  p.keys().type(kEsc);
  // Item 13, units 11 and above, highlighted from item 4 on.
  p.keys().type({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kReturn});
  // Two answers are needed, because the last item covers units 11 and 12 in one run.
  answer("x");
  answer("x");
  p.keys().type({kEsc, kEsc});  // result window, then the menu
  EINHEIT(ctx(), s);
  EXPECT_EQ(asked, (std::vector<std::string>{"Haus", "Elf", "Zwölf"}));
}

TEST_F(Training, F1InTheAnswerFieldShowsTheHelpChapterOfTheRun) {
  makeVocabulary(kThreeUnits);
  ctx().keyboard.setHandler(key::kF1, [this](const HandlerCall& call) {
    ONLINE_HIL(ctx(), s.NHANDLE, s.color(kColorHelp), call);
  });
  bool help = false;
  p.keys().type(key::kF1);
  p.keys().at([&] { help = p.dump().find("Das Training") != std::string::npos; });
  p.keys().type(key::kEsc);  // leaves the help; the answer field waits again
  // The word of unit 3 is "bear", so "house" is wrong. The point is that the text reaches the
  // answer field whole after the help was left, and that a remark follows.
  answer("house", [&] { EXPECT_FALSE(remarkShown().empty()); });
  noteResult();
  SELEKTION(ctx(), s, 3, 3);
  // The handler refers to this test's fixture, so it is taken out again before the fixture goes
  // away.
  ctx().keyboard.setHandler(key::kF1, {});
  EXPECT_TRUE(help);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(resultRow(6), framed(26, 52, "Falsch übersetzt:     1"));
}

TEST_F(Training, WordsAreSpokenOnlyWithChoiceTwoAndRemarksBelowThree) {
  makeVocabulary(kThreeUnits);
  startSpeech();
  struct Run {
    int voice;
    std::size_t phrases;  // solution, remark, verdict
    double seconds;       // pause after the solution, 30 s after the answer, result
  };
  // Choice 2 speaks the solution, the remark and the verdict, and adds one second after the
  // solution. Choice 1 leaves out the solution, choice 3 says nothing. The two long waits of 30
  // seconds are the same in all three, which gives 61, 60 and 60.
  for (Run run : {Run{2, 3, 61.0}, Run{1, 2, 60.0}, Run{3, 0, 60.0}}) {
    s.settings.NVOICE = run.voice;
    // The list of spoken phrases goes on growing over the three runs, so each run is measured from
    // where the one before it stopped.
    std::size_t spokenBefore = spoken().size();
    ctx().keyboard.setLastKey(key::kReturn);  // as the menu leaves it
    p.keys().typeText("house");
    p.keys().type(key::kReturn);
    // Nothing more typed: the pauses run out, Esc ends the next question.
    double start = p.clock().now();
    SELEKTION(speechContext(), s, 2, 2);
    EXPECT_DOUBLE_EQ(p.clock().now() - start, run.seconds) << run.voice;
    ASSERT_EQ(spoken().size() - spokenBefore, run.phrases) << run.voice;
    if (run.voice == 2) {
      // Each spoken phrase comes with the screen as it stood at that moment. This shows the order
      // of drawing and speaking: the solution is said while the remark row is still empty, and the
      // remark only once it can be read.
      const Screen& solution = spoken()[spokenBefore];
      EXPECT_EQ(text(solution, 17, 20, 59), "house");
      EXPECT_EQ(text(solution, 19, 18, 61), "") << "the remark comes after the word";
      const Screen& remark = spoken()[spokenBefore + 1];
      EXPECT_NE(text(remark, 19, 18, 61), "");
      const Screen& verdict = spoken()[spokenBefore + 2];
      EXPECT_EQ(verdict.rowUtf8(16), framed(26, 52, "sehr gut"));
    }
    if (run.voice == 1) {
      EXPECT_NE(text(spoken()[spokenBefore], 19, 18, 61), "");
    }
  }
}

TEST_F(Training, EnglishQuestionWordsAreSpokenBeforeTheAnswerIsTaken) {
  makeVocabulary(kThreeUnits);
  startSpeech();
  s.NSPRACHE = 1;
  s.settings.NVOICE = 2;
  // 99 is a count that cannot occur here, so the test also fails when the callback never runs.
  std::size_t spokenAtEntry = 99;
  p.keys().at([&] { spokenAtEntry = spoken().size(); });
  answer("Bär");
  p.keys().type(key::kEsc);
  SELEKTION(speechContext(), s, 3, 3);
  EXPECT_EQ(spokenAtEntry, 1u);
  ASSERT_GE(spoken().size(), 1u);
  EXPECT_EQ(text(spoken()[0], 9, 20, 59), "bear");
  // The answer field is still blank when the word is said, so speaking does not wait for the first
  // key.
  EXPECT_EQ(text(spoken()[0], 13, 23, 55), "");
  // Word, remark and verdict; the German solution is not spoken.
  EXPECT_EQ(spoken().size(), 3u);
}

TEST_F(Training, ADictationSpeaksTheWordShowsNothingAndF2SaysItAgain) {
  makeVocabulary(kThreeUnits);
  startSpeech();
  s.NSPRACHE = kDictationDirection;
  s.settings.NVOICE = 3;  // no remarks: what is said is the dictation alone
  std::size_t spokenAtEntry = 99;
  // The starting text keeps an empty row apart from a look that never took place; an empty string
  // at the start would let the check below pass without a question.
  std::string shown = "(not asked)";
  p.keys().at([&] {
    spokenAtEntry = spoken().size();
    shown = text(9, 18, 61);
  });
  // F2 must be handled inside the answer field without ending the entry or leaving a character in
  // it, as "house" follows directly and has to be judged right.
  p.keys().type(key::kF2);
  p.keys().typeText("house");
  p.keys().type(key::kReturn);
  p.keys().type(' ');
  p.keys().type(key::kEsc);
  noteResult();
  SELEKTION(speechContext(), s, 2, 2);
  EXPECT_EQ(spokenAtEntry, 1u) << "the word is said before the answer is taken";
  EXPECT_EQ(shown, "") << "a dictation shows no word";
  // The first word, F2, and the second word before Esc ends the run.
  ASSERT_EQ(spoken().size(), 3u);
  EXPECT_NE(text(spoken()[0], 3, 0, kLastCol).find("Diktat"), std::string::npos);
  EXPECT_EQ(resultRow(4), framed(26, 52, "Richtig übersetzt:    1"));
}

TEST_F(Training, WithoutASoundDeviceTheDictationSaysSoAndTheMenuOffersTheOthers) {
  makeVocabulary(kThreeUnits);
  startSpeech();
  std::string box;
  std::string menuAfter;
  // Two steps down lead to the third item, the dictation. Nothing has been marked as heard on the
  // simulated sound device, so the choice is answered with the message.
  p.keys().type(key::kDown);
  p.keys().type(key::kDown);
  p.keys().type(key::kReturn);
  p.keys().at([&] { box = text(10, 24, 55) + "|" + text(11, 24, 55); });
  p.keys().type(' ');
  // The menu has to be back after the message, still listing the dictation beside the other
  // directions: the item is refused when chosen, not hidden.
  p.keys().at([&] { menuAfter = p.dump(); });
  p.keys().type(key::kEsc);
  TRAINING(speechContext(), s);
  EXPECT_NE(box.find("Für das Diktat fehlt"), std::string::npos) << box;
  EXPECT_NE(box.find("eine Tonausgabe."), std::string::npos) << box;
  EXPECT_NE(menuAfter.find("Deutsch nach Englisch"), std::string::npos);
  EXPECT_NE(menuAfter.find("Hördiktat: Englisch hören und schreiben"), std::string::npos);

  p.sound().heard = true;
  EXPECT_TRUE(dictationPossible(speechContext(), s));
}

TEST_F(Training, ADictationSoundsAsTheSpeechToolRecordsTheWordInAWavFile) {
  makeVocabulary({{1, "house", "Haus"}});
  // The word through the emulated loudspeaker into the captured sound, as
  // the trainer plays it.
  LoudspeakerPort port(p.sound());
  // The derived context differs from the platform's only in its speaker, so the word goes through
  // the same training code as before but ends up in p.sound().
  Context heard = derive(p.context(), {.speaker = &port});
  std::filesystem::copy_file(bin() / "VOKTARIS.BIN", vocab() / speech::kSampleFileName);
  speech::SpeechEngine engine(heard);
  ASSERT_EQ(engine.V_INIT(), speech::kInitOk);
  // The delay must equal the one passed to voktaris-speak below. Resolution and spacing are not
  // passed there, so 1 and 2 have to agree with the values that program uses unasked. Any
  // difference changes the length of the sound and the comparison fails.
  engine.V_SETDELAY(40);
  engine.V_SETRES(1);
  engine.V_SETSPACE(2);
  s.speech = &engine;
  s.NSPRACHE = kDictationDirection;
  s.settings.NVOICE = 3;
  // Esc at the first question ends the run after the word was said once. A repeat or a second word
  // would add samples that the recording lacks.
  p.keys().type(key::kEsc);
  SELEKTION(heard, s, 1, 1);
  ASSERT_FALSE(p.sound().pcm.empty());

  // The same word recorded by voktaris-speak with the same speed.
  const std::filesystem::path wav = vocab() / "house.wav";
  // The paths stand in single quotes, so blanks in them do no harm; a path with a single quote in
  // it would break the command.
  const std::string command = "cd '" + vocab().string() + "' && '" +
                              (std::filesystem::path(VOK_BIN_DIR) / "voktaris-speak").string() +
                              "' --no-dictionary --delay 40 --wav '" + wav.string() + "' house";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  // A plain PCM WAV file has a header of 44 bytes, and the samples after it take two bytes each.
  // The size check above keeps the subtraction from wrapping around.
  std::vector<int16_t> recorded((bytes.size() - 44) / 2);
  // Copying the bytes avoids reading them through a misaligned pointer. It takes the file's
  // little-endian samples as they are, so it assumes a little-endian machine.
  std::memcpy(recorded.data(), bytes.data() + 44, recorded.size() * 2);
  EXPECT_EQ(p.sound().pcmRate, kOutputRate);
  EXPECT_EQ(p.sound().pcm, recorded) << "the dictation did not sound as the recording of house";
}

TEST_F(Training, ADictationCountsAWordThatSoundsTheSameAsPartlyRight) {
  makeVocabulary({{1, "there", "dort"}, {1, "write", "schreiben"}});
  startSpeech(true);
  s.NSPRACHE = kDictationDirection;
  s.settings.NVOICE = 3;
  std::vector<std::string> notes;
  auto noteIt = [&] { notes.push_back(text(18, 18, 61)); };
  // Neither answer is contained in its solution, so spelling alone would make both wrong. Only the
  // equal sound of "their" and "there", and of "right" and "write", lifts them to partly right.
  answer("their", noteIt);
  answer("right", noteIt);
  noteResult();
  SELEKTION(speechContext(), s, 1, 1);
  ASSERT_EQ(notes.size(), 2u);
  for (const std::string& n : notes) {
    EXPECT_NE(n.find("gleich klingendes Wort"), std::string::npos) << n;
  }
  EXPECT_EQ(resultRow(5), framed(26, 52, "Teilweise richtig:    2"));
  // Dictation has states and log records of its own, the kind of mistake logged.
  auto log = learning::readReviews(ctx().files, "", {});
  ASSERT_TRUE(log.isOk());
  ASSERT_EQ(log->size(), 2u);
  for (const learning::ReviewRecord& r : *log) {
    EXPECT_EQ(r.direction, learning::kDictation);
    EXPECT_EQ(r.mistake, "KLANG");
  }
}

TEST_F(Training, AnExamSheetsMarksEndedWithEscAreKeptOnlyWhenTheUserSaysSo) {
  makeVocabulary(kThreeUnits);
  learning::Sheet sheet;
  sheet.printed = {learning::nowOf(p.clock()).day - 1, 36000};
  sheet.first = sheet.last = 2;
  // Two lines are needed: one gets a mark and the other stays open, so that Esc comes in the
  // middle of the sheet and the question about saving has to appear.
  sheet.lines = {{"house", "Haus", learning::kToEnglish},
                 {"street", "Straße"_cp.bytes().data(), learning::kToGerman}};
  ASSERT_TRUE(learning::storeSheet(ctx().files, "", {}, sheet).isOk());

  std::string unknown;
  // Only one sheet was stored, and the runs below find it under number 1, so 7 is unknown.
  p.keys().typeText("7");
  p.keys().type(key::kReturn);
  p.keys().at([&] { unknown = text(10, 17, 62) + "|" + text(11, 17, 62); });
  TESTEINTRA(ctx(), s);
  EXPECT_NE(unknown.find("Test Nr. 7 ist nicht gespeichert:"), std::string::npos) << unknown;

  struct Run {
    char answer;
    std::size_t logged;
    bool keptAfter;
  };
  // The order matters. Answering "n" must leave both the log and the sheet untouched, so the
  // second run can enter the same sheet again. Answering "j" logs the one mark given and removes
  // the sheet, after which no further run could use it.
  for (Run run : {Run{'n', 0, true}, Run{'j', 1, false}}) {
    std::string question;
    p.keys().typeText("1");
    p.keys().type(key::kReturn);
    p.keys().type('x');  // no mark: the line stays
    p.keys().type('R');
    p.keys().type(key::kEsc);
    p.keys().at([&] { question = text(14, 11, 68) + "|" + text(15, 11, 68); });
    p.keys().type(run.answer);
    TESTEINTRA(ctx(), s);
    EXPECT_NE(question.find("gespeichert werden? (J/N)"), std::string::npos) << question;
    auto log = learning::readReviews(ctx().files, "", {});
    ASSERT_TRUE(log.isOk());
    EXPECT_EQ(log->size(), run.logged) << run.answer;
    auto kept = learning::findSheet(ctx().files, "", {}, 1);
    ASSERT_TRUE(kept.isOk());
    EXPECT_EQ(kept->has_value(), run.keptAfter) << run.answer;
  }
}

// Regression: the marks went into the learning files without their rescue,
// so a damaged weights file gave way to the defaults without a word, and a
// damaged side table lost the marks.
TEST_F(Training, AnExamSheetsMarksGoIntoRescuedLearningFilesEachRescueSaid) {
  makeVocabulary(kThreeUnits);
  learning::Sheet sheet;
  sheet.printed = {learning::nowOf(p.clock()).day - 1, 36000};
  sheet.first = sheet.last = 2;
  sheet.lines = {{"house", "Haus", learning::kToEnglish}};
  ASSERT_TRUE(learning::storeSheet(ctx().files, "", {}, sheet).isOk());
  // Both files get contents that are no table at all, so reading them has to fail and the rescue
  // must set in before the mark is stored.
  writeFile("LERNGEW.DBF", "no weights in here");
  writeFile("LERNSTAN.DBF", "no states in here");
  std::vector<std::string> shown;
  // One look covers two rows of the message box, so the later line about the default weights is
  // noted together with the file's name.
  auto look = [&] { shown.push_back(text(10, 17, 62) + "|" + text(13, 17, 62)); };
  p.keys().typeText("1");
  p.keys().type(key::kReturn);
  // The sheet has a single line, so this mark completes it and no question about saving comes
  // between. The three waits that follow are the two rescue messages and the closing one, each
  // ended by a blank.
  p.keys().type('R');
  p.keys().at(look);
  p.keys().type(' ');
  p.keys().at(look);
  p.keys().type(' ');
  p.keys().at(look);
  p.keys().type(' ');
  TESTEINTRA(ctx(), s);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0].find("LERNSTAN.DBF war beschädigt."), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("LERNGEW.DBF war beschädigt."), std::string::npos) << shown[1];
  EXPECT_NE(shown[1].find("Standardgewichte."), std::string::npos) << shown[1];
  EXPECT_NE(shown[2].find("Test Nr. 1: 1 Noten eingetragen"), std::string::npos) << shown[2];
  // The damaged contents must survive under the backup name, byte for byte, so that nothing is
  // lost when the defaults take over.
  EXPECT_EQ(readFile("LERNGEW-1.BAK"), "no weights in here");
  auto log = learning::readReviews(ctx().files, "", {});
  ASSERT_TRUE(log.isOk());
  EXPECT_EQ(log->size(), 1u);
}

// ------------------------------------------------------------ help file

class DeliveredComments : public VocabularyScreen {};

TEST_F(DeliveredComments, MeldungenHoldsTwelveSetsOfShownAndSpokenComments) {
  // Six lists for six fields: a shown remark and its spoken form for each of the three judgements.
  Value lists(List(6, Value(List{})));
  ASSERT_EQ(H_TEXTAR(ctx(), s.NHANDLE, "MELDUNGEN", lists), 0);
  const List& shown = lists.list()[0].list();
  ASSERT_GE(shown.size(), 12u);
  std::set<std::string> names;
  for (int code = 1; code <= speech::phoneme::kSampledCodes; ++code) {
    // A pause is not written by name in the comments, it comes from the blank between words. Its
    // name is therefore left out, and a text that spells it is reported as unknown.
    if (code != speech::phoneme::kPause) {
      names.insert(std::string(speech::phoneme::kNames[code]));
    }
  }
  names.insert("I");
  for (std::size_t f = 0; f < 6; ++f) {
    const List& column = lists.list()[f].list();
    // A remark and its spoken form belong together by their line number, so a shorter column would
    // pair texts with the wrong sound or run out of entries.
    ASSERT_EQ(column.size(), shown.size()) << "field " << f + 1;
    for (std::size_t line = 0; line < column.size(); ++line) {
      ASSERT_TRUE(column[line].isText()) << "line " << line + 1 << " field " << f + 1;
      const std::string& t = column[line].text();
      ASSERT_FALSE(t.empty()) << "line " << line + 1 << " field " << f + 1;
      if (f % 2 == 0) {
        // The texts are CP437, so the size in bytes is the width in columns. 44 columns fit
        // between the frame lines in columns 17 and 62.
        EXPECT_LE(t.size(), 44u) << "remark wider than the training window: " << t;
        continue;
      }
      std::istringstream words(t);
      int count = 0;
      for (std::string word; words >> word; ++count) {
        std::size_t at = 0;
        while (true) {
          std::size_t dash = word.find('-', at);
          // For "G-OO-T" the cuts are "G" from 0, "OO" from 2 and "T" from 5. At the last name no
          // dash is left, and npos as the length takes the rest. A doubled dash gives an empty
          // name, which is not in the set and is reported.
          std::string name = word.substr(at, dash == std::string::npos ? dash : dash - at);
          EXPECT_TRUE(names.count(name)) << "unknown phoneme '" << name << "' in " << t;
          if (dash == std::string::npos) {
            break;
          }
          at = dash + 1;
        }
      }
      EXPECT_GT(count, 0) << t;
      EXPECT_EQ(t.find("  "), std::string::npos) << "a doubled blank adds a pause: " << t;
    }
  }
}

TEST_F(DeliveredComments, TheTrainingAndSearchScreensHaveTheirHelpChapters) {
  for (const char* name : {"EINHEIT", "AUSWAHL", "SELEKTION", "SUCHEN", "MTRAINING"}) {
    Text bytes;
    // XTEXTBLOCK gives the length of the section, so a chapter that exists but is empty fails here
    // as well.
    EXPECT_GT(XTEXTBLOCK(ctx(), s.NHANDLE, name, bytes), 0) << name;
  }
}

}  // namespace

// F1 once counted as "any key" in the timed waits: it ended the pause after
// an answer or the result window instead of showing the help.
TEST_F(Training, F1DuringThePauseAndTheResultWindowShowsTheHelpAndTheWaitGoesOn) {
  makeVocabulary(kThreeUnits);
  ctx().keyboard.setHandler(key::kF1, [this](const HandlerCall& call) {
    ONLINE_HIL(ctx(), s.NHANDLE, s.color(kColorHelp), call);
  });
  std::vector<std::string> seen;
  auto look = [&](const char* what) {
    // The text is captured by value because the callback runs long after look() has returned, when
    // its parameter is gone. The other captures outlive the run.
    p.keys().at([&, what] {
      bool help = p.dump().find("Das Training") != std::string::npos;
      seen.push_back(std::string(what) + (help ? " help" : "") +
                     (resultWindowShown() ? " result" : "") +
                     (remarkShown().empty() ? "" : " remark"));
    });
  };
  p.keys().typeText("bear");
  // F1 follows directly after Return, so it arrives in the timed pause after the answer and not in
  // the answer field.
  p.keys().type({key::kReturn, key::kF1});
  look("pause");
  p.keys().type(key::kEsc);  // leaves the help: the pause goes on
  look("after");
  // The same key has two meanings in turn: the first Esc only closed the help, and this one, back
  // in the pause, ends the run.
  p.keys().type(key::kEsc);  // ends the run
  p.keys().type(key::kF1);
  look("result");
  p.keys().type(key::kEsc);
  look("after");
  p.keys().type(' ');
  SELEKTION(ctx(), s, 3, 3);
  ctx().keyboard.setHandler(key::kF1, {});
  // The second and fourth entries matter most: after the help is left, the remark or the result
  // window is on the screen again and the program is still waiting there.
  EXPECT_EQ(seen, (std::vector<std::string>{"pause help remark", "after remark", "result help",
                                            "after result"}));
}

// "genau" was the one menu item written in lower case, and the main menu's
// hint for the settings left out the judging of answers.
TEST_F(DeliveredComments, EveryMenuItemIsCapitalisedAndTheSettingsHintNamesTheJudging) {
  for (const char* name :
       {"MHAUPT", "MSPRACHE1", "MSPRACHE2", "MDATENVERW", "MEINSTELL", "MSTRUKTUR", "MLERNMODUS",
        "MSPRACHE", "MBEWERTUNG", "MTRAINING", "MFARBWAHL"}) {
    // Two lists, because each menu line holds an item and its hint, separated by a semicolon.
    Value pair(List{Value(List{}), Value(List{})});
    ASSERT_GE(H_TEXTAR(ctx(), s.NHANDLE, name, pair, ";", false, true), 0) << name;
    for (const Value& item : pair.list()[0].list()) {
      std::string t = item.textOr("");
      // Items may be indented, so the first visible character is looked for. For an item of blanks
      // only, npos erases everything and the check below reports it.
      t.erase(0, t.find_first_not_of(' '));
      ASSERT_FALSE(t.empty()) << name;
      const auto first = static_cast<uint8_t>(t[0]);
      // The test asks whether upper-casing changes the character, so umlauts are covered and a
      // leading digit passes.
      EXPECT_TRUE(cp437::upper(first) == first) << name << ": " << cp437::toUtf8(t);
    }
  }
  Value main(List{Value(List{}), Value(List{})});
  ASSERT_GE(H_TEXTAR(ctx(), s.NHANDLE, "MHAUPT", main, ";", false, true), 0);
  // The hint is picked by its position, so a line added further up in MHAUPT shifts it and the
  // index must follow.
  const std::string hint = cp437::toUtf8(main.list()[1].list()[6].textOr(""));
  EXPECT_NE(hint.find("Bewertung"), std::string::npos) << hint;
}

// Questions and words differ when a word is asked again: the result window
// once said 13 "Trainierte Vokabeln" for 12 words.
TEST(ScoreTexts, AWordAskedAgainMakesTheCountsSayQuestions) {
  Score sc;
  sc.asked = 13;
  sc.words = 12;
  sc.right = 12;
  sc.wrong = 1;
  sc.score = 11;
  EXPECT_EQ(resultAsked(sc), "Gestellte Fragen:    13"_cp);
  EXPECT_EQ(statusLine1(sc),
            "Von 13 Fragen zu 12 Vokabeln wurden 12 richtig, 0 zum Teil richtig und"_cp);
  // With as many words as questions nothing was repeated, and both texts return to the plain
  // wording. The label depends on comparing the two counts, not on the question order.
  sc.words = 13;
  EXPECT_EQ(resultAsked(sc), "Trainierte Vokabeln: 13"_cp);
  EXPECT_EQ(statusLine1(sc),
            "Von 13 trainierten Vokabeln wurden 12 richtig, 0 zum Teil richtig und"_cp);
}
