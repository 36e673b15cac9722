// The record of runs: ERGEBNIS.DBF beside the vocabulary, one record for
// every training run that reached its result window (created on first
// use). Fields: DATUM, ZEIT, VON and BIS (first and last unit), RICHTUNG
// (0 German to English, 1 English to German, 2 dictation), ORDNUNG
// (question order), GEFRAGT, RICHTIG, TEILS, FALSCH, FAKTOR (the
// performance figure) and FEHLER (the kinds of mistake named, see below).
// An append is one commit, complete or not at all.
#pragma once

#include <string>
#include <vector>

#include "learning/moment.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kRunTable = "ERGEBNIS.DBF";

struct RunRecord {
  Moment when;
  int first = 0;
  int last = 0;
  int direction = 0;
  int order = 0;
  long asked = 0;
  long right = 0;
  long partly = 0;
  long wrong = 0;
  long figure = 0;
  // The kinds of mistake the judge named, with their counts, as "TIPP=2
  // ARTIKEL=1" (the review log's codes); empty when none was named. Kept in
  // the field FEHLER, which tables written before it existed lack.
  std::string mistakes;
  friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

store::Structure runStructure();
// Whether a table of this structure is a record of runs.
bool isRunStructure(const store::Structure& s);

// In `dir` ("": the current directory).
store::Status appendRun(Files& files, const store::TableOptions& options, const RunRecord& run,
                        const std::string& dir = "");

// Every run in file order; none when the table is missing.
store::Result<std::vector<RunRecord>> readRuns(Files& files, const store::TableOptions& options,
                                               const std::string& dir = "");

}  // namespace vok::learning
