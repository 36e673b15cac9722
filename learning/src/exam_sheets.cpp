/*
 * Keeps test sheets in a table, one record per line of a sheet, with the sheet's number, time and
 * limits repeated in each record. storeSheet() picks the number, marks expired sheets deleted and
 * appends the new rows; findSheet() gathers the records of one number into a sheet again;
 * dropSheet() marks them deleted. Nothing is held between calls: each opens the table and looks up
 * its fields anew.
 */
#include "learning/exam_sheets.h"

#include <algorithm>

#include "learning/review_log.h"
#include "learning_table.h"
#include "platform/cp437.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

constexpr int kTextWidth = 40;

store::Status notASheetTable() {
  return store::Status::error(
      store::Code::kForeign,
      "Die Datei "_cp + TextView::ofBytes(kSheetTable) + " ist keine Tabelle der Tests."_cp);
}

// Trailing blanks go first, then the cut to the field's width. For a text of blanks alone
// find_last_not_of() gives npos, and npos + 1 wraps to 0, so erase() empties the string.
std::string trimmedRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s.substr(0, kTextWidth);
}

struct Fields {
  int number, date, time, first, last, line, english, german, direction;
};

// Looks the positions up once, so that loops over records need no search by name. One missing
// field is enough to refuse the file; types and widths are not compared.
store::Result<Fields> fieldsOf(const store::Table& t) {
  Fields f{t.fieldPos("BOGEN"),    t.fieldPos("DATUM"),   t.fieldPos("ZEIT"),
           t.fieldPos("VON"),      t.fieldPos("BIS"),     t.fieldPos("ZEILE"),
           t.fieldPos("VOKTARIS"), t.fieldPos("DEUTSCH"), t.fieldPos("RICHTUNG")};
  for (int p :
       {f.number, f.date, f.time, f.first, f.last, f.line, f.english, f.german, f.direction}) {
    if (p <= 0) {
      return notASheetTable();
    }
  }
  return f;
}

// Opens the table for writing, creating it when missing.
store::Result<std::unique_ptr<store::Table>> openForWriting(Files& files, const std::string& path,
                                                            const store::TableOptions& options) {
  return openOrCreate(files, path, sheetStructure(), options);
}

// Marks deleted every live record for which `drop` holds; one commit.
store::Status dropWhere(store::Table& t, const std::function<bool(store::Table&)>& drop) {
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.goTo(r);
    if (!t.deleted() && drop(t)) {
      if (store::Status st = t.setDeleted(true); !st) {
        return st;
      }
    }
  }
  return t.flush();
}

long numberAt(const store::Table& t, int pos) { return static_cast<long>(t.get(pos).numberOr(0)); }

}  // namespace

store::Structure sheetStructure() {
  return store::Structure::make({{"BOGEN", store::kNumber, 6, 0},
                                 {"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"VON", store::kNumber, 4, 0},
                                 {"BIS", store::kNumber, 4, 0},
                                 {"ZEILE", store::kNumber, 3, 0},
                                 {"VOKTARIS", store::kText, kTextWidth, 0},
                                 {"DEUTSCH", store::kText, kTextWidth, 0},
                                 {"RICHTUNG", store::kNumber, 1, 0}})
      .value();
}

store::Result<long> storeSheet(Files& files, const std::string& dir,
                               const store::TableOptions& options, Sheet sheet) {
  auto table = openForWriting(files, learningPath(dir, kSheetTable), options);
  if (!table) {
    return table.status();
  }
  store::Table& t = **table;
  auto f = fieldsOf(t);
  if (!f) {
    (void)t.close();
    return f.status();
  }
  // Deleted records do not count, so the number of a dropped sheet can come back if it was the
  // highest: with 5 and 7 stored and 7 dropped, the next sheet is 6. Expired sheets still count,
  // as they are marked only afterwards.
  long highest = 0;
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.goTo(r);
    if (!t.deleted()) {
      highest = std::max(highest, numberAt(t, f->number));
    }
  }
  // BOGEN holds six digits, so the number stops at 999999. From then on a new sheet takes that
  // number again, and the predicate below drops the sheet that had it, which keeps two sheets from
  // sharing one number.
  sheet.number = std::min(highest + 1, 999999L);
  // A sheet exactly kSheetDays old stays, since the comparison is strict; a record without a date
  // does not expire.
  const long oldest = sheet.printed.day - kSheetDays;
  store::Status st = dropWhere(t, [&](store::Table& at) {
    const Value d = at.get(f->date);
    return numberAt(at, f->number) == sheet.number ||
           (d.isDate() && !d.date().empty() && dayNumber(d.date()) < oldest);
  });
  std::vector<std::vector<Value>> rows;
  rows.reserve(sheet.lines.size());
  for (std::size_t i = 0; i < sheet.lines.size(); ++i) {
    const SheetLine& l = sheet.lines[i];
    // The clamps keep the values within the widths in sheetStructure(). Lines are numbered from 1,
    // the order findSheet() sorts by.
    rows.push_back({Value(static_cast<double>(sheet.number)), Value(dateOfDay(sheet.printed.day)),
                    Value(timeText(sheet.printed.second)), Value(std::clamp(sheet.first, 0, 9999)),
                    Value(std::clamp(sheet.last, 0, 9999)), Value(static_cast<int>(i) + 1),
                    Value(trimmedRight(l.english)), Value(trimmedRight(l.german)),
                    Value(std::clamp(l.direction, 0, 9))});
  }
  if (st) {
    st = t.importRecords(rows);
  }
  store::Status closed = t.close();
  if (!st) {
    return st;
  }
  if (!closed) {
    return closed;
  }
  return sheet.number;
}

store::Result<std::optional<Sheet>> findSheet(Files& files, const std::string& dir,
                                              const store::TableOptions& options, long number) {
  store::TableOptions reading = options;
  reading.readOnly = true;
  auto table = store::Table::open(files, learningPath(dir, kSheetTable), reading);
  // A missing file means that no sheet was stored yet, which is an empty result and not an error.
  if (!table) {
    if (table.status().code() == store::Code::kNotFound) {
      return std::optional<Sheet>();
    }
    return table.status();
  }
  store::Table& t = **table;
  auto f = fieldsOf(t);
  if (!f) {
    return f.status();
  }
  Sheet sheet;
  sheet.number = number;
  std::vector<std::pair<long, SheetLine>> lines;
  for (uint32_t r = 1; r <= t.recordCount(); ++r) {
    t.goTo(r);
    if (t.deleted() || numberAt(t, f->number) != number) {
      continue;
    }
    const Value d = t.get(f->date);
    // Taken anew from each matching record, so the last one decides; storeSheet() writes the same
    // values into all records of a sheet.
    sheet.printed = {d.isDate() && !d.date().empty() ? dayNumber(d.date()) : 0,
                     secondOfText(t.get(f->time).textOr(""))};
    sheet.first = static_cast<int>(numberAt(t, f->first));
    sheet.last = static_cast<int>(numberAt(t, f->last));
    lines.push_back(
        {numberAt(t, f->line),
         {trimmedRight(t.get(f->english).textOr("")), trimmedRight(t.get(f->german).textOr("")),
          static_cast<int>(numberAt(t, f->direction))}});
  }
  (void)t.close();
  // A sheet stored without lines has no records, so it is not found either.
  if (lines.empty()) {
    return std::optional<Sheet>();
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, l] : lines) {
    sheet.lines.push_back(std::move(l));
  }
  return std::optional<Sheet>(std::move(sheet));
}

store::Status dropSheet(Files& files, const std::string& dir, const store::TableOptions& options,
                        long number) {
  auto table = store::Table::open(files, learningPath(dir, kSheetTable), options);
  if (!table) {
    // With no table there is nothing to drop, which counts as success.
    return table.status().code() == store::Code::kNotFound ? store::Status::ok() : table.status();
  }
  store::Table& t = **table;
  auto f = fieldsOf(t);
  if (!f) {
    (void)t.close();
    return f.status();
  }
  store::Status st =
      dropWhere(t, [&](store::Table& at) { return numberAt(at, f->number) == number; });
  store::Status closed = t.close();
  return st ? closed : st;
}

}  // namespace vok::learning
