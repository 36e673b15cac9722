// Exam sheets on paper: TESTDRUCK prints a numbered sheet of words of the
// chosen units (due words first, then the weakest, then words never asked)
// with its answer key on a second page, and keeps it among the learning
// files; TESTEINTRA takes the marks back, one key a line, as reviews dated
// the day the sheet was printed and one recorded run.
//
// A sheet goes to ctx.printer as one job: the heading with the sheet's
// number and date, one numbered line a word (the word given, a ruled blank
// for the answer, a box for the mark), a form feed, the answer key and a
// second form feed.
#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "learning/exam_sheets.h"
#include "platform/context.h"

namespace vok {

// The directions a sheet asks in (the items of the menu MTESTART).
inline constexpr int kSheetToEnglish = 1;
inline constexpr int kSheetToGerman = 2;
inline constexpr int kSheetMixed = 3;

inline constexpr int kSheetWords = 20;  // offered as the number of words

// The bytes (code page 437) of a sheet and its answer key as they go to the
// printer.
std::string sheetText(const learning::Sheet& sheet);

// Asks for the number of words and the direction, chooses the words of the
// units first to last, prints the sheet and keeps it.
void TESTDRUCK(Context& ctx, Session& s, int first, int last);

// Asks for a sheet's number and takes its marks: R right, T partly, F
// wrong; Esc asks whether to keep what was entered.
void TESTEINTRA(Context& ctx, Session& s);

}  // namespace vok
