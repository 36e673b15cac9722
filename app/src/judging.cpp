/*
 * Compares a typed answer with the stored solution and turns the outcome into counts, a percentage
 * and the texts that show them. assess() does the comparing: it brings both texts into one plain
 * form and tries its rules from a full match down to a mere piece of the solution, and the first
 * rule that fits decides judgement, kind of mistake and note. Score::add() counts these,
 * performanceFigure() derives the percentage and verdictFor() picks the words for it. Texts are
 * strings of code page 437 with one byte for each character, so sizes in bytes are sizes in
 * characters.
 */
#include "app/judging.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace vok {
using namespace vok::literals;

namespace {

// The result is a view into the argument and must not outlive it. Only blanks are removed, not
// tabs; a text of nothing but blanks gives an empty view.
std::string_view trimBlanks(std::string_view t) {
  std::size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  std::size_t last = t.find_last_not_of(' ');
  return t.substr(first, last - first + 1);
}

// Upper-case text with Ä, Ö, Ü, ß written out as AE, OE, UE, SS.
std::string spellUmlauts(std::string_view upper) {
  static constexpr TextView kAe = "Ä"_cp;
  static constexpr TextView kOe = "Ö"_cp;
  static constexpr TextView kUe = "Ü"_cp;
  static constexpr TextView kSz = "ß"_cp;
  // Expects upper case, as a small umlaut would pass through unchanged. The result can be longer
  // than the input, so positions and lengths taken before and after do not match: a word of 4
  // characters with one Ä comes out with 5.
  std::string out;
  out.reserve(upper.size() + 4);
  for (char c : upper) {
    if (c == kAe[0]) {
      out += "AE";
    } else if (c == kOe[0]) {
      out += "OE";
    } else if (c == kUe[0]) {
      out += "UE";
    } else if (c == kSz[0]) {
      out += "SS";
    } else {
      out += c;
    }
  }
  return out;
}

// A count in the running line: its digits, or "****" above 9999.
Text runningNumber(long n) {
  // fixedWidth() supplies the asterisks for numbers that are too long, and the padding blanks are
  // trimmed off again for use inside a sentence.
  Text t = fixedWidth(n, 4);
  std::string_view b = t.bytes();
  return Text::ofBytes(std::string(trimBlanks(b)));
}

}  // namespace

std::string normaliseAnswer(std::string_view text) { return cp437::upper(trimBlanks(text)); }

// True for equal texts and for texts one insertion, deletion, replacement or swap of neighbours
// apart. The shorter text is made a, so a deletion is handled as an insertion into the other one,
// and the rest after the first difference decides.
bool oneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  if (b.size() - a.size() > 1) {
    return false;
  }
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) {
    ++i;
  }
  if (i == a.size()) {
    return true;  // equal, or one character added at the end
  }
  // HUND and HAND differ at index 1 and agree after it, so one letter was replaced. HUDN and HUND
  // differ at index 2, where the two letters match crosswise and nothing is left over.
  if (a.size() == b.size()) {
    if (a.substr(i + 1) == b.substr(i + 1)) {
      return true;  // one replaced
    }
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
           a.substr(i + 2) == b.substr(i + 2);  // neighbours swapped
  }
  // b is one longer here, so it skips its extra character: for HUD and HUND both rests are "D".
  return a.substr(i) == b.substr(i + 1);  // one inserted
}

namespace {

// The rules before mistakes had names: equal, or a piece of at least 3
// characters of the solution; with kJudgeUmlauts after spelling umlauts out.
Judgement plainJudgement(std::string_view answer, std::string_view solution, bool umlauts) {
  std::string a = normaliseAnswer(answer);
  std::string s = normaliseAnswer(solution);
  std::string field = cp437::upper(solution);
  // Measured before the umlauts are spelled out, so that two typed umlauts, which become four
  // letters, do not reach the minimum of 3.
  const std::size_t typed = a.size();
  if (umlauts) {
    a = spellUmlauts(a);
    s = spellUmlauts(s);
    field = spellUmlauts(field);
  }
  if (a == s) {
    return Judgement::kRight;
  }
  // Searches the solution with its outer blanks still on. The length test also keeps an empty
  // answer out, which find() would report as contained in every text.
  if (typed >= 3 && field.find(a) != std::string::npos) {
    return Judgement::kPartly;
  }
  return Judgement::kWrong;
}

}  // namespace

Judgement judge(std::string_view answer, std::string_view solution, int rule) {
  return assess(answer, solution, rule).judgement;
}

namespace {

// Blanks at both ends removed and every inner run of them made one.
std::string squeezed(std::string_view t) {
  // A blank is taken over only if the last character kept was not one, so the first blank of each
  // run survives.
  std::string out;
  for (char c : trimBlanks(t)) {
    if (c != ' ' || out.empty() || out.back() != ' ') {
      out += c;
    }
  }
  return out;
}

// The form answers are compared in: squeezed, upper case, umlauts spelled.
std::string plain(std::string_view t) { return spellUmlauts(cp437::upper(squeezed(t))); }

// Parts come back squeezed and empty ones are dropped, so "a,,b" gives two parts and an empty text
// none. The loop ends because the last part sets start to one past the size.
std::vector<std::string> split(std::string_view t, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t end = t.find_first_of(separators, start);
    if (end == std::string_view::npos) {
      end = t.size();
    }
    std::string part = squeezed(t.substr(start, end - start));
    if (!part.empty()) {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  return parts;
}

// Joins the parts from index from on. With from = 1 it gives a phrase without its first word,
// which is how articleSlip() uses it.
std::string joined(const std::vector<std::string>& parts, std::size_t from, std::string_view glue) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) {
      out += glue;
    }
    out += parts[i];
  }
  return out;
}

// The text with its parenthesised parts left out, or only their brackets.
std::string withoutBrackets(std::string_view t, bool keepInside) {
  // "Haus(es)" becomes "Hauses" with keepInside and "Haus" without. Nested brackets are counted by
  // depth, a closing bracket without an opening one is ignored, and squeezing removes the blank
  // left behind by a dropped part.
  std::string out;
  int depth = 0;
  for (char c : t) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0 || keepInside) {
      out += c;
    }
  }
  return squeezed(out);
}

// How an answer (in plain form) stands to one stored text: as it is,
// with its optional part left out, or neither.
std::optional<Mistake> sameText(const std::string& answer, std::string_view stored) {
  // The answer must already be in plain form, while stored is still raw because its brackets are
  // needed. For "(sich) freuen" both the text as it stands and "sich freuen" give kNone, and
  // "freuen" alone gives kOptional.
  if (answer == plain(stored) || answer == plain(withoutBrackets(stored, true))) {
    return Mistake::kNone;
  }
  if (stored.find('(') != std::string_view::npos &&
      answer == plain(withoutBrackets(stored, false))) {
    return Mistake::kOptional;
  }
  return std::nullopt;
}

// Expects the word in upper case. "TO" is not in the list because articleSlip() words its notes
// differently for it.
bool isArticle(std::string_view word) {
  static constexpr std::array<std::string_view, 14> kArticles = {
      "DER",  "DIE",   "DAS",   "DEN",   "DEM", "DES", "EIN",
      "EINE", "EINEN", "EINEM", "EINER", "THE", "A",   "AN"};
  return std::find(kArticles.begin(), kArticles.end(), word) != kArticles.end();
}

// An article or "to" missing, too many or another one: the note, or none.
std::optional<Text> articleSlip(const std::string& answer, std::string_view stored) {
  // raw and s hold the same words at the same index: s is compared, while raw keeps the stored
  // spelling for the note.
  const std::vector<std::string> a = split(answer, " ");
  const std::vector<std::string> raw = split(stored, " ");
  std::vector<std::string> s;
  s.reserve(raw.size());
  for (const std::string& w : raw) {
    s.push_back(plain(w));
  }
  // At least two words are required, so that an answer or solution consisting of an article alone
  // is not taken as an article with nothing behind it.
  auto leading = [](const std::vector<std::string>& w) {
    return w.size() >= 2 && (isArticle(w[0]) || w[0] == "TO");
  };
  auto quoted = [](std::string_view word) { return "\""_cp + TextView::ofBytes(word) + "\""_cp; };
  // For the stored text "das Haus" the answer HAUS ends here and the note quotes "das". The next
  // case is the reverse, an article in the answer that the stored text lacks, and the last one is
  // two different articles before the same words.
  if (leading(s) && joined(s, 1, " ") == answer) {
    return s[0] == "TO" ? quoted(raw[0]) + " fehlt"_cp
                        : "Es fehlt der Artikel "_cp + quoted(raw[0]);
  }
  if (leading(a) && joined(a, 1, " ") == joined(s, 0, " ")) {
    return a[0] == "TO" ? "Ohne \"to\""_cp : "Ohne Artikel"_cp;
  }
  if (leading(a) && leading(s) && a[0] != "TO" && s[0] != "TO" &&
      joined(a, 1, " ") == joined(s, 1, " ")) {
    return "Der Artikel ist "_cp + quoted(raw[0]);
  }
  return std::nullopt;
}

// One typing error between answer and stored text, both in plain form:
// kTypo for a letter added, left out or replaced inside a word of at least
// 5 letters of the stored text, kSwap for two neighbours swapped.
std::optional<Mistake> typingSlip(const std::string& a, const std::string& s) {
  // Texts without a slip are sorted out first, so from here on there is exactly one difference and
  // i finds where it begins.
  if (a == s || !oneEditApart(a, s)) {
    return std::nullopt;
  }
  std::size_t i = 0;
  while (i < a.size() && i < s.size() && a[i] == s[i]) {
    ++i;
  }
  // Tested before the word length, so a swap counts in short words too, while the limit of 5
  // letters below applies to the other slips.
  if (a.size() == s.size() && i + 1 < s.size() && a[i] == s[i + 1] && a[i + 1] == s[i] &&
      a.substr(i + 2) == s.substr(i + 2)) {
    return Mistake::kSwap;
  }
  // The word of the stored text the error lies in: at i, or the one it
  // follows when a letter was added at a word's end.
  std::size_t at = std::min(i, s.size() - 1);
  if (s[at] == ' ' && at > 0) {
    --at;
  }
  std::size_t first = s.rfind(' ', at);
  first = first == std::string::npos ? 0 : first + 1;
  std::size_t last = s.find(' ', at);
  last = last == std::string::npos ? s.size() : last;
  return last - first >= 5 ? std::optional(Mistake::kTypo) : std::nullopt;
}

// At most 44 characters, the width of the row below the solution.
Text fitted(Text t) {
  constexpr std::size_t kWidth = 44;
  if (t.bytes().size() <= kWidth) {
    return t;
  }
  // A longer text keeps its first 41 characters, and the three dots fill it up to 44.
  return Text::ofBytes(std::string(t.bytes().substr(0, kWidth - 3))) + "..."_cp;
}

}  // namespace

Assessment assess(std::string_view answer, std::string_view solution, int rule) {
  // Below kJudgeUmlauts only the simple rules apply: no note is given, and the kind of mistake
  // follows from the judgement alone.
  if (rule < kJudgeUmlauts) {
    Judgement j = plainJudgement(answer, solution, false);
    return {j,
            j == Judgement::kRight    ? Mistake::kNone
            : j == Judgement::kPartly ? Mistake::kContained
                                      : Mistake::kOther,
            {}};
  }
  const std::string a = plain(answer);
  // Kept beside the plain form s because the notes quote it and because capitals, brackets and
  // separators are still needed from it.
  const std::string stored = squeezed(solution);
  const std::string s = plain(stored);
  auto right = [](Mistake m, Text note) {
    return Assessment{Judgement::kRight, m, fitted(std::move(note))};
  };
  auto partly = [](Mistake m, Text note) {
    return Assessment{Judgement::kPartly, m, fitted(std::move(note))};
  };
  // Equal in plain form is right in any case. The two comparisons inside only find out what the
  // plain form had hidden: first nothing, then just capitals, otherwise the spelling of an umlaut
  // or ß.
  if (a == s) {
    if (squeezed(answer) == stored) {
      return {Judgement::kRight, Mistake::kNone, {}};
    }
    if (cp437::upper(squeezed(answer)) == cp437::upper(stored)) {
      return right(Mistake::kCase, "Groß- und Kleinschreibung beachten"_cp);
    }
    return right(Mistake::kUmlaut, "Umlaut oder ß anders geschrieben"_cp);
  }
  if (std::optional<Mistake> m = sameText(a, stored)) {
    if (*m == Mistake::kNone) {
      return {Judgement::kRight, Mistake::kNone, {}};
    }
    return right(Mistake::kOptional, "Vollständig: "_cp + TextView::ofBytes(stored));
  }
  // Several meanings: any of them is right, all of them in any order too.
  const std::vector<std::string> meanings = split(stored, ",;");
  if (meanings.size() >= 2) {
    std::vector<bool> given(meanings.size(), false);
    bool allKnown = true;
    for (const std::string& part : split(a, ",;")) {
      // Each given part has to match some meaning, with or without its bracketed part. A single
      // unknown part makes this rule fail as a whole and leaves the answer to the rules below.
      auto hit = std::find_if(meanings.begin(), meanings.end(),
                              [&](const std::string& m) { return sameText(part, m).has_value(); });
      if (hit == meanings.end()) {
        allKnown = false;
        break;
      }
      given[static_cast<std::size_t>(hit - meanings.begin())] = true;
    }
    // An empty answer has no parts, so allKnown stays true for it; the count of given meanings
    // keeps it from being judged right. For "Bank, Ufer" the answer "Ufer" is right with the note
    // "Auch: Bank".
    if (allKnown && std::count(given.begin(), given.end(), true) > 0) {
      std::vector<std::string> others;
      for (std::size_t i = 0; i < meanings.size(); ++i) {
        if (!given[i]) {
          others.push_back(meanings[i]);
        }
      }
      if (others.empty()) {
        return {Judgement::kRight, Mistake::kNone, {}};
      }
      return right(Mistake::kOneMeaning, "Auch: "_cp + TextView::ofBytes(joined(others, 0, ", ")));
    }
  }
  // The whole solution comes first, then each single meaning, so a slip in one of several meanings
  // is found too. The views point into stored and meanings, which must stay unchanged while they
  // are used.
  std::vector<std::string_view> candidates{stored};
  if (meanings.size() >= 2) {
    candidates.insert(candidates.end(), meanings.begin(), meanings.end());
  }
  for (std::string_view c : candidates) {
    if (std::optional<Text> note = articleSlip(a, c)) {
      return partly(Mistake::kArticle, std::move(*note));
    }
  }
  std::vector<std::string> wordsA = split(a, " ");
  std::vector<std::string> wordsS = split(s, " ");
  // Full equality was dealt with above, so equal sorted lists mean the same words in another
  // order. This looks at the whole solution only, not at single meanings.
  if (wordsA.size() >= 2) {
    std::sort(wordsA.begin(), wordsA.end());
    std::sort(wordsS.begin(), wordsS.end());
    if (wordsA == wordsS) {
      return partly(Mistake::kOrder, "Die Wörter stehen anders"_cp);
    }
  }
  // Typing errors are forgiven only from this rule on. With a lower one the same answer falls
  // through to the test for a contained piece.
  if (rule >= kJudgeTypo) {
    for (std::string_view c : candidates) {
      if (std::optional<Mistake> m = typingSlip(a, plain(c))) {
        return partly(*m,
                      *m == Mistake::kSwap ? "Zwei Buchstaben vertauscht"_cp : "Ein Tippfehler"_cp);
      }
    }
  }
  // The last chance before wrong: "Haus" for "Haustür" is a piece of the solution and counts as
  // partly right.
  if (plainJudgement(answer, solution, true) == Judgement::kPartly) {
    return partly(Mistake::kContained, "Nur ein Teil der Lösung"_cp);
  }
  return {Judgement::kWrong, Mistake::kOther, {}};
}

TextView mistakeName(Mistake m) {
  // Indexed by the value of Mistake, like the codes below, so both tables must follow the order of
  // that enumeration.
  static constexpr std::array<TextView, kMistakeKinds> kNames = {
      "ohne Fehler"_cp,      "Groß/klein"_cp,     "Umlaut/ß"_cp,        "eine Bedeutung"_cp,
      "Klammerteil"_cp,      "Artikel/to"_cp,     "Wortstellung"_cp,    "Tippfehler"_cp,
      "Buchstabendreher"_cp, "gleicher Klang"_cp, "Teil der Lösung"_cp, "falsch"_cp};
  return kNames[static_cast<std::size_t>(m)];
}

std::string_view mistakeCode(Mistake m) {
  // The first and last entries are empty on purpose: mistakeSummary() leaves out kinds without a
  // code.
  static constexpr std::array<std::string_view, kMistakeKinds> kCodes = {
      "",         "GROSS", "UMLAUT", "BEDEUT", "KLAMMER", "ARTIKEL",
      "STELLUNG", "TIPP",  "DREHER", "KLANG",  "TEIL",    ""};
  return kCodes[static_cast<std::size_t>(m)];
}

// Lists the kinds that occurred as code and count, separated by blanks, for example "ARTIKEL=2
// TIPP=1". Without such mistakes the result is empty.
std::string mistakeSummary(const Score& s) {
  std::string out;
  for (int k = 0; k < kMistakeKinds; ++k) {
    const long n = s.mistakes[static_cast<std::size_t>(k)];
    const std::string_view code = mistakeCode(static_cast<Mistake>(k));
    if (n > 0 && !code.empty()) {
      out += (out.empty() ? "" : " ") + std::string(code) + "=" + std::to_string(n);
    }
  }
  return out;
}

// Counts the judgement through the other overload and the kind of mistake besides. Marks entered
// from a printed sheet use only the other one, so they leave the mistakes untouched.
void Score::add(const Assessment& a) {
  add(a.judgement);
  ++mistakes[static_cast<std::size_t>(a.mistake)];
}

// score rises by one for right, falls by one for wrong and stays for partly right, while asked
// grows in each case.
void Score::add(Judgement j) {
  ++asked;
  switch (j) {
    case Judgement::kRight:
      ++right;
      ++score;
      break;
    case Judgement::kPartly:
      ++partly;
      break;
    case Judgement::kWrong:
      ++wrong;
      --score;
      break;
  }
}

long performanceFigure(const Score& s) {
  if (s.asked == 0) {
    return 0;
  }
  // score * 100 / asked, rounded half away from zero, in whole numbers.
  long long num = static_cast<long long>(std::llabs(s.score)) * 200 + s.asked;
  long long rounded = num / (2LL * s.asked);
  return static_cast<long>(s.score < 0 ? -rounded : rounded);
}

const Verdict& verdictFor(long figure) {
  struct Row {
    long above;
    Verdict v;
  };
  static const std::array<Row, 5> kRows = {{
      {85, {"sehr gut"_cp, "genug trainiert!"_cp, "S-EH-R G-OO-T"}},
      {65, {"gut"_cp, "noch etwas trainieren!"_cp, "G-OO-T"}},
      {35, {"befriedigend"_cp, "weitertrainieren!"_cp, "B-EH-F-R-IH-D-IH-G-EH-N-T"}},
      {-10, {"ausreichend"_cp, "noch viel trainieren!"_cp, "AE-W-S-R-I-CH-EH-N-T"}},
      {-60, {"mangelhaft"_cp, "mehr Zeit investieren!"_cp, "M-AH-N-G-EH-L-H-AH-F-T"}},
  }};
  static const Verdict kOtherwise = {"ungenügend"_cp, "zwecklos!"_cp, "OO-N-G-EH-N-U-G-EH-N-T"};
  // The rows stand in falling order and the first limit exceeded wins, so a new row must keep that
  // order. A limit itself belongs to the next row: 86 is "sehr gut", 85 is "gut". The returned
  // reference is to static data and stays valid.
  for (const Row& r : kRows) {
    if (figure > r.above) {
      return r.v;
    }
  }
  return kOtherwise;
}

Text fixedWidth(long n, int width) {
  std::string digits = std::to_string(n);
  // A minus sign takes up a place as well: -100 just fits a width of 4. A number that does not fit
  // is shown as asterisks instead of being cut: 1000 in a width of 3 gives "***".
  if (static_cast<int>(digits.size()) > width) {
    return Text::ofBytes(std::string(static_cast<std::size_t>(width), '*'));
  }
  return Text::ofBytes(std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits);
}

Text statusLine1(const Score& s) {
  // Speaks of questions and words separately only when their numbers differ, and a words count of
  // 0 counts as not set. resultAsked() uses the same condition, so both texts should change
  // together.
  if (s.words != 0 && s.words != s.asked) {
    return "Von "_cp + runningNumber(s.asked) + " Fragen zu "_cp + runningNumber(s.words) +
           " Vokabeln wurden "_cp + runningNumber(s.right) + " richtig, "_cp +
           runningNumber(s.partly) + " zum Teil richtig und"_cp;
  }
  return "Von "_cp + runningNumber(s.asked) + " trainierten Vokabeln wurden "_cp +
         runningNumber(s.right) + " richtig, "_cp + runningNumber(s.partly) +
         " zum Teil richtig und"_cp;
}

Text statusLine2(const Score& s) {
  return runningNumber(s.wrong) + " falsch beantwortet. Der aktuelle "_cp +
         "Leistungsfaktor liegt bei "_cp + runningNumber(performanceFigure(s)) + " Prozent!"_cp;
}

Text resultAsked(const Score& s) {
  if (s.words != 0 && s.words != s.asked) {
    return "Gestellte Fragen:   "_cp + fixedWidth(s.asked, 3);  // not as many words
  }
  return "Trainierte Vokabeln:"_cp + fixedWidth(s.asked, 3);
}
Text resultRight(const Score& s) { return "Richtig übersetzt:  "_cp + fixedWidth(s.right, 3); }
Text resultPartly(const Score& s) { return "Teilweise richtig:  "_cp + fixedWidth(s.partly, 3); }
Text resultWrong(const Score& s) { return "Falsch übersetzt:   "_cp + fixedWidth(s.wrong, 3); }
Text resultFigure(const Score& s) {
  // One place wider than the other results to make room for a minus sign or 100. The label is one
  // character shorter in return, so all the numbers end in the same column.
  return "Leistungsfaktor:   "_cp + fixedWidth(performanceFigure(s), 4);
}

long notedAnswers(const Score& s) {
  long n = 0;
  // Adds up the kinds from kCase up to but not including kOther, so a new kind with a note has to
  // lie between these two values to be counted.
  for (int k = static_cast<int>(Mistake::kCase); k < static_cast<int>(Mistake::kOther); ++k) {
    n += s.mistakes[static_cast<std::size_t>(k)];
  }
  return n;
}

Text resultNoted(const Score& s) {
  return "Davon mit Hinweis:  "_cp + fixedWidth(notedAnswers(s), 3);
}

}  // namespace vok
