/*
 * Keeps fitted scheduler weights in a table, together with their date and the figures from before
 * and after the fit. Storing appends a row and leaves earlier ones alone; reading goes backwards
 * from the end, so the newest undeleted row is the one in force. Both sides find columns by name,
 * and the built-in weights step in when no stored set can be read.
 */
#include "learning/weights_file.h"

#include <cmath>

#include "learning/optimizer.h"
#include "learning/review_log.h"
#include "learning_table.h"
#include "platform/cp437.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

// Counts from 0, so the first weight is in W0. The structure, the writer and the reader all build
// the names here.
std::string weightField(std::size_t i) { return "W" + std::to_string(i); }

// The order is shared with the figures array in storeWeights and with the reads after the weights
// in readWeights; the count must stay first, as it has its own upper limit.
constexpr const char* kFigureFields[] = {"ANZAHL", "LOSSALT", "LOSSNEU", "RMSEALT", "RMSENEU"};

store::Status foreign() {
  return store::Status::error(store::Code::kForeign, "Die Datei "_cp +
                                                         TextView::ofBytes(kWeightsTable) +
                                                         " ist keine Tabelle der Lerngewichte."_cp);
}

}  // namespace

// A figure of width 9 with 6 decimals has two digits left before the point, hence the limit of 99
// in storeWeights.
store::Structure weightsStructure() {
  std::vector<store::FieldDesc> fields = {{"DATUM", store::kDate, 8, 0},
                                          {"ZEIT", store::kText, 8, 0}};
  for (std::size_t i = 0; i < fsrs::kWeights.size(); ++i) {
    fields.push_back({weightField(i), store::kNumber, 12, 8});
  }
  fields.push_back({"ANZAHL", store::kNumber, 9, 0});
  for (const char* f : {"LOSSALT", "LOSSNEU", "RMSEALT", "RMSENEU"}) {
    fields.push_back({f, store::kNumber, 9, 6});
  }
  return store::Structure::make(fields).value();
}

store::Status storeWeights(Files& files, const std::string& dir, const store::TableOptions& options,
                           const StoredWeights& set) {
  const std::string path = learningPath(dir, kWeightsTable);
  auto table = openOrCreate(files, path, weightsStructure(), options);
  if (!table) {
    return table.status();
  }
  store::Table& t = **table;
  // Sized by the table as opened, which may have more fields than weightsStructure; those without
  // a value here keep an empty one.
  std::vector<Value> row(static_cast<std::size_t>(t.structure().count()));
  auto put = [&](const std::string& name, Value v) {
    int pos = t.fieldPos(name);
    if (pos <= 0) {
      return false;
    }
    row[static_cast<std::size_t>(pos - 1)] = std::move(v);
    return true;
  };
  bool whole =
      put("DATUM", Value(dateOfDay(set.when.day))) && put("ZEIT", Value(timeText(set.when.second)));
  // Once a field is missing, whole stays false and the remaining puts are skipped.
  for (std::size_t i = 0; i < set.weights.size(); ++i) {
    whole = whole && put(weightField(i), Value(set.weights[i]));
  }
  const double figures[] = {double(set.items), set.logLossBefore, set.logLossAfter, set.rmseBefore,
                            set.rmseAfter};
  for (std::size_t i = 0; i < std::size(kFigureFields); ++i) {
    // A loss of 250 is stored as 99; only the item count, at index 0, may use nine digits.
    whole =
        whole && put(kFigureFields[i], Value(std::min(figures[i], i == 0 ? 999999999.0 : 99.0)));
  }
  // With a field missing nothing is appended, so no partial set of weights gets into the table.
  if (!whole) {
    (void)t.close();
    return foreign();
  }
  store::Status st = t.importRecords({row});
  store::Status closed = t.close();
  return st ? closed : st;
}

// Three outcomes: a set, an empty optional when the table is missing or has no undeleted row, or
// an error when it cannot be opened, lacks a field or holds a bad weight.
store::Result<std::optional<StoredWeights>> readWeights(Files& files, const std::string& dir,
                                                        const store::TableOptions& options) {
  store::TableOptions reading = options;
  reading.readOnly = true;
  auto table = store::Table::open(files, learningPath(dir, kWeightsTable), reading);
  if (!table) {
    if (table.status().code() == store::Code::kNotFound) {
      return std::optional<StoredWeights>();
    }
    return table.status();
  }
  store::Table& t = **table;
  // Holds the weights' fields first and the five figures after them, so with n weights the item
  // count is at pos[n].
  std::vector<int> pos;
  for (std::size_t i = 0; i < fsrs::kWeights.size(); ++i) {
    pos.push_back(t.fieldPos(weightField(i)));
  }
  for (const char* f : kFigureFields) {
    pos.push_back(t.fieldPos(f));
  }
  const int date = t.fieldPos("DATUM"), time = t.fieldPos("ZEIT");
  for (int p : pos) {
    if (p <= 0) {
      return foreign();
    }
  }
  if (date <= 0 || time <= 0) {
    return foreign();
  }
  // The index is unsigned: the loop ends when it reaches 0 and does not run at all for an empty
  // table.
  for (uint32_t r = t.recordCount(); r >= 1; --r) {
    t.goTo(r);
    if (t.deleted()) {
      continue;
    }
    StoredWeights set;
    for (std::size_t i = 0; i < set.weights.size(); ++i) {
      double w = t.get(pos[i]).numberOr(NAN);
      // An unreadable weight arrives as NaN, for which both comparisons are false, so the negated
      // test rejects it too. One bad weight fails the whole read; no older row is tried instead.
      if (!(w >= fsrs::kBounds[i].lo && w <= fsrs::kBounds[i].hi)) {
        return store::Status::error(store::Code::kDamaged,
                                    "In "_cp + TextView::ofBytes(kWeightsTable) +
                                        " liegt ein Gewicht außerhalb seiner Grenzen."_cp);
      }
      set.weights[i] = w;
    }
    const std::size_t n = set.weights.size();
    set.items = static_cast<long>(t.get(pos[n]).numberOr(0));
    set.logLossBefore = t.get(pos[n + 1]).numberOr(0);
    set.logLossAfter = t.get(pos[n + 2]).numberOr(0);
    set.rmseBefore = t.get(pos[n + 3]).numberOr(0);
    set.rmseAfter = t.get(pos[n + 4]).numberOr(0);
    Value d = t.get(date);
    set.when.day = d.isDate() && !d.date().empty() ? dayNumber(d.date()) : 0;
    set.when.second = secondOfText(t.get(time).textOr(""));
    return std::optional<StoredWeights>(set);
  }
  return std::optional<StoredWeights>();
}

// Read errors also end in the built-in weights, without a word; a caller that must tell them apart
// uses readWeights, as fitWeights does.
fsrs::Weights weightsInUse(Files& files, const std::string& dir,
                           const store::TableOptions& options) {
  auto stored = readWeights(files, dir, options);
  return stored && *stored ? (*stored)->weights : fsrs::kWeights;
}

}  // namespace vok::learning
