// Copies of a table's records into new table files, and the check of a
// whole table: over the Table's public interface.
#include "store/table_copies.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/cp437.h"
#include "store/field_value.h"
#include "store/key_order.h"
#include "table_cursor.h"
#include "table_private.h"

namespace vok::store {

using namespace vok::literals;
using namespace detail;

namespace {

// The refusal both copies give when the target resolves to the source table's own path: writing
// there would overwrite the table being read.
Status isOpen(const std::string& path) {
  return Status::error(Code::kInUse, "Die Datenbank "_cp + Text::fromUtf8(path) + " ist offen."_cp);
}

}  // namespace

// Writes a new table with the same structure and options that holds the current record, or no
// record when the cursor is at the end. The filter is not consulted, so a record it hides is
// copied all the same.
Status copyRecord(Table& from, const std::string& path) {
  std::string out = resolveName(from.files(), path);
  if (out == from.path()) {
    return isOpen(path);
  }
  std::vector<char> rec;
  uint32_t n = 0;
  if (!from.eof() && from.recno() <= from.recordCount()) {
    const char* r = from.recordBytes(from.recno());
    // The whole record is taken, including the deletion mark in byte 0, so a deleted record
    // arrives deleted.
    rec.assign(r, r + from.structure().recordLength());
    n = 1;
  }
  return Table::write(from.files(), out, from.structure(), from.options(), rec, n);
}

// Builds one fixed-width binary key for each record not marked deleted, sorts the keys and writes
// the records in that order. Keys and records are held in memory together. Records are read by
// number, so neither filter nor controlling index affects the copy.
Status sortedCopy(Table& from, const std::string& path, const std::vector<std::string>& fields) {
  std::string out = resolveName(from.files(), path);
  if (out == from.path()) {
    return isOpen(path);
  }
  const Structure& s = from.structure();
  std::vector<int> pos;
  std::size_t keyLen = 0;
  for (const auto& name : fields) {
    // Field positions count from 1 and 0 means not found. Names are resolved before anything is
    // written, so an unknown one creates no file.
    int p = s.find(name);
    if (p == 0) {
      return Status::error(Code::kNoSuchField,
                           "Das Feld "_cp + TextView::ofBytes(name) + " gibt es nicht."_cp);
    }
    pos.push_back(p);
    const FieldDesc& f = s.field(p);
    // These widths must match what the loop below advances by for each type; otherwise one
    // record's key would run into the next.
    keyLen += f.type == kNumber ? kNumberSortKeyLength
              : f.type == kText ? textSortKeyLength(static_cast<std::size_t>(f.length))
                                : static_cast<std::size_t>(f.length);
  }
  std::vector<uint32_t> kept;
  std::vector<char> keys;
  for (uint32_t r = 1; r <= from.recordCount(); ++r) {
    const char* rec = from.recordBytes(r);
    if (rec[0] == dbf::kDeleted) {
      continue;
    }
    // Leaving out deleted records separates key rows from record numbers, and this list leads
    // back. With record 2 of 4 deleted it holds 1, 3, 4, so key row 1 belongs to record 3.
    kept.push_back(r);
    std::size_t at = keys.size();
    keys.resize(at + keyLen);
    for (int p : pos) {
      const FieldDesc& f = s.field(p);
      const char* b = rec + s.offset(p);
      if (f.type == kNumber) {
        // A number that cannot be parsed sorts as 0 and does not stop the copy.
        numberSortKey(
            parseNumber(std::string_view(b, static_cast<std::size_t>(f.length))).value_or(0.0),
            &keys[at]);
        at += kNumberSortKeyLength;
      } else if (f.type == kText) {
        textSortKey(std::string_view(b, static_cast<std::size_t>(f.length)),
                    static_cast<std::size_t>(f.length), &keys[at]);
        at += textSortKeyLength(static_cast<std::size_t>(f.length));
      } else {
        std::memcpy(&keys[at], b, static_cast<std::size_t>(f.length));
        at += static_cast<std::size_t>(f.length);
      }
    }
  }
  // Without sort fields the keys are empty and cannot tell how many rows there are, so the file
  // order is numbered off directly.
  std::vector<uint32_t> order =
      keyLen == 0 ? [&] {
        std::vector<uint32_t> o(kept.size());
        std::iota(o.begin(), o.end(), 0u);
        return o;
      }()
                  : sortedOrder(keys, keyLen);
  const std::size_t len = static_cast<std::size_t>(s.recordLength());
  std::vector<char> records(order.size() * len);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // With kept 1, 3, 4 and order 2, 0, 1 the copy receives records 4, 1, 3.
    std::memcpy(&records[i * len], from.recordBytes(kept[order[i]]), len);
  }
  return Table::write(from.files(), out, s, from.options(), records,
                      static_cast<uint32_t>(order.size()));
}

// Reports each finding and goes on, so one run lists them all; deleted records are checked too.
// Only an index check that itself fails ends it early, with that failure as the result.
Status checkTable(Table& table, const std::function<void(TextView)>& report) {
  int problems = 0;
  const Structure& s = table.structure();
  for (uint32_t r = 1; r <= table.recordCount(); ++r) {
    const char* rec = table.recordBytes(r);
    if (rec[0] != dbf::kActive && rec[0] != dbf::kDeleted) {
      report("Satz "_cp + Text::number(r) + ": unbekannte Löschmarke."_cp);
      ++problems;
    }
    for (int i = 1; i <= s.count(); ++i) {
      if (!fieldIsValid(s.field(i), rec + s.offset(i))) {
        report("Satz "_cp + Text::number(r) + ": Feld "_cp + TextView::ofBytes(s.field(i).name) +
               " enthält keinen gültigen Wert."_cp);
        ++problems;
      }
    }
  }
  // A failure the table still remembers, such as an index that navigation could not repair, counts
  // as one problem.
  if (!table.lastStatus()) {
    report(table.lastStatus().message());
    ++problems;
  }
  // Counts as one problem however many such records there are. The unfinished records below are
  // reported but not counted, so on their own they leave the result ok.
  if (table.foreignRecords() > 0) {
    report("Hinter den "_cp + Text::number(table.recordCount()) +
           " gezählten Datensätzen stehen "_cp + Text::number(table.foreignRecords()) +
           " weitere, die ein anderes Programm geschrieben hat."_cp);
    ++problems;
  }
  if (table.unfinishedRecords() > 0) {
    // Not counted and harmless, but the file is larger than its records.
    report("Hinter den "_cp + Text::number(table.recordCount()) +
           " gezählten Datensätzen stehen "_cp + Text::number(table.unfinishedRecords()) +
           " eines abgebrochenen Schreibvorgangs; sie gehören nicht zur Datenbank und werden "
           "beim nächsten Öffnen zum Schreiben entfernt."_cp);
  }
  auto wrong = table.verifyIndexes(report);
  if (!wrong) {
    return wrong.status();
  }
  // One problem per wrong index, not per wrong entry. It counts even if the rebuild succeeded, so
  // the result is still kDamaged.
  problems += wrong.value();
  if (problems > 0) {
    return Status::error(Code::kDamaged, Text::number(problems) + " Fehler gefunden."_cp);
  }
  return Status::ok();
}

// The members that keep the Table's interface.
Status Table::copyRecordTo(const std::string& path) { return copyRecord(*this, path); }

Status Table::sortedCopyTo(const std::string& path, const std::vector<std::string>& fields) {
  return sortedCopy(*this, path, fields);
}

Status Table::check(const std::function<void(TextView)>& report) {
  return checkTable(*this, report);
}

// Visits records by number, past filter and index. The action may move the cursor, since goTo sets
// it anew each round. If the action fails, the cursor stays where it was left; after a full pass
// it is at the end.
Status Table::forEach(const std::function<Status(Table&)>& action) {
  // The count is fixed beforehand, so records the action appends are not visited.
  const uint32_t n = count_;
  for (uint32_t r = 1; r <= n; ++r) {
    goTo(r);
    if (Status st = action(*this); !st) {
      return st;
    }
  }
  cursor_->placeAtEnd();
  return Status::ok();
}

// Works out from the records which entries each index should hold, sorts them and compares them
// with the index's own walk. An index that differs is reported and rebuilt at once.
Result<int> Table::verifyIndexes(const std::function<void(TextView)>& report) {
  int problems = 0;
  for (auto& ix : indexes_) {
    const std::size_t e = ix.index->layout().entrySize();
    std::vector<char> expected(static_cast<std::size_t>(count_) * e);
    for (uint32_t r = 1; r <= count_; ++r) {
      // Records count from 1 but slots from 0: with 12-byte entries, record 3 is written at byte
      // 24.
      entryFor(ix, record(r), r, &expected[(r - 1) * e]);
    }
    std::vector<uint32_t> order = sortedOrder(expected, e);
    std::size_t at = 0;
    bool same = true;
    Status st = ix.index->verify([&](const char* x) {
      // The bounds test comes first because an index may hold more entries than there are records.
      if (at >= order.size() || std::memcmp(x, &expected[order[at] * e], e) != 0) {
        same = false;
      }
      ++at;
    });
    // The final count catches missing entries: two correct entries for three records leave same
    // true, but at ends at 2.
    if (st && same && at == order.size()) {
      continue;
    }
    ++problems;
    // A reader rebuilds it in memory only: the file stays wrong until a
    // writer opens it.
    report("Index "_cp + Text::fromUtf8(ix.path) +
           (st ? " passt nicht zur Datenbank"_cp : " ist beschädigt"_cp) +
           (options_.readOnly || foreignRecords_ > 0
                ? ": die Datei bleibt so, bis die Datenbank zum Schreiben geöffnet wird."_cp
                : ": wird neu aufgebaut."_cp));
    if (Status rebuilt = rebuild(ix); !rebuilt) {
      return rebuilt;
    }
  }
  // A rebuild may have moved the entries, so a place remembered from before must not be used.
  cursor_->forget();
  return problems;
}

}  // namespace vok::store
