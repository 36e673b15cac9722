/*
 * Prints the vocabulary list for a range of units. DRUCKWAHL picks the range, DRUCKSORT the order,
 * and DRUCKEN opens the table with the matching index, filters it and sends it through printList.
 * Everything that can end the job early, such as a missing table, an empty selection or a printer
 * that is not ready, is dealt with before the first byte goes out.
 */
#include "app/printing.h"

#include <string>
#include <string_view>

#include "app/exam_sheets.h"
#include "app/menu_loop.h"
#include "app/screens.h"
#include "app/vocabulary.h"
#include "app/vocabulary_dialogs.h"
#include "framed_box.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "print_job.h"
#include "toolkit/prompts.h"
#include "vocabulary/names.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr int kUnitsBackItem = 14;
constexpr int kOrderBackItem = 5;
constexpr int kExamSheetItem = 4;
// " PC-VOKTARIS-Vokabelliste, Lerneinheit 5", or "...Lerneinheiten 11 bis
// zum Ende" for a range.
std::string heading(int first, int last) {
  // Appended, not constructed from the literal: clang 14 crashes when it
  // tries to evaluate a string made from a literal of that kind.
  std::string h;
  h += " PC-VOKTARIS-Vokabelliste, Lerneinheit"_cp;
  // For a range, the text never names `last`, so a caller passing two different units must mean
  // everything from the first one on, as DRUCKWAHL does with kToTheEnd.
  if (first == last) {
    return h + " " + std::to_string(first);
  }
  return h + "en " + std::to_string(first) + std::string(" bis zum Ende"_cp);
}

// Sends the list of the visible records; the table is on its first one.
// False when the printer did not take all of it.
bool printList(Context& ctx, store::Table& table, int first, int last, int order) {
  // Any order other than these two puts German first, in line with DRUCKEN, which falls back to
  // the German index in the same cases.
  const bool germanFirst = order != kByUnit && order != kByEnglish;
  ListWriter out(ctx.printer);
  out.lineBreak();
  out.text(heading(first, last));
  out.lineBreak();
  for (; !table.eof() && !out.failed(); table.skip(1)) {
    // Only Esc counts; other keys typed meanwhile are dropped.
    if (ctx.keyboard.inkey() == key::kEsc) {
      // Leaves only the loop: the form feed and finish() still follow, so the shortened list is
      // printed and counts as a success.
      break;
    }
    std::string english = table.get(vocabulary::kEnglishField).textOr("");
    std::string german = table.get(vocabulary::kGermanField).textOr("");
    out.lineBreak();
    out.text(" " + (germanFirst ? german : english) + " " + (germanFirst ? english : german) + " ");
  }
  out.lineBreak();
  out.text(kFormFeed);
  // Called even after a refused write, so the job is finished in either case; the result then
  // needs both parts to have gone well.
  bool sent = ctx.printer.finish();
  return sent && !out.failed();
}

}  // namespace

void DRUCKWAHL(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DRUCKWAHL");
  runMenu(ctx, s, {.section = "MDRUCKWAHL", .exitItem = kUnitsBackItem}, [&](int item) {
    if (item == 1) {
      DRUCKSORT(ctx, s, 0, kToTheEnd);
    } else if (item == 2) {
      DRUCKAUSWA(ctx, s);
    } else if (item <= 12) {
      // Items 3 to 12 stand for the single units 1 to 10, so item 7 prints unit 5. Item 13 falls
      // through to the range from unit 11 on.
      DRUCKSORT(ctx, s, item - 2, item - 2);
    } else {
      DRUCKSORT(ctx, s, 11, kToTheEnd);
    }
  });
}

void DRUCKAUSWA(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "DRUCKAUSWA");
  const int unit = askUnit(ctx, s);
  // Whatever key ended the entry, the order menu follows.
  DRUCKSORT(ctx, s, unit, unit);
}

void DRUCKSORT(Context& ctx, Session& s, int first, int last) {
  ActiveFunction active(ctx.keyboard.trace(), "DRUCKSORT");
  runMenu(ctx, s, {.section = "MDRUCKSORT", .exitItem = kOrderBackItem}, [&](int item) {
    if (item == kExamSheetItem) {
      TESTDRUCK(ctx, s, first, last);
    } else {
      // The item number itself is the order, so the items of MDRUCKSORT must stay in step with
      // kByUnit and kByEnglish.
      DRUCKEN(ctx, s, first, last, item);
    }
  });
}

void DRUCKEN(Context& ctx, Session& s, int first, int last, int order) {
  ActiveFunction active(ctx.keyboard.trace(), "DRUCKEN");
  if (!findIgnoringCase(ctx.files, "", vocabulary::kVocabularyTable)) {
    showMissingTable(ctx, s);
    return;
  }
  const char* index = vocabulary::kGermanIndex;
  const char* key = vocabulary::kGermanKey;
  if (order == kByUnit) {
    index = vocabulary::kUnitIndex;
    key = vocabulary::kUnitKey;
  } else if (order == kByEnglish) {
    index = vocabulary::kEnglishIndex;
    key = vocabulary::kEnglishKey;
  }
  std::unique_ptr<store::Table> table = openForPrinting(ctx, s, index, key);
  if (!table) {
    return;
  }
  if (!table->setFilter(vocabulary::kFilterUnits,
                        {{"nAnfang", Value(first)}, {"nEnde", Value(last)}})) {
    return;
  }
  // Counted before the wait for the printer, so nobody is asked to switch it on for an empty list.
  if (vocabulary::countVisible(*table) == 0) {
    FramedBox box(ctx, {8, 24, 15, 55}, s.color(kColorMessage));
    H_CENTS(ctx, 10, "In den gewählten"_cp);
    H_CENTS(ctx, 11, "Lerneinheiten"_cp);
    H_CENTS(ctx, 12, "sind keine Vokabeln"_cp);
    H_CENTS(ctx, 13, "vorhanden!"_cp);
    waitForKey(ctx, 4);
    return;
  }
  if (!waitForPrinter(ctx, s)) {
    return;
  }
  bool printed = false;
  {
    FramedBox box(ctx, {10, 30, 15, 49}, s.color(kColorMessage));
    H_CENTS(ctx, 11, "Die gewählten"_cp);
    H_CENTS(ctx, 12, "Lerneinheiten"_cp);
    H_CENTS(ctx, 13, "werden gedruckt!"_cp);
    H_CENTS(ctx, 14, "Bitte warten!"_cp);
    ctx.screen.present();
    // printList starts at the current record and only moves forward, so the table has to be put on
    // the first one that passes the filter.
    table->goTop();
    printed = printList(ctx, *table, first, last, order);
  }
  // Stands after the block, so the waiting box is closed before the failure message opens its own.
  if (!printed) {
    showNotPrinted(ctx, s, "Die Vokabelliste"_cp);
  }
}

}  // namespace vok
