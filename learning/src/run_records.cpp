/*
 * Keeps a history of training runs, one table record per run. Appending opens or creates the
 * table, checks its fields, limits the numbers to the column widths and writes one record; reading
 * opens it read-only and turns each undeleted record back into a RunRecord. Both sides share one
 * list of eleven required field names, while the mistakes field is optional so that tables without
 * it stay usable.
 */
#include "learning/run_records.h"

#include <algorithm>

#include "learning/review_log.h"
#include "learning_table.h"
#include "platform/cp437.h"

namespace vok::learning {

using namespace vok::literals;

namespace {
// The order matters beyond the names: readRuns addresses fields by index here, so 6 is GEFRAGT,
// and appendRun lists its values in the same order. A name inserted in the middle must be followed
// in both, and in runStructure.
const char* const kFields[] = {"DATUM",   "ZEIT",    "VON",   "BIS",    "RICHTUNG", "ORDNUNG",
                               "GEFRAGT", "RICHTIG", "TEILS", "FALSCH", "FAKTOR"};

// Kept out of kFields so that a table without it still passes the checks.
const char* const kMistakesField = "FEHLER";

std::string trimmedRight(std::string t) {
  // For a text of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
  // text is erased.
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

long clampCount(long n, long most) { return std::clamp(n, -most, most); }
}  // namespace

// Tests only that the names are present, not their types, widths or order.
bool isRunStructure(const store::Structure& s) {
  for (const char* f : kFields) {
    if (s.find(f) <= 0) {
      return false;
    }
  }
  return true;
}

// The widths here set the limits in appendRun: VON with 4 digits goes with 9999, RICHTUNG with 1
// digit goes with 9. Change them together.
store::Structure runStructure() {
  return store::Structure::make({{"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"VON", store::kNumber, 4, 0},
                                 {"BIS", store::kNumber, 4, 0},
                                 {"RICHTUNG", store::kNumber, 1, 0},
                                 {"ORDNUNG", store::kNumber, 2, 0},
                                 {"GEFRAGT", store::kNumber, 7, 0},
                                 {"RICHTIG", store::kNumber, 7, 0},
                                 {"TEILS", store::kNumber, 7, 0},
                                 {"FALSCH", store::kNumber, 7, 0},
                                 {"FAKTOR", store::kNumber, 4, 0},
                                 {"FEHLER", store::kText, 80, 0}})
      .value();
}

store::Status appendRun(Files& files, const store::TableOptions& options, const RunRecord& run,
                        const std::string& dir) {
  const std::string path = learningPath(dir, kRunTable);
  auto table = openOrCreate(files, path, runStructure(), options);
  if (!table) {
    return table.status();
  }
  // An existing file may hold some other table, so its fields are checked before anything is
  // written.
  for (const char* f : kFields) {
    if ((*table)->fieldPos(f) <= 0) {
      return store::Status::error(store::Code::kForeign,
                                  "Die Datei "_cp + TextView::ofBytes(kRunTable) +
                                      " ist keine Tabelle der Trainingsergebnisse."_cp);
    }
  }
  // The largest number of seven digits, the width of the four count fields; a count of 12000000 is
  // stored as 9999999.
  constexpr long kCounts = 9999999;
  List record{
      Value(dateOfDay(run.when.day)),
      Value(timeText(run.when.second)),
      Value(std::clamp(run.first, 0, 9999)),
      Value(std::clamp(run.last, 0, 9999)),
      Value(std::clamp(run.direction, 0, 9)),
      Value(std::clamp(run.order, 0, 99)),
      Value(static_cast<double>(clampCount(run.asked, kCounts))),
      Value(static_cast<double>(clampCount(run.right, kCounts))),
      Value(static_cast<double>(clampCount(run.partly, kCounts))),
      Value(static_cast<double>(clampCount(run.wrong, kCounts))),
      Value(static_cast<double>(clampCount(run.figure, 999))),
  };
  // Tables written before the mistakes were counted keep their 11 fields.
  if ((*table)->fieldPos(kMistakesField) == static_cast<int>(record.size()) + 1) {
    // Added only if FEHLER is field 12, directly after the eleven, because the record is filled by
    // place. The text is cut to the field's 80 bytes.
    record.emplace_back(run.mistakes.substr(0, 80));
  }
  store::Status st = (*table)->importRecords({record});
  store::Status closed = (*table)->close();
  // The table is closed even after a failed import, and the import's error is then the one
  // reported.
  return st ? closed : st;
}

// A table that does not exist yet means no runs, not an error; other failures to open are passed
// on.
store::Result<std::vector<RunRecord>> readRuns(Files& files, const store::TableOptions& options,
                                               const std::string& dir) {
  store::TableOptions reading = options;
  reading.readOnly = true;
  auto table = store::Table::open(files, learningPath(dir, kRunTable), reading);
  std::vector<RunRecord> runs;
  if (!table) {
    if (table.status().code() == store::Code::kNotFound) {
      return runs;
    }
    return table.status();
  }
  store::Table& t = **table;
  int pos[11];
  for (int i = 0; i < 11; ++i) {
    pos[i] = t.fieldPos(kFields[i]);
    if (pos[i] <= 0) {
      return store::Status::error(store::Code::kForeign,
                                  "Die Datei "_cp + TextView::ofBytes(kRunTable) +
                                      " ist keine Tabelle der Trainingsergebnisse."_cp);
    }
  }
  const int mistakes = t.fieldPos(kMistakesField);
  runs.reserve(t.recordCount());
  // Records are numbered from 1, and goTo must come before the reads below, which take their
  // values from the current record.
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.goTo(r);
    if (t.deleted()) {
      continue;
    }
    auto num = [&](int i) { return static_cast<long>(t.get(pos[i]).numberOr(0)); };
    RunRecord run;
    Value d = t.get(pos[0]);
    // A missing or empty date becomes day 0, so the run is kept rather than dropped.
    run.when.day = d.isDate() && !d.date().empty() ? dayNumber(d.date()) : 0;
    run.when.second = secondOfText(t.get(pos[1]).textOr(""));
    run.first = static_cast<int>(num(2));
    run.last = static_cast<int>(num(3));
    run.direction = static_cast<int>(num(4));
    run.order = static_cast<int>(num(5));
    run.asked = num(6);
    run.right = num(7);
    run.partly = num(8);
    run.wrong = num(9);
    run.figure = num(10);
    if (mistakes > 0) {
      run.mistakes = trimmedRight(t.get(mistakes).textOr(""));
    }
    runs.push_back(run);
  }
  return runs;
}

}  // namespace vok::learning
