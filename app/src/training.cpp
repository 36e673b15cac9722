// EINHEIT, AUSWAHL and SELEKTION: the unit menu, the unit prompt and the
// training run.
#include "app/training.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/judging.h"
#include "app/memory_state.h"
#include "app/menu_loop.h"
#include "app/screens.h"
#include "app/vocabulary.h"
#include "app/vocabulary_dialogs.h"
#include "framed_box.h"
#include "helpfile/sections.h"
#include "learning/question_order.h"
#include "learning/run_records.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/parallel.h"
#include "store/dated_options.h"
#include "store/field_reader.h"
#include "toolkit/prompts.h"
#include "vocabulary/word.h"
#include "voice.h"

namespace vok {
using namespace vok::literals;
using learning::QuestionOrder;
using learning::randomPosition;

namespace {

constexpr int kExitItem = 14;
// The widest answer the window holds; a field is as wide as its column.
constexpr int kMaxAnswerWidth = 40;
constexpr int kShortWait = 4;
constexpr int kResultWait = 30;
constexpr int kSolutionPause = 1;
constexpr int kDueFirst = 4;  // the question order that follows the memory states

// What a run takes from the program-wide settings, read once at its start.
struct RunSettings {
  int helpFile;
  bool english;    // direction 1: the English word is shown, the German one asked
  bool dictation;  // direction 2: the English word is heard and written down
  int order;
  int judging;
  Voice voice;
  std::string message;
  std::string question;
  std::string input;
  std::string solution;
};

RunSettings runSettings(const Session& s) {
  return {s.NHANDLE,
          s.NSPRACHE == 1,
          s.NSPRACHE == kDictationDirection,
          s.settings.NMODUS,
          s.settings.NBEWERT,
          Voice(s.speech, s.settings.NVOICE),
          s.color(kColorMessage),
          s.color(kColorQuestion),
          s.color(kColorInput),
          s.color(kColorSolution)};
}

// The six comment lists of MELDUNGEN: for a right, a partly right and a
// wrong answer the remark shown and the phonetic string spoken.
class Comments {
 public:
  // False when the section cannot be read or holds no line.
  bool read(Context& ctx, int helpFile) {
    Value lists(List(6, Value(List{})));
    if (H_TEXTAR(ctx, helpFile, "MELDUNGEN", lists) < 0 || !lists.isList() ||
        lists.list().size() != 6) {
      return false;
    }
    for (std::size_t i = 0; i < 6; ++i) {
      for (const Value& v : lists.list()[i].list()) {
        fields_[i].push_back(v.textOr(""));
      }
    }
    return lines() > 0;
  }
  long lines() const { return static_cast<long>(fields_[0].size()); }
  // Line c (from 1): the remark shown and the phonetic string for `j`.
  const std::string& shown(long c, Judgement j) const { return field(c, 2 * index(j)); }
  const std::string& said(long c, Judgement j) const { return field(c, 2 * index(j) + 1); }

 private:
  static std::size_t index(Judgement j) {
    return j == Judgement::kRight ? 0 : j == Judgement::kPartly ? 1 : 2;
  }
  const std::string& field(long c, std::size_t list) const {
    return fields_[list][static_cast<std::size_t>(c - 1)];
  }
  std::vector<std::string> fields_[6];
};

// The selection (not deleted, UNIT from nAnfang to nEnde): its record
// numbers in the order of UNIT.NTX, so that the question at any position is
// one goTo away, and in file order with what order 4 needs of their memory
// states. The records are tested in one pass in file order (in blocks on
// several threads) and the index is then walked for record numbers only:
// testing them in index order would jump through the whole file when the
// units were entered mixed.
struct Selection {
  std::vector<uint32_t> recnos;   // index order
  std::vector<uint8_t> selected;  // a byte a record: 1 when selected
  // In file order, a part for each block of the pass.
  struct Part {
    std::vector<uint32_t> recnos;
    learning::PairTexts pairs;  // their texts, when wanted, until their states are found
    // For order 4: the records due (with their chances of recall) and
    // those never asked, and the earliest due day of them all.
    std::vector<std::pair<uint32_t, double>> due;
    std::vector<uint32_t> fresh;
    std::optional<long> nextDue;
  };
  std::vector<Part> inFileOrder;
};

// The selected records in the controlling index's order from the current
// record on, until `wanted` are found; a damaged index is walked with
// skip(), which repairs it.
void collectInIndexOrder(store::Table& table, const std::vector<uint8_t>& selected,
                         std::size_t wanted, std::vector<uint32_t>& recnos) {
  const uint32_t from = table.recno();
  const bool atEnd = table.eof();
  store::Status walked = table.forEachInIndexOrder([&](uint32_t r) {
    if (selected[r]) {
      recnos.push_back(r);
    }
    return recnos.size() < wanted;
  });
  if (walked || atEnd) {
    return;
  }
  recnos.clear();
  table.goTo(from);
  for (; !table.eof() && recnos.size() < wanted; table.skip(1)) {
    if (selected[table.recno()]) {
      recnos.push_back(table.recno());
    }
  }
}

// The selection's records in file order, with their texts when
// `withPairs`; tested in blocks on several threads (a byte a record in
// `selected`, so that the threads never share one). A record the file does
// not give reads as blanks (unit 0); the training then shows what the
// table holds.
Selection filterSelection(const store::Table& table, int nAnfang, int nEnde, bool withPairs) {
  const vocabulary::WordReader words(table);
  Selection sel;
  sel.inFileOrder.resize(store::blockCount(table));
  sel.selected.assign(table.recordCount() + 1, 0);
  (void)store::forEachBlock(table, [&](const store::RecordBlock& b) {
    Selection::Part part;
    if (withPairs) {
      part.pairs.reserve(b.size());
    }
    for (uint32_t k = 0; k < b.size(); ++k) {
      const store::RecordView rec = b[k];
      if (rec.deleted()) {
        continue;
      }
      const double u = words.unit(rec);
      if (u >= nAnfang && u <= nEnde) {
        part.recnos.push_back(b.first() + k);
        sel.selected[b.first() + k] = 1;
        if (withPairs) {
          part.pairs.add(words.english(rec).bytes(), words.german(rec).bytes());
        }
      }
    }
    sel.inFileOrder[b.index()] = std::move(part);
  });
  return sel;
}

// The selection's record numbers in the order of UNIT.NTX.
// REQUIRES: no filter set; UNIT.NTX controlling.
void walkSelection(store::Table& table, int nAnfang, Selection& sel) {
  std::size_t wanted = 0;
  for (const Selection::Part& part : sel.inFileOrder) {
    wanted += part.recnos.size();
  }
  std::vector<uint32_t>& recnos = sel.recnos;
  recnos.reserve(wanted);
  // The range's keys start at nAnfang * 100000; a record whose NUMMER lies
  // outside 0..99999 may sort before them, and then the whole index is walked.
  for (bool fromTop : {false, true}) {
    recnos.clear();
    if (fromTop) {
      table.goTop();
    } else {
      table.seek(Value(static_cast<double>(nAnfang) * 100000.0));
    }
    if (wanted > 0) {
      collectInIndexOrder(table, sel.selected, wanted, recnos);
    }
    if (recnos.size() == wanted) {
      break;
    }
  }
}

// Order 4's view of the selection: each part's words looked up at once
// (the lookups' reads then overlap), the parts on several threads, and
// sorted into due, new and the earliest due day.
void sortByState(Selection& sel, const RunMemory& memory, const learning::Moment& now) {
  forEachRange(sel.inFileOrder.size(), 1, [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
      Selection::Part& part = sel.inFileOrder[p];
      const std::vector<const learning::WordState*> states = memory.findAll(part.pairs);
      for (std::size_t i = 0; i < states.size(); ++i) {
        const learning::WordState* w = states[i];
        if (w == nullptr) {
          part.fresh.push_back(part.recnos[i]);
          continue;
        }
        if (std::optional<double> chance = learning::dueChance(*w, now)) {
          part.due.emplace_back(part.recnos[i], *chance);
        }
        part.nextDue = std::min(part.nextDue.value_or(w->due), w->due);
      }
      part.pairs = {};
    }
  });
}

void showNoWords(Context& ctx, const RunSettings& rs) {
  FramedBox box(ctx, {8, 24, 15, 55}, rs.message);
  box.lines(10,
            {"In den gewählten"_cp, "Lerneinheiten"_cp, "sind keine Vokabeln"_cp, "vorhanden!"_cp});
  waitForKey(ctx, kShortWait);
}

void showResult(Context& ctx, const RunSettings& rs, const Score& score) {
  Rect r{7, 26, 18, 52};
  SavedRect saved = ctx.screen.save(r);
  ctx.screen.clear(r);
  ctx.screen.frame(r);
  const Verdict& v = verdictFor(performanceFigure(score));
  H_CENTS(ctx, 8, "Trainingsergebnis"_cp);
  H_CENTS(ctx, 10, resultAsked(score));
  H_CENTS(ctx, 11, resultRight(score));
  H_CENTS(ctx, 12, resultPartly(score));
  H_CENTS(ctx, 13, resultWrong(score));
  H_CENTS(ctx, 14, resultFigure(score));
  if (rs.judging > kJudgeExactly) {
    H_CENTS(ctx, 15, resultNoted(score));
  }
  H_CENTS(ctx, 16, v.mark);
  H_CENTS(ctx, 17, v.advice);
  rs.voice.remark(v.said);
  waitForKey(ctx, kResultWait);
  ctx.screen.restore(saved);
}

// Order 4's questions: the due words and the new ones, from the states the
// selection found in file order; each word's position is where the index
// order puts it.
std::vector<long> duePlan(const store::Table& table, const Selection& sel) {
  std::vector<uint32_t> positionOf(table.recordCount() + 1, 0);
  for (std::size_t p = 0; p < sel.recnos.size(); ++p) {
    positionOf[sel.recnos[p]] = static_cast<uint32_t>(p + 1);
  }
  std::size_t dueCount = 0;
  std::size_t freshCount = 0;
  for (const Selection::Part& part : sel.inFileOrder) {
    dueCount += part.due.size();
    freshCount += part.fresh.size();
  }
  std::vector<learning::DueWord> due;
  std::vector<long> fresh;
  due.reserve(dueCount);
  fresh.reserve(freshCount);
  for (const Selection::Part& part : sel.inFileOrder) {
    for (const auto& [r, chance] : part.due) {
      due.push_back({chance, positionOf[r]});
    }
    for (uint32_t r : part.fresh) {
      fresh.push_back(positionOf[r]);
    }
  }
  return learning::reviewPlan(due, std::move(fresh));
}

// Order 4 with nothing due and nothing new: says so, and when the next
// word falls due.
void showNothingDue(Context& ctx, const RunSettings& rs, const Selection& sel) {
  std::optional<long> next;
  for (const Selection::Part& part : sel.inFileOrder) {
    if (part.nextDue && (!next || *part.nextDue < *next)) {
      next = part.nextDue;
    }
  }
  std::vector<Text> lines = {"In den gewählten"_cp, "Lerneinheiten ist heute"_cp,
                             "keine Vokabel fällig."_cp};
  if (next) {
    Date d = learning::dateOfDay(*next);
    char buf[32];
    std::snprintf(buf, sizeof buf, "am %02d.%02d.%04d.", d.day, d.month, d.year);
    lines.push_back("Die nächste wird fällig"_cp);
    lines.push_back(Text::ofBytes(buf));
  } else {
    lines.push_back("wieder fällig."_cp);
  }
  FramedBox box(ctx, {8, 24, 15, 55}, rs.message);
  int row = 10;
  for (const Text& line : lines) {
    H_CENTS(ctx, row++, line);
  }
  waitForKey(ctx, kShortWait);
}

// The word shown and the word asked for, as the record holds them.
TextView shownOf(const vocabulary::Word& w, const RunSettings& rs) {
  return rs.english ? w.english : w.german;
}
TextView askedOf(const vocabulary::Word& w, const RunSettings& rs) {
  return rs.english ? w.german : w.english;
}

// Appends the run to ERGEBNIS.DBF. A record that cannot be written is said
// so, with why; the result window still shows the run.
void recordRun(Context& ctx, const Session& s, const RunSettings& rs, int nAnfang, int nEnde,
               const Score& score) {
  learning::RunRecord run;
  run.when = learning::nowOf(ctx.clock);
  run.first = nAnfang;
  run.last = nEnde;
  run.direction = s.NSPRACHE;
  run.order = s.settings.NMODUS;
  run.asked = score.asked;
  run.right = score.right;
  run.partly = score.partly;
  run.wrong = score.wrong;
  run.figure = performanceFigure(score);
  if (rs.judging > kJudgeExactly || rs.dictation) {
    run.mistakes = mistakeSummary(score);
  }
  store::Status st = learning::appendRun(ctx.files, store::optionsDatedBy(ctx.clock), run,
                                         learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite));
  if (!st) {
    FramedBox box(ctx, {7, 17, 17, 62}, rs.message);
    box.lines(9, {"Das Ergebnis dieses Trainings"_cp, "ließ sich nicht in ERGEBNIS.DBF"_cp,
                  "speichern:"_cp});
    int row = 13;
    for (TextView line : wrapAtBlanks(st.message(), 42, 3)) {
      H_CENTS(ctx, row++, line);
    }
    waitForKey(ctx, kShortWait);
  }
}

// The questions of one run, until Esc or the end of the order.
Score askQuestions(Context& ctx, const RunSettings& rs, store::Table& table,
                   const std::vector<uint32_t>& recnos, const Comments& comments,
                   QuestionOrder& order, RunMemory& memory) {
  Score score;
  const vocabulary::WordReader words(table);
  std::vector<bool> askedBefore(recnos.size() + 1, false);
  // An answer as long as the word it is compared with, so that every word
  // of the table can be answered right.
  const int askedWidth = rs.english ? words.germanWidth() : words.englishWidth();
  const int answerWidth =
      askedWidth > 0 ? std::clamp(askedWidth, 1, kMaxAnswerWidth) : kMaxAnswerWidth;
  while (ctx.keyboard.lastKey() != key::kEsc) {
    long k = order.next();
    if (k == 0) {
      break;
    }
    const uint32_t recno = recnos[static_cast<std::size_t>(k - 1)];
    table.goTo(recno);
    const vocabulary::Word w = words.word(store::recordOf(table, recno));
    // The answer and the solution of the last question, as wide as they were.
    ctx.screen.clear({13, 18, 17, 61});

    Text word = shownOf(w, rs);
    // F2 says the word of a dictation once more while the answer is typed.
    std::optional<KeyHandler> f2;
    if (rs.dictation) {
      rs.voice.dictate(w.english.bytes());
      f2 = ctx.keyboard.takeHandler(key::kF2);
      ctx.keyboard.setHandler(key::kF2,
                              [&](const HandlerCall&) { rs.voice.dictate(w.english.bytes()); });
    } else {
      H_CENTS(ctx, 9, word, std::nullopt, rs.question);
    }
    if (rs.english) {
      rs.voice.word(word.bytes());
    }

    const double askedAt = ctx.clock.now();
    Value answer = H_CENTG(ctx, 13, Value(std::string(static_cast<std::size_t>(answerWidth), ' ')),
                           "@K", rs.input);
    if (f2) {
      ctx.keyboard.setHandler(key::kF2, std::move(*f2));
    }
    const long answerMs = std::lround((ctx.clock.now() - askedAt) * 1000.0);
    if (ctx.keyboard.lastKey() == key::kEsc) {
      break;
    }

    Text solution = askedOf(w, rs);
    H_CENTS(ctx, 15, "Die tatsächliche Übersetzung ist:"_cp);
    H_CENTS(ctx, 17, solution, std::nullopt, rs.solution);
    if (!rs.english && !rs.dictation && rs.voice.wordsSpoken()) {
      rs.voice.word(solution.bytes());
      waitForKey(ctx, kSolutionPause);
    }

    long c = randomPosition(ctx.random, comments.lines());
    Assessment verdict = assess(answer.textOr(""), solution.bytes(), rs.judging);
    if (rs.dictation && verdict.judgement == Judgement::kWrong &&
        !normaliseAnswer(answer.textOr("")).empty() &&
        rs.voice.soundAlike(answer.textOr(""), solution.bytes())) {
      verdict = {Judgement::kPartly, Mistake::kHomophone, "gleich klingendes Wort"_cp};
    }
    const Judgement j = verdict.judgement;
    score.add(verdict);
    if (!verdict.note.empty()) {
      H_CENTS(ctx, 18, verdict.note);
    }
    if (!askedBefore[static_cast<std::size_t>(k)]) {
      askedBefore[static_cast<std::size_t>(k)] = true;
      ++score.words;
    }
    // Judged exactly, mistakes have no names; a dictation's homophone has.
    const bool named = rs.judging > kJudgeExactly || verdict.mistake == Mistake::kHomophone;
    memory.answered(ctx, table, recno, j, answerMs, named ? mistakeCode(verdict.mistake) : "");
    if (j == Judgement::kWrong) {
      order.again(k);
    }
    H_CENTS(ctx, 19, TextView::ofBytes(comments.shown(c, j)));
    rs.voice.remark(comments.said(c, j));

    ctx.screen.clearRow(23);
    ctx.screen.clearRow(24);
    H_CENTS(ctx, 23, statusLine1(score));
    H_CENTS(ctx, 24, statusLine2(score));

    waitForKey(ctx, kResultWait);
    ctx.screen.clear({18, 18, 19, 61});
    ctx.keyboard.discard();
  }
  return score;
}

}  // namespace

bool dictationPossible(Context& ctx, const Session& s) {
  return s.speech != nullptr && ctx.sound.audible();
}

void showNoDictation(Context& ctx, const Session& s) {
  FramedBox box(ctx, {8, 24, 15, 55}, s.color(kColorMessage));
  box.lines(10, {"Für das Diktat fehlt"_cp, "eine Tonausgabe."_cp, "Bitte wählen Sie"_cp,
                 "eine andere Richtung."_cp});
  waitForKey(ctx, kShortWait);
}

void SELEKTION(Context& ctx, Session& s, int nAnfang, int nEnde) {
  ActiveFunction active(ctx.keyboard.trace(), "SELEKTION");
  const RunSettings rs = runSettings(s);
  std::unique_ptr<store::Table> table = openForTraining(ctx, s);
  if (!table) {
    return;
  }
  const std::string learningDir = learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite);
  std::optional<RunMemory> memory;
  auto openMemory = [&](const std::function<void()>& alongside) {
    memory.emplace(RunMemory::open(ctx, rs.message,
                                   rs.dictation ? learning::kDictation
                                   : rs.english ? learning::kToGerman
                                                : learning::kToEnglish,
                                   learningDir, learningModelOf(ctx, s, learningDir), alongside));
  };
  // The selection is what the filter lets through; it is found before the
  // filter is set (see filterSelection). Order 4 walks the index while the
  // side table is read, then looks up every word's state.
  const learning::Moment now = learning::nowOf(ctx.clock);
  Selection sel = filterSelection(*table, nAnfang, nEnde, rs.order == kDueFirst);
  if (rs.order == kDueFirst) {
    openMemory([&] { walkSelection(*table, nAnfang, sel); });
    sortByState(sel, *memory, now);
  } else {
    walkSelection(*table, nAnfang, sel);
  }
  const std::vector<uint32_t>& recnos = sel.recnos;
  if (!table->setFilter(vocabulary::kFilterUnits,
                        {{"nAnfang", Value(nAnfang)}, {"nEnde", Value(nEnde)}})) {
    return;
  }
  if (recnos.empty()) {
    table.reset();
    showNoWords(ctx, rs);
    return;
  }
  Comments comments;
  if (!comments.read(ctx, rs.helpFile)) {
    return;
  }
  if (!memory) {
    openMemory({});
  }
  QuestionOrder order(rs.order, static_cast<long>(recnos.size()), ctx.random);
  if (rs.order == kDueFirst) {
    std::vector<long> plan = duePlan(*table, sel);
    if (plan.empty() && ctx.keyboard.lastKey() != key::kEsc) {
      showNothingDue(ctx, rs, sel);
      memory->close();
      return;
    }
    order = QuestionOrder::planned(std::move(plan));
  }
  ColorGuard color(ctx.screen, rs.message);
  Score score;
  {
    SavedRect window = ctx.screen.save({3, 17, 20, 62});
    SavedRect status = ctx.screen.save({23, 0, 24, kLastCol});
    ctx.screen.clear({5, 17, 20, 62});
    ctx.screen.frame({5, 17, 20, 62});
    if (rs.dictation) {
      H_CENTS(ctx, 3, "Diktat"_cp);
      H_CENTS(ctx, 7, "Hören Sie zu (F2: noch einmal hören)."_cp);
      H_CENTS(ctx, 11, "Schreiben Sie das englische Wort:"_cp);
    } else if (rs.english) {
      H_CENTS(ctx, 3, "Englisch / Deutsch"_cp);
      H_CENTS(ctx, 7, "Die englische Form einer Vokabel ist:"_cp);
      H_CENTS(ctx, 11, "Geben Sie die deutsche Übersetzung ein:"_cp);
    } else {
      H_CENTS(ctx, 3, "Deutsch / Englisch"_cp);
      H_CENTS(ctx, 7, "Die deutsche Form einer Vokabel ist:"_cp);
      H_CENTS(ctx, 11, "Geben Sie die englische Übersetzung ein:"_cp);
    }
    score = askQuestions(ctx, rs, *table, recnos, comments, order, *memory);
    memory->close();
    table.reset();
    ctx.screen.restore(status);
    ctx.screen.restore(window);
  }
  recordRun(ctx, s, rs, nAnfang, nEnde, score);
  showResult(ctx, rs, score);
}

void AUSWAHL(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "AUSWAHL");
  const int unit = askUnit(ctx, s);
  SELEKTION(ctx, s, unit, unit);
}

void EINHEIT(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "EINHEIT");
  runMenu(ctx, s, {.section = "MTRAINING", .exitItem = kExitItem}, [&](int choice) {
    if (choice == 1) {
      SELEKTION(ctx, s, 0, 9999);
    } else if (choice == 2) {
      AUSWAHL(ctx, s);
    } else if (choice <= 12) {
      SELEKTION(ctx, s, choice - 2, choice - 2);
    } else {
      SELEKTION(ctx, s, 11, 9999);
    }
  });
}

}  // namespace vok
