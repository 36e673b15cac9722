#include "app/judging.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"

namespace vok {
using namespace vok::literals;

namespace {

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
  Text t = fixedWidth(n, 4);
  std::string_view b = t.bytes();
  return Text::ofBytes(std::string(trimBlanks(b)));
}

}  // namespace

std::string normaliseAnswer(std::string_view text) { return cp437::upper(trimBlanks(text)); }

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
  if (a.size() == b.size()) {
    if (a.substr(i + 1) == b.substr(i + 1)) {
      return true;  // one replaced
    }
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
           a.substr(i + 2) == b.substr(i + 2);  // neighbours swapped
  }
  return a.substr(i) == b.substr(i + 1);  // one inserted
}

Judgement judge(std::string_view answer, std::string_view solution, int rule) {
  std::string a = normaliseAnswer(answer);
  std::string s = normaliseAnswer(solution);
  std::string field = cp437::upper(solution);
  const std::size_t typed = a.size();
  if (rule >= kJudgeUmlauts) {
    a = spellUmlauts(a);
    s = spellUmlauts(s);
    field = spellUmlauts(field);
  }
  if (a == s) {
    return Judgement::kRight;
  }
  if (typed >= 3 && field.find(a) != std::string::npos) {
    return Judgement::kPartly;
  }
  if (rule >= kJudgeTypo && typed >= 5 && oneEditApart(a, s)) {
    return Judgement::kPartly;
  }
  return Judgement::kWrong;
}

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
  for (const Row& r : kRows) {
    if (figure > r.above) {
      return r.v;
    }
  }
  return kOtherwise;
}

Text fixedWidth(long n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) > width) {
    return Text::ofBytes(std::string(static_cast<std::size_t>(width), '*'));
  }
  return Text::ofBytes(std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits);
}

Text statusLine1(const Score& s) {
  return "Von "_cp + runningNumber(s.asked) + " trainierten Vokabeln wurden "_cp +
         runningNumber(s.right) + " richtig, "_cp + runningNumber(s.partly) +
         " zum Teil richtig und"_cp;
}

Text statusLine2(const Score& s) {
  return runningNumber(s.wrong) + " falsch beantwortet. Der aktuelle "_cp +
         "Leistungsfaktor liegt bei "_cp + runningNumber(performanceFigure(s)) + " Prozent!"_cp;
}

Text resultAsked(const Score& s) { return "Trainierte Vokabeln:"_cp + fixedWidth(s.asked, 3); }
Text resultRight(const Score& s) { return "Richtig übersetzt:  "_cp + fixedWidth(s.right, 3); }
Text resultPartly(const Score& s) { return "Teilweise richtig:  "_cp + fixedWidth(s.partly, 3); }
Text resultWrong(const Score& s) { return "Falsch übersetzt:   "_cp + fixedWidth(s.wrong, 3); }
Text resultFigure(const Score& s) {
  return "Leistungsfaktor:   "_cp + fixedWidth(performanceFigure(s), 4);
}

}  // namespace vok
