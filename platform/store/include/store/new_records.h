// New records: the records of a new table file, gathered in memory as
// copies of records of an open table, with fields changed, and written in
// one go, for a caller that rebuilds a table in an order of its own (the
// reorganisation renumbers the vocabulary this way).
//
// What it promises: a copy carries no deleted mark; a value put into a
// field is checked as Table::put() checks it and refused whole; writeTo()
// makes a complete new file (Table::write()); heldBy() reads a file back
// and says whether it holds exactly these records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/value.h"
#include "store/field_reader.h"
#include "store/status.h"
#include "store/structure.h"
#include "store/table.h"

namespace vok::store {

class NewRecords {
 public:
  explicit NewRecords(Structure structure);

  // Room for `n` records.
  void reserve(uint32_t n);
  // Appends a copy of `record`, a record of a table of the same structure,
  // without its deleted mark.
  void add(RecordView record);
  // Writes `value` into the field `name` of the last record added.
  // REQUIRES: a record was added. kNoSuchField, or kBadValue when the
  // value does not fit (the record is left as it was).
  Status put(std::string_view name, const Value& value);

  uint32_t count() const { return count_; }
  const Structure& structure() const { return structure_; }

  // A complete new table file of these records (an existing file of that
  // name is replaced).
  Status writeTo(Files& files, const std::string& path, const TableOptions& options) const;
  // Whether the table file at `path` has this structure and holds exactly
  // these records, read back through the store; the failure to open or
  // close it otherwise.
  Result<bool> heldBy(Files& files, const std::string& path, const TableOptions& options) const;

 private:
  Structure structure_;
  std::size_t length_;
  std::vector<char> bytes_;
  uint32_t count_ = 0;
};

}  // namespace vok::store
