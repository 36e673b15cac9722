/*
 * Collects new records back to back in one buffer, so that a whole table can be written in one go
 * or compared with an existing one. add() copies a record to the end, and put() then sets fields
 * of that last record, so it needs an add() before it.
 */
#include "store/new_records.h"

#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "store/dbf_format.h"
#include "store/field_value.h"

namespace vok::store {
using namespace vok::literals;

NewRecords::NewRecords(Structure structure)
    : structure_(std::move(structure)),
      length_(static_cast<std::size_t>(structure_.recordLength())) {}

void NewRecords::reserve(uint32_t n) { bytes_.reserve(static_cast<std::size_t>(n) * length_); }

void NewRecords::add(RecordView record) {
  const std::size_t at = bytes_.size();
  bytes_.insert(bytes_.end(), record.bytes_, record.bytes_ + length_);
  // The copy is active even when its source record is marked deleted.
  bytes_[at] = dbf::kActive;
  ++count_;
}

Status NewRecords::put(std::string_view name, const Value& value) {
  const int pos = structure_.find(name);
  if (pos == 0) {
    return Status::error(Code::kNoSuchField,
                         "Das Feld "_cp + TextView::ofBytes(name) + " gibt es nicht."_cp);
  }
  // Worked out afresh on each call, as add() may move the buffer. With 3 records of 50 bytes the
  // last one begins at byte 100.
  char* last = bytes_.data() + (static_cast<std::size_t>(count_) - 1) * length_;
  return encodeField(structure_.field(pos), value, last + structure_.offset(pos));
}

Status NewRecords::writeTo(Files& files, const std::string& path,
                           const TableOptions& options) const {
  return Table::write(files, path, structure_, options, bytes_, count_);
}

Result<bool> NewRecords::heldBy(Files& files, const std::string& path,
                                const TableOptions& options) const {
  auto opened = Table::open(files, path, options);
  if (!opened) {
    return opened.status();
  }
  Table& t = *opened.value();
  bool same = t.structure() == structure_ && t.recordCount() == count_;
  for (uint32_t i = 1; same && i <= count_; ++i) {
    // Whole records are compared, mark included, so a record deleted in the file makes the answer
    // false.
    same = std::memcmp(t.recordBytes(i), bytes_.data() + (i - 1) * length_, length_) == 0;
  }
  if (Status closed = t.close(); !closed) {
    return closed;
  }
  return same;
}

}  // namespace vok::store
