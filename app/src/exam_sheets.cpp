/*
 * Prints vocabulary tests on paper and later takes the marks for them into the learning files.
 * TESTDRUCK asks for a word count and a direction, picks the lines by their memory states, stores
 * the sheet to get its number and prints a question page and a solution page. TESTEINTRA finds a
 * stored sheet by that number, shows it line by line for one mark each and records the marks as
 * reviews plus one run. The stored sheet links the two: it is written before printing, dropped
 * again when printing fails, and dropped once its marks are recorded.
 */
#include "app/exam_sheets.h"

#include <cstdio>
#include <optional>
#include <set>

#include "app/judging.h"
#include "app/memory_state.h"
#include "app/menu_loop.h"
#include "app/printing.h"
#include "app/vocabulary.h"
#include "framed_box.h"
#include "learning/memory_states.h"
#include "learning/question_order.h"
#include "learning/rescue.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "print_job.h"
#include "store/dated_options.h"
#include "toolkit/prompts.h"
#include "vocabulary/names.h"
#include "widgets/field_entry.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kMessageWait = 4;
// Column width of the given word on the question page. With the margin of 10, the line number of
// 5, one blank, 19 underscores and the 4 characters of " [ ]" a line comes to 79 characters, so a
// wider column would pass 80.
constexpr int kTextWidth = 40;
// A run's direction in ERGEBNIS.DBF when a sheet asked both ways.
constexpr int kMixedRun = 3;

std::string dateText(long day) {
  const Date d = learning::dateOfDay(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

// The order of the tests matters: the whole range is caught first, then a single unit, then an
// open end. First 3 and last 3 give "Lerneinheit 3", first 3 and last kToTheEnd give
// "Lerneinheiten 3 bis zum Ende", and 3 and 5 give "Lerneinheiten 3 bis 5".
std::string unitsText(int first, int last) {
  if (first <= 0 && last >= kToTheEnd) {
    return "alle Lerneinheiten";
  }
  if (first == last) {
    return "Lerneinheit " + std::to_string(first);
  }
  if (last >= kToTheEnd) {
    return "Lerneinheiten " + std::to_string(first) + " bis zum Ende";
  }
  return "Lerneinheiten " + std::to_string(first) + " bis " + std::to_string(last);
}

// The word a line gives and the one it asks for.
std::string_view givenOf(const learning::SheetLine& l) {
  // Both helpers return views into the line, so the line must outlive them. A direction other than
  // kToGerman is treated as asking for the English word.
  return l.direction == learning::kToGerman ? l.english : l.german;
}
std::string_view askedOf(const learning::SheetLine& l) {
  return l.direction == learning::kToGerman ? l.german : l.english;
}

// Brings a text to exactly the given width: a longer one is cut, a shorter one filled with blanks.
// The solution page prints the same word without this, so a word cut among the questions is still
// complete there.
std::string padded(std::string_view t, std::size_t width) {
  std::string out(t.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Turns the zero-based index into the printed number, so index 0 gives "  1. ". Up to 999 the
// result is 5 characters wide, which keeps the columns of the sheet aligned.
std::string lineNumber(std::size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3zu. ", i + 1);
  return buf;
}

// Texts start on row 10 and the lower frame is on row 15, so five lines fit. The box stays up
// during the wait for a key and vanishes on return.
void showBox(Context& ctx, const Session& s, const std::vector<Text>& lines) {
  FramedBox box(ctx, {8, 17, 15, 62}, s.color(kColorMessage));
  int row = 10;
  for (const Text& line : lines) {
    H_CENTS(ctx, row++, line);
  }
  waitForKey(ctx, kMessageWait);
}

// A number typed into a box of three lines: digits only; nullopt after Esc.
std::optional<long> askNumber(Context& ctx, const Session& s, std::initializer_list<TextView> lines,
                              std::string offered, std::string_view picture) {
  FramedBox box(ctx, {8, 22, 16, 57}, s.color(kColorMessage));
  box.lines(10, lines);
  Value typed = H_CENTG(ctx, 14, Value(std::move(offered)), picture);
  // Esc is recognised by the last key read, so this check has to follow the entry directly, before
  // another key is read.
  if (ctx.keyboard.lastKey() == key::kEsc) {
    return std::nullopt;
  }
  return static_cast<long>(readEntryNumber(typed.textOr("")));
}

// Copies of both texts, because the table they come from is gone when wordsOf() returns.
struct Pair {
  std::string english;
  std::string german;
};

// The unmarked words of the units, in unit order; nullopt when the table
// cannot be opened (the message was shown).
std::optional<std::vector<Pair>> wordsOf(Context& ctx, const Session& s, int first, int last) {
  // No matching word is not a failure here: the result is then an empty list, which the caller
  // reports with its own message.
  std::unique_ptr<store::Table> table = openForTraining(ctx, s);
  if (!table || !table->setFilter(vocabulary::kFilterUnits,
                                  {{"nAnfang", Value(first)}, {"nEnde", Value(last)}})) {
    return std::nullopt;
  }
  std::vector<Pair> words;
  for (table->goTop(); !table->eof(); table->skip(1)) {
    // The texts are stored in the form keyText() gives them. The same strings look up the memory
    // states in chooseLines() and, by way of the stored sheet, go into the reviews in
    // recordMarks(), so both must keep using one form.
    words.push_back(
        {std::string(learning::keyText(table->get(vocabulary::kEnglishField).textOr(""))),
         std::string(learning::keyText(table->get(vocabulary::kGermanField).textOr("")))});
  }
  return words;
}

// The words of a sheet: each its direction, then due first, the weakest
// next, words never asked last.
std::vector<learning::SheetLine> chooseLines(Context& ctx, const std::string& dir,
                                             const std::vector<Pair>& words, int direction,
                                             std::size_t count) {
  // Translates the menu's choice into the direction values of the learning files, one for each
  // word. A mixed sheet starts out as all English and is overwritten below by a draw between two
  // positions for each word.
  std::vector<int> directions(
      words.size(), direction == kSheetToGerman ? learning::kToGerman : learning::kToEnglish);
  if (direction == kSheetMixed) {
    for (int& d : directions) {
      d = learning::randomPosition(ctx.random, 2) == 1 ? learning::kToEnglish : learning::kToGerman;
    }
  }
  // One entry for each word, at the same index as in words. A null pointer stands for a word never
  // asked.
  std::vector<const learning::WordState*> states(words.size(), nullptr);
  std::vector<learning::MemoryStates> open;
  open.reserve(2);  // the states found point into them
  store::TableOptions reading = store::optionsDatedBy(ctx.clock);
  reading.readOnly = true;
  for (int d : {learning::kToEnglish, learning::kToGerman}) {
    learning::PairTexts pairs;
    // Remembers which word each lookup belongs to, since findAll() sees only the words of one
    // direction. With directions English, German, English the English pass has at = {0, 2}, and
    // found[1] goes to states[2].
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (directions[i] == d) {
        pairs.add(words[i].english, words[i].german);
        at.push_back(i);
      }
    }
    if (at.empty()) {
      continue;
    }
    // Without readable states every word counts as never asked.
    auto m =
        learning::MemoryStates::open(ctx.files, reading, dir, static_cast<learning::Direction>(d));
    if (!m) {
      continue;
    }
    // Moved into the outer vector so that the files stay open after this pass. There is at most
    // one entry for each of the two directions, so the reserved room suffices and the vector does
    // not reallocate.
    open.push_back(std::move(*m));
    std::vector<const learning::WordState*> found =
        open.back().findAll(pairs, static_cast<learning::Direction>(d));
    for (std::size_t k = 0; k < at.size(); ++k) {
      states[at[k]] = found[k];
    }
  }
  std::vector<learning::SheetLine> lines;
  // The choice comes back as positions counted from 1, hence the subtraction. It reads through the
  // pointers in states, so it must run before the files are closed below.
  for (long p : learning::examChoice(states, learning::nowOf(ctx.clock), count)) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    lines.push_back({words[i].english, words[i].german, directions[i]});
  }
  for (learning::MemoryStates& m : open) {
    (void)m.close();
  }
  return lines;
}

// Reviews of the marked lines, dated when the sheet was printed, then the
// sheet's run; false when the learning files could not take them.
bool recordMarks(Context& ctx, const Session& s, const std::string& dir,
                 const learning::Sheet& sheet, const std::vector<Judgement>& marks, Score& score) {
  // marks[i] belongs to sheet.lines[i], and marks may be shorter than the sheet when the entry was
  // ended early. The loops therefore run over marks, and lines without a mark leave no review.
  const store::TableOptions options = store::optionsDatedBy(ctx.clock);
  const learning::Model model = learningModelOf(ctx, s, dir);
  auto log = learning::ReviewLog::open(ctx.files, dir, options);
  if (!log) {
    return false;
  }
  std::set<int> directions;
  // Memory states are opened for one direction at a time, so the marks are walked once for each
  // direction. The reviews are thus written grouped by direction, not in the order of the sheet.
  for (int d : {learning::kToEnglish, learning::kToGerman}) {
    std::optional<learning::MemoryStates> states;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const learning::SheetLine& l = sheet.lines[i];
      if (l.direction != d) {
        continue;
      }
      // Opened at the first mark of this direction, so a direction without marks opens no states
      // at all.
      if (!states) {
        auto m = learning::MemoryStates::open(ctx.files, options, dir,
                                              static_cast<learning::Direction>(d));
        if (!m) {
          (void)log->close();
          return false;
        }
        states.emplace(std::move(*m));
        states->setModel(model);
      }
      learning::ReviewRecord review;
      review.english = l.english;
      review.german = l.german;
      review.direction = d;
      review.when = sheet.printed;
      review.grade = gradeOf(marks[i]);
      if (!learning::recordAnswer(*states, *log, std::move(review))) {
        (void)states->close();
        (void)log->close();
        return false;
      }
      // Noted only after the answer was recorded, as is the score, so the run written below counts
      // just what went into the files.
      directions.insert(d);
      score.add(marks[i]);
    }
    if (states && !states->close()) {
      (void)log->close();
      return false;
    }
  }
  if (!log->close()) {
    return false;
  }
  learning::RunRecord run;
  run.when = sheet.printed;
  run.first = sheet.first;
  run.last = sheet.last;
  // Follows the directions that were really marked, not the sheet's setting: a mixed sheet ended
  // early with only German answers marked gives 1, only English ones give 0, both give kMixedRun.
  run.direction = directions.size() > 1                        ? kMixedRun
                  : directions.count(learning::kToGerman) != 0 ? 1
                                                               : 0;
  run.asked = score.asked;
  run.right = score.right;
  run.partly = score.partly;
  run.wrong = score.wrong;
  run.figure = performanceFigure(score);
  return static_cast<bool>(learning::appendRun(ctx.files, options, run, dir));
}

}  // namespace

// Builds the whole print text: the questions, a form feed, the solutions under the same numbers,
// and a closing form feed. The sheet must already have its number, as both headings show it.
std::string sheetText(const learning::Sheet& sheet) {
  const std::string crlf = "\r\n";
  const std::string margin = "          ";
  const std::string title = "PC-VOKTARIS-Test Nr. " + std::to_string(sheet.number) + " vom " +
                            dateText(sheet.printed.day);
  std::string out = crlf + margin + title + ", " + unitsText(sheet.first, sheet.last) + crlf + crlf;
  out += margin + "Name: " + std::string(32, '_') + crlf + crlf;
  for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
    const learning::SheetLine& l = sheet.lines[i];
    // The underscores are the room for the written answer, the brackets the place for the mark.
    out.append(margin).append(lineNumber(i)).append(padded(givenOf(l), kTextWidth));
    out.append(" ").append(19, '_').append(" [ ]").append(crlf);
  }
  out += crlf + "\f";
  out += crlf + margin + std::string("Lösungen zum "_cp) + title + crlf + crlf;
  for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
    const learning::SheetLine& l = sheet.lines[i];
    out.append(margin).append(lineNumber(i)).append(givenOf(l));
    out.append(" = ").append(askedOf(l)).append(crlf);
  }
  out += crlf + "\f";
  return out;
}

void TESTDRUCK(Context& ctx, Session& s, int first, int last) {
  ActiveFunction active(ctx.keyboard.trace(), "TESTDRUCK");
  std::optional<long> count =
      askNumber(ctx, s, {"Wie viele Vokabeln"_cp, "soll der Test"_cp, "abfragen?"_cp},
                "  " + std::to_string(kSheetWords), "@K 999");
  // Esc, zero and a negative number all end the function before anything is stored. The check also
  // keeps the later conversion to an unsigned count from wrapping.
  if (!count || *count <= 0) {
    return;
  }
  int direction = 0;
  runSettingMenu(ctx, s, "MTESTART", direction);
  // The menu puts its choice into direction, and a value outside the three kinds of sheet ends the
  // function.
  if (direction < kSheetToEnglish || direction > kSheetMixed) {
    return;
  }
  std::optional<std::vector<Pair>> words = wordsOf(ctx, s, first, last);
  if (!words) {
    return;
  }
  if (words->empty()) {
    showBox(ctx, s,
            {"In den gewählten"_cp, "Lerneinheiten"_cp, "sind keine Vokabeln"_cp, "vorhanden!"_cp});
    return;
  }
  const std::string dir = learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite);
  learning::Sheet sheet;
  sheet.printed = learning::nowOf(ctx.clock);
  sheet.first = first;
  sheet.last = last;
  sheet.lines = chooseLines(ctx, dir, *words, direction, static_cast<std::size_t>(*count));
  // The number comes with the keeping; the sheet is kept first, so that a
  // printed sheet always has its words, and dropped again when the printer
  // does not take it.
  const store::TableOptions options = store::optionsDatedBy(ctx.clock);
  store::Result<long> number = learning::storeSheet(ctx.files, dir, options, sheet);
  if (!number) {
    showBox(ctx, s,
            {"Der Test kann nicht"_cp,
             "in "_cp + TextView::ofBytes(learning::kSheetTable) + " gespeichert werden:"_cp,
             number.status().message()});
    return;
  }
  sheet.number = *number;
  if (!waitForPrinter(ctx, s)) {
    (void)learning::dropSheet(ctx.files, dir, options, sheet.number);
    return;
  }
  bool printed = false;
  {
    FramedBox box(ctx, {10, 30, 15, 49}, s.color(kColorMessage));
    H_CENTS(ctx, 12, "Der Test"_cp);
    H_CENTS(ctx, 13, "wird gedruckt!"_cp);
    // Printing starts without waiting for a key, so the box is brought to the screen explicitly
    // first.
    ctx.screen.present();
    printed = ctx.printer.write(sheetText(sheet));
    // finish() stands on the left so that it is called even after a failed write. Written the
    // other way round, the short circuit would skip it.
    printed = ctx.printer.finish() && printed;
  }
  if (!printed) {
    (void)learning::dropSheet(ctx.files, dir, options, sheet.number);
    showNotPrinted(ctx, s, "Der Test"_cp);
    return;
  }
  showBox(ctx, s,
          {"Test Nr. "_cp + TextView::ofBytes(std::to_string(sheet.number)) + " ist gedruckt."_cp,
           "Die Noten tragen Sie im Training"_cp, "unter \"Test eintragen\" ein."_cp});
}

void TESTEINTRA(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "TESTEINTRA");
  std::optional<long> number = askNumber(
      ctx, s, {"Bitte geben Sie"_cp, "die Nummer des Tests"_cp, "ein:"_cp}, "     1", "@K 999999");
  if (!number) {
    return;
  }
  const store::TableOptions options = store::optionsDatedBy(ctx.clock);
  const std::string dir = learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite);
  auto found = learning::findSheet(ctx.files, dir, options, *number);
  const Text numberText = TextView::ofBytes(std::to_string(*number));
  // Two levels of result: the outer one says whether the sheets could be read, the inner one
  // whether this number is among them.
  if (!found) {
    showBox(ctx, s, {"Die Tests lassen sich nicht lesen:"_cp, found.status().message()});
    return;
  }
  if (!*found) {
    showBox(ctx, s,
            {"Test Nr. "_cp + numberText + " ist nicht gespeichert:"_cp,
             "schon eingetragen, älter als"_cp, "60 Tage oder nie gedruckt."_cp});
    return;
  }
  // Refers into found, which therefore has to stay unchanged until the end of the function.
  const learning::Sheet& sheet = **found;
  std::vector<Judgement> marks;
  bool keep = true;
  {
    FramedBox box(ctx, {5, 10, 20, 69}, s.color(kColorMessage));
    H_CENTS(
        ctx, 6,
        "Test Nr. "_cp + numberText + " vom "_cp + TextView::ofBytes(dateText(sheet.printed.day)));
    H_CENTS(ctx, 17, "R richtig   T teilweise richtig   F falsch"_cp);
    H_CENTS(ctx, 18, "Esc: Eintragen beenden"_cp);
    // The number of marks is also the index of the line being shown. A key that gives no mark
    // leaves it unchanged, and the same line is drawn again.
    while (marks.size() < sheet.lines.size()) {
      const learning::SheetLine& l = sheet.lines[marks.size()];
      // Clears only the inner rows 8 to 15. The heading on row 6 and the key help on rows 17 and
      // 18 were drawn once before the loop and stay.
      ctx.screen.clear({8, 11, 15, 68});
      H_CENTS(ctx, 8,
              "Zeile "_cp + TextView::ofBytes(std::to_string(marks.size() + 1)) + " von "_cp +
                  TextView::ofBytes(std::to_string(sheet.lines.size())));
      H_CENTS(ctx, 10, TextView::ofBytes(givenOf(l)), std::nullopt, s.color(kColorQuestion));
      H_CENTS(ctx, 12, TextView::ofBytes(askedOf(l)), std::nullopt, s.color(kColorSolution));
      const int k = waitForKey(ctx, 0);
      if (k == key::kEsc) {
        H_CENTS(ctx, 14, "Sollen die eingetragenen Noten"_cp);
        H_CENTS(ctx, 15, "gespeichert werden? (J/N)"_cp);
        int answer = 0;
        while (answer != 'J' && answer != 'N') {
          answer = cp437::upper(static_cast<uint8_t>(waitForKey(ctx, 0)));
        }
        keep = answer == 'J';
        break;
      }
      // Codes outside 1 to 255 become 0 before the cast to one byte. Without this a code of 338
      // would turn into 82, which is the letter R, and count as a mark.
      const int c = k > 0 && k < 256 ? cp437::upper(static_cast<uint8_t>(k)) : 0;
      if (c == 'R') {
        marks.push_back(Judgement::kRight);
      } else if (c == 'T') {
        marks.push_back(Judgement::kPartly);
      } else if (c == 'F') {
        marks.push_back(Judgement::kWrong);
      }
    }
  }
  // Leaving here keeps the stored sheet, so its marks can still be entered another time.
  if (!keep || marks.empty()) {
    return;
  }
  // As at the start of a run: damaged learning files are kept as backups
  // and rebuilt, each said so, before the marks go into them (else a damaged
  // weights file would give way to the defaults without a word).
  if (auto rescued = learning::rescueLearningFiles(ctx.files, dir, options)) {
    for (const learning::Rescue& r : *rescued) {
      showBox(ctx, s, learning::rescueLines(r));
    }
  }
  // Filled by recordMarks(). The sheet is dropped only after that has succeeded, even if Esc ended
  // the entry before the last line; after a failure it stays stored.
  Score score;
  if (!recordMarks(ctx, s, dir, sheet, marks, score)) {
    showBox(ctx, s, {"Die Noten lassen sich nicht"_cp, "im Lernstand speichern."_cp});
    return;
  }
  (void)learning::dropSheet(ctx.files, dir, options, sheet.number);
  const Verdict& v = verdictFor(performanceFigure(score));
  showBox(ctx, s,
          {"Test Nr. "_cp + numberText + ": "_cp + TextView::ofBytes(std::to_string(score.asked)) +
               " Noten eingetragen"_cp,
           resultFigure(score), Text::ofBytes(std::string(v.mark.bytes()))});
}

}  // namespace vok
