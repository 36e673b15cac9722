// Judging and scoring of a training run, without screen or table: the
// answer's normalisation and judgement, the running counters, the
// performance figure, the verdict in school marks, and the texts of the
// running status lines and of the result window.
//
// All texts are code page 437. Upper case is the program's own (a-z and
// ä ö ü; ß and everything else stay), so "bär" and "BÄR" are the same answer.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vok {

enum class Judgement { kRight, kPartly, kWrong };

// Leading and trailing blanks removed, then upper case.
std::string normaliseAnswer(std::string_view text);

// How strictly answers are judged (the setting NBEWERT).
enum JudgingRule : int {
  kJudgeExactly = 1,  // the rules below and nothing else
  kJudgeUmlauts = 2,  // also: Ä, Ö, Ü, ß written as AE, OE, UE, SS
  kJudgeTypo = 3,     // also: one typing error in an answer of 5 characters or more
};

// With kJudgeExactly: right when the normalised answer equals the
// normalised solution; partly right when the normalised answer has at least
// 3 characters and occurs inside the upper-case solution; wrong otherwise
// (an empty answer too, unless the solution is empty). The other settings
// judge as assess() below. A rule above 3 acts as 3, one below 1 as 1.
Judgement judge(std::string_view answer, std::string_view solution, int rule = kJudgeExactly);

// Whether a and b are at most one edit apart (as above).
bool oneEditApart(std::string_view a, std::string_view b);

// What was wrong with an answer, as a teacher would name it. kNone: as
// stored; kContained and kOther are the plain partly right and wrong.
enum class Mistake : int {
  kNone = 0,
  kCase,        // letter case only (right)
  kUmlaut,      // Ä, Ö, Ü or ß written out (right)
  kOneMeaning,  // one or some of the meanings the solution lists (right)
  kOptional,    // a part in parentheses left out (right)
  kArticle,     // an article or "to" missing or too many (partly)
  kOrder,       // the same words in another order (partly)
  kTypo,        // one letter added, left out or replaced (partly)
  kSwap,        // two neighbouring letters swapped (partly)
  kHomophone,   // written otherwise but spoken alike, in a dictation (partly)
  kContained,   // a piece of the solution (partly)
  kOther,       // wrong
};
inline constexpr int kMistakeKinds = static_cast<int>(Mistake::kOther) + 1;

struct Assessment {
  Judgement judgement = Judgement::kWrong;
  Mistake mistake = Mistake::kOther;
  Text note;  // one short line for the row below the solution; empty: none
};

// The judgement with the mistake named. With kJudgeExactly it is judge()
// and says nothing more (kNone, kContained or kOther, no note). Otherwise,
// the first that fits: the classes above in their order, where kTypo and
// kSwap need kJudgeTypo and a typo lies in a word of at least 5 letters of
// the solution; then the piece of the solution (partly), else wrong.
// Answer and solution are code page 437; the solution may be blank-filled.
Assessment assess(std::string_view answer, std::string_view solution, int rule = kJudgeExactly);

// A few German words for the kind of mistake, for counts.
TextView mistakeName(Mistake m);
// The kind as the review log keeps it, at most 8 letters; empty for kNone
// and kOther, which name nothing.
std::string_view mistakeCode(Mistake m);

// The counters of one run.
struct Score {
  long asked = 0;  // questions, answered
  long words = 0;  // different words among them (a word asked again counts once)
  long right = 0;
  long partly = 0;
  long wrong = 0;
  long score = 0;  // +1 right, -1 wrong
  // Answers by the mistake they showed (kNone for answers as stored).
  std::array<long, kMistakeKinds> mistakes{};

  void add(Judgement j);
  void add(const Assessment& a);
};

// score / asked * 100, rounded to a whole number with halves away from
// zero; 0 when nothing was asked. Between -100 and 100.
long performanceFigure(const Score& s);

struct Verdict {
  TextView mark;          // row 16 of the result window
  TextView advice;        // row 17
  std::string_view said;  // phonetic string
};

// The first mark whose lower bound (exclusive) the figure is above:
// 85 "sehr gut", 65 "gut", 35 "befriedigend", -10 "ausreichend",
// -60 "mangelhaft", otherwise "ungenügend".
const Verdict& verdictFor(long figure);

// `n` right-aligned in `width` positions; asterisks when it does not fit.
Text fixedWidth(long n, int width);

// The two running lines under the training window (rows 23 and 24); the
// numbers without blanks, a count above 9999 as "****". When a word was
// asked more than once, the first line counts the questions and the words.
Text statusLine1(const Score& s);
Text statusLine2(const Score& s);

// Rows 10 to 14 of the result window: the four counts in 3 positions and
// the figure in 4. The first counts the words trained, or, when a word was
// asked more than once, the questions asked.
Text resultAsked(const Score& s);
Text resultRight(const Score& s);
Text resultPartly(const Score& s);
Text resultWrong(const Score& s);
Text resultFigure(const Score& s);
// Row 15 when mistakes are named: the answers that got a note, in 3.
Text resultNoted(const Score& s);
// Answers that got a note: every kind but kNone and kOther.
long notedAnswers(const Score& s);
// The kinds a run named with their counts, "TIPP=2 ARTIKEL=1", in the
// order of the kinds; empty when it named none.
std::string mistakeSummary(const Score& s);

}  // namespace vok
