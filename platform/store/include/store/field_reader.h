// Field reader: the fields of many records read by name, without a Value per
// field, for the callers that go through a whole table (a training's
// selection, the learning side tables, the reorganisation).
//
// Only the store knows how a record lies in its bytes. A RecordView is one
// record as the store hands it out, through recordOf() or a pass with
// forEachRecord(); a FieldReader is resolved once per table (the field's
// place, width and type found by name) and then reads that field from any
// record of the table.
//
// What a read promises: the same value Table::get() gives, as field_value.h
// decodes it (a blank or unreadable number is 0, an unreadable date the empty
// date), but text as a view of the stored bytes, blank-filled to the width.
// A number read from a field that is no number is 0, a date from one that is
// no date the empty date. A reader of a field the table does not have reads
// every record as blank: empty text, 0, the empty date.
//
//   store::FieldReader unit(table.structure(), "UNIT");
//   store::forEachRecord(table, [&](uint32_t recno, store::RecordView r) {
//     if (!r.deleted() && unit.number(r) == 3) { ... }
//     return true;
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/value.h"
#include "store/status.h"
#include "store/structure.h"

namespace vok::store {

class Table;

// One record's bytes. From recordOf(): valid until the table is changed or
// closed; handed on by a pass: valid during that call only (a pass reads
// through a buffer it does not keep).
class RecordView {
 public:
  // Whether the record carries the deleted mark.
  bool deleted() const;

 private:
  friend class FieldReader;
  friend class NewRecords;
  friend class RecordBlock;
  friend RecordView recordOf(const Table& table, uint32_t recno);
  friend Status forEachRecord(const Table& table,
                              const std::function<bool(uint32_t recno, RecordView record)>& each);
  friend Status forEachRecordInFile(
      Files& files, const std::string& path,
      const std::function<bool(const Structure& structure)>& start,
      const std::function<bool(uint32_t recno, RecordView record)>& each);
  explicit RecordView(const char* bytes) : bytes_(bytes) {}
  const char* bytes_;
};

// Record 1..recordCount() of the table, with its uncommitted changes; any
// other number gives a blank record.
RecordView recordOf(const Table& table, uint32_t recno);

// Every record in file order, handed to `each` until it returns false. The
// store reads what it does not hold in large blocks and keeps none of it, so
// a pass neither fills the record cache nor costs a read per record. `each`
// may move the cursor but must not change the table. kIoError when the file
// could not be read (the records it did not give are handed on blank).
Status forEachRecord(const Table& table,
                     const std::function<bool(uint32_t recno, RecordView record)>& each);

// Every record of the table file at `path` (found in any case) as the file
// holds them, read from the file alone: no Table is opened, no lock taken
// and nothing repaired, so that a check can read a table that is open
// elsewhere. `start` gets the file's structure before the first record and
// may stop there by returning false; `each` gets the records in file order
// until it returns false. A read that falls short ends the pass. The
// header's failures (kNotATable, kForeign, kDamaged for a file shorter than
// its header says), or kIoError.
Status forEachRecordInFile(Files& files, const std::string& path,
                           const std::function<bool(const Structure& structure)>& start,
                           const std::function<bool(uint32_t recno, RecordView record)>& each);

// A run of consecutive records handed on whole by forEachBlock(); valid
// during that call only.
class RecordBlock {
 public:
  // Its place among the blocks of the pass: 0, 1, ... in file order.
  uint32_t index() const { return index_; }
  // The number of its first record, and how many it holds.
  uint32_t first() const { return first_; }
  uint32_t size() const { return size_; }
  RecordView operator[](uint32_t k) const { return RecordView(bytes_ + k * length_); }

 private:
  friend Status forEachBlock(const Table& table,
                             const std::function<void(const RecordBlock& block)>& each,
                             const std::function<void()>& alongside);
  RecordBlock(uint32_t index, uint32_t first, uint32_t size, std::size_t length, const char* bytes)
      : index_(index), first_(first), size_(size), length_(length), bytes_(bytes) {}
  uint32_t index_;
  uint32_t first_;
  uint32_t size_;
  std::size_t length_;
  const char* bytes_;
};

// How many blocks forEachBlock() hands on for the table as it is now: room
// for a result of each, filled in any order and read in block order.
uint32_t blockCount(const Table& table);

// Every record in file order, as forEachRecord() gives them, for a pass
// whose work per record outweighs the reading: this thread reads the
// blocks one after another while other threads (helperThreads() of them)
// run `each` on those already read. `each` must touch nothing
// but its block's own result and must not use the table; it runs on
// several threads at once. Returns when every block is done (an exception
// from `each` comes out here, after the others finished). kIoError as
// forEachRecord().
//   std::vector<Counts> counts(store::blockCount(table));
//   store::forEachBlock(table, [&](const store::RecordBlock& b) {
//     for (uint32_t k = 0; k < b.size(); ++k) { count(counts[b.index()], b[k]); }
//   });
// `alongside` (if any) is other work of the caller's, which this thread does
// first while the others take the blocks (it must not use this table).
Status forEachBlock(const Table& table, const std::function<void(const RecordBlock& block)>& each,
                    const std::function<void()>& alongside = {});

class FieldReader {
 public:
  // A reader of no field: every read is blank.
  FieldReader() = default;
  // The field `name` of a table of this structure (found as Structure::find
  // finds it).
  FieldReader(const Structure& structure, std::string_view name);

  // Whether the table has the field.
  bool present() const { return length_ > 0; }
  // Its type letter (kText, kNumber, ...), 0 without the field.
  char type() const { return type_; }
  // Its width in bytes, 0 without the field.
  int width() const { return length_; }

  // The field's bytes as stored, whatever its type: a text blank-filled to
  // the width.
  TextView text(RecordView record) const;
  // A number field's value.
  double number(RecordView record) const;
  // A date field's value.
  Date date(RecordView record) const;
  // A date field's value as days since 1970-01-01 in the proleptic
  // Gregorian calendar, 0 for a blank or unreadable date: what date()
  // gives, counted at once, for the passes that compare dates by the day.
  long day(RecordView record) const;

 private:
  std::string_view bytes(RecordView record) const {
    return {record.bytes_ + offset_, static_cast<std::size_t>(length_)};
  }

  int offset_ = 0;
  int length_ = 0;
  char type_ = 0;
  std::size_t decimals_ = 0;
};

}  // namespace vok::store
