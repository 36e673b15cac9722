/*
 * Stores answers as rows of a table and reads them back. Opening goes through openLog, which
 * refuses a table lacking the expected fields. Writing converts records with rowOf and imports
 * them in one call, while readReviews reverses the conversion field by field. The field order in
 * reviewLogStructure, rowOf and kFields must stay the same, because values are matched by
 * position.
 */
#include "learning/review_log.h"

#include <algorithm>
#include <cmath>

#include "learning_table.h"
#include "platform/cp437.h"
#include "record_fields.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

constexpr int kTextWidth = 40;
constexpr int kMistakeWidth = 8;
constexpr double kMostDays = 99999.9999;  // fits N 10,4
constexpr long kMostMs = 999999999;       // fits N 9

// readReviews addresses these by index, f[0] to f[9], so a reordered name would land in the wrong
// member.
const char* const kFields[] = {"VOKTARIS", "DEUTSCH", "RICHTUNG", "DATUM",  "ZEIT",
                               "NOTE",     "TAGE",    "DAUER",    "ERSTER", "FEHLERART"};

store::Status notALog() {
  return store::Status::error(
      store::Code::kForeign,
      "Die Datei "_cp + TextView::ofBytes(kReviewLog) + " ist kein Protokoll der Antworten."_cp);
}

// Compares names and types only. Other widths, another order or additional fields are accepted,
// and readReviews copes with them because it finds fields by name.
bool isReviewLog(const store::Structure& s) {
  const store::Structure want = reviewLogStructure();
  for (const store::FieldDesc& f : want.fields()) {
    int pos = s.find(f.name);
    if (pos <= 0 || s.field(pos).type != f.type) {
      return false;
    }
  }
  return true;
}

// Cuts to the field width first and trims afterwards, so a blank left at the cut goes too. Text of
// blanks only becomes empty.
std::string trimmedRight(std::string_view s, std::size_t most) {
  s = s.substr(0, std::min(s.size(), most));
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

std::vector<Value> rowOf(const ReviewRecord& r) {
  // Capped before rounding to the field's four decimals: 1.23456 becomes 1.2346, and the largest
  // value still fits ten characters.
  const double days = std::round(std::min(r.elapsedDays, kMostDays) * 10000.0) / 10000.0;
  return {
      Value(trimmedRight(r.english, kTextWidth)),
      Value(trimmedRight(r.german, kTextWidth)),
      Value(std::clamp(r.direction, 0, 9)),
      Value(dateOfDay(r.when.day)),
      Value(timeText(r.when.second)),
      Value(std::clamp(r.grade, 0, 9)),
      r.elapsedDays < 0 ? Value() : Value(days),
      Value(static_cast<double>(std::clamp(r.answerMs, 0L, kMostMs))),
      Value(r.firstOfDay),
      Value(trimmedRight(r.mistake, kMistakeWidth)),
  };
}

store::Result<std::unique_ptr<store::Table>> openLog(Files& files, const std::string& dir,
                                                     const store::TableOptions& options) {
  const std::string path = learningPath(dir, kReviewLog);
  auto table = openOrCreate(files, path, reviewLogStructure(), options);
  if (!table) {
    return table.status();
  }
  // openOrCreate may have opened an existing table, so its fields are checked before anyone reads
  // or appends.
  if (!isReviewLog((*table)->structure())) {
    return notALog();
  }
  return table;
}

}  // namespace

store::Structure reviewLogStructure() {
  return store::Structure::make({{"VOKTARIS", store::kText, kTextWidth, 0},
                                 {"DEUTSCH", store::kText, kTextWidth, 0},
                                 {"RICHTUNG", store::kNumber, 1, 0},
                                 {"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"NOTE", store::kNumber, 1, 0},
                                 {"TAGE", store::kNumber, 10, 4},
                                 {"DAUER", store::kNumber, 9, 0},
                                 {"ERSTER", store::kLogical, 1, 0},
                                 {"FEHLERART", store::kText, kMistakeWidth, 0}})
      .value();
}

bool isReviewLogStructure(const store::Structure& s) { return isReviewLog(s); }

// An empty directory or "." gives the bare name, and a trailing slash is not doubled: "a" and "a/"
// both lead to "a/" plus the name.
std::string learningPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") {
    return name;
  }
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

ReviewLog::ReviewLog(std::unique_ptr<store::Table> table) : table_(std::move(table)) {}
ReviewLog::ReviewLog(ReviewLog&&) noexcept = default;
ReviewLog& ReviewLog::operator=(ReviewLog&&) noexcept = default;
ReviewLog::~ReviewLog() = default;

store::Result<ReviewLog> ReviewLog::open(Files& files, const std::string& dir,
                                         const store::TableOptions& options) {
  auto table = openLog(files, dir, options);
  if (!table) {
    return table.status();
  }
  return ReviewLog(std::move(*table));
}

store::Status ReviewLog::append(const ReviewRecord& r) { return append(std::vector{r}); }

// All rows are built before the table is touched and go into a single import. An empty list
// succeeds without a write, but a closed log is an error even then.
store::Status ReviewLog::append(const std::vector<ReviewRecord>& records) {
  if (!table_) {
    return store::Status::error(store::Code::kIoError, "Das Protokoll ist geschlossen."_cp);
  }
  if (records.empty()) {
    return store::Status::ok();
  }
  std::vector<std::vector<Value>> rows;
  rows.reserve(records.size());
  for (const ReviewRecord& r : records) {
    rows.push_back(rowOf(r));
  }
  return table_->importRecords(rows);
}

// The table is released even when closing it fails, so the error is reported once and a second
// close returns ok.
store::Status ReviewLog::close() {
  if (!table_) {
    return store::Status::ok();
  }
  store::Status st = table_->close();
  table_.reset();
  return st;
}

// Closes the log even if the append failed. The append's error takes precedence; otherwise the
// result of closing is returned, so a failure there is not lost.
store::Status appendReviews(Files& files, const std::string& dir,
                            const store::TableOptions& options,
                            const std::vector<ReviewRecord>& records) {
  auto log = ReviewLog::open(files, dir, options);
  if (!log) {
    return log.status();
  }
  store::Status st = log->append(records);
  store::Status closed = log->close();
  return st ? closed : st;
}

// Opens the log read-only. A log that is not found means no answers yet and gives an empty list;
// other errors are passed on.
store::Result<std::vector<ReviewRecord>> readReviews(Files& files, const std::string& dir,
                                                     const store::TableOptions& options) {
  store::TableOptions reading = options;
  reading.readOnly = true;
  std::vector<ReviewRecord> out;
  auto table = openLog(files, dir, reading);
  if (!table) {
    if (table.status().code() == store::Code::kNotFound) {
      return out;
    }
    return table.status();
  }
  const store::Table& t = **table;
  const store::Structure& s = t.structure();
  FieldAt f[std::size(kFields)];
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    f[i] = FieldAt(s, kFields[i]);
  }
  out.reserve(t.recordCount());
  store::Status read = store::forEachRecord(t, [&](uint32_t, store::RecordView rec) {
    if (rec.deleted()) {
      return true;
    }
    ReviewRecord r;
    r.english = std::string(f[0].text(rec));
    r.german = std::string(f[1].text(rec));
    r.direction = static_cast<int>(f[2].number(rec));
    r.when.day = f[3].day(rec);
    r.when.second = secondOfText(f[4].text(rec));
    r.grade = static_cast<int>(f[5].number(rec));
    // The number alone reads 0 for a blank field, which would look like an answer given zero days
    // after the last one, so blankness is asked for separately.
    bool blank = false;
    r.elapsedDays = f[6].number(rec, &blank);
    if (blank) {
      r.elapsedDays = -1;
    }
    r.answerMs = static_cast<long>(f[7].number(rec));
    r.firstOfDay = f[8].logical(rec);
    r.mistake = std::string(f[9].text(rec));
    out.push_back(std::move(r));
    return true;
  });
  // A failed pass returns its error and drops the records gathered so far, so callers do not
  // mistake part of a log for the whole.
  if (!read) {
    return read;
  }
  return out;
}

}  // namespace vok::learning
