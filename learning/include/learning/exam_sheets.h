// Exam sheets printed for a class or a train ride: TESTBOG.DBF among the
// learning files keeps each sheet's words until its marks are entered (or
// for kSheetDays days), so that the marks can become reviews dated the day
// the sheet was printed.
//
// One record per line of a sheet. Fields: BOGEN (the sheet's number),
// DATUM and ZEIT (when it was printed), VON and BIS (its units), ZEILE
// (the line, from 1), VOKTARIS and DEUTSCH (the pair), RICHTUNG (the
// direction asked, as the review log has it). Every change is one commit.
//
//   Sheet sheet{.printed = now, .first = 1, .last = 3, .lines = {...}};
//   auto number = storeSheet(files, dir, options, sheet);  // its number
//   auto found = findSheet(files, dir, options, *number);
//   dropSheet(files, dir, options, *number);               // marks entered
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "learning/moment.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kSheetTable = "TESTBOG.DBF";
inline constexpr long kSheetDays = 60;

struct SheetLine {
  std::string english;  // code page 437, trailing blanks dropped
  std::string german;
  int direction = 1;
  friend bool operator==(const SheetLine&, const SheetLine&) = default;
};

struct Sheet {
  long number = 0;
  Moment printed;
  int first = 0;
  int last = 0;
  std::vector<SheetLine> lines;
  friend bool operator==(const Sheet&, const Sheet&) = default;
};

store::Structure sheetStructure();

// Keeps the sheet under the next free number (one above the highest kept)
// and returns that number. Sheets printed more than kSheetDays days before
// this one are dropped in the same commit.
store::Result<long> storeSheet(Files& files, const std::string& dir,
                               const store::TableOptions& options, Sheet sheet);
// The sheet of that number, none when it is not kept (entered, too old, or
// never printed here).
store::Result<std::optional<Sheet>> findSheet(Files& files, const std::string& dir,
                                              const store::TableOptions& options, long number);
// Drops the sheet of that number.
store::Status dropSheet(Files& files, const std::string& dir, const store::TableOptions& options,
                        long number);

}  // namespace vok::learning
