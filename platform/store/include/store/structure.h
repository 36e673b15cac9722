// Structure: the fields of a table, in field order.
//
// A Structure is a checked list of field descriptions (name, type, width,
// decimals) with the byte position of each field in a record. Field names are
// held in upper case and found without regard to case or trailing blanks.
// Positions are 1-based, as the callers count fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"
#include "store/status.h"

namespace vok::store {

// Field types the store reads and writes.
inline constexpr char kText = 'C';
inline constexpr char kNumber = 'N';
inline constexpr char kDate = 'D';
inline constexpr char kLogical = 'L';

struct FieldDesc {
  std::string name;  // 1 to 10 characters A-Z, 0-9, _; starts with a letter
  char type = kText;
  int length = 0;
  int decimals = 0;
  friend bool operator==(const FieldDesc&, const FieldDesc&) = default;
};

class Structure {
 public:
  // Limits of the dBASE III format.
  static constexpr int kMaxFields = 128;
  static constexpr int kMaxRecordLength = 4000;

  Structure() = default;

  // Checks names, types, widths and decimals; names become upper case.
  static Result<Structure> make(std::vector<FieldDesc> fields);
  // From rows of four values (name, type letter, width, decimals), as a
  // structure section of the help file is read.
  static Result<Structure> fromValues(const List& rows);

  int count() const { return static_cast<int>(fields_.size()); }
  const std::vector<FieldDesc>& fields() const { return fields_; }
  // REQUIRES: 1 <= pos <= count().
  const FieldDesc& field(int pos) const { return fields_[pos - 1]; }
  // Byte offset of the field in a record (the deleted mark is byte 0).
  int offset(int pos) const { return offsets_[pos - 1]; }
  // Bytes per record, the deleted mark included.
  int recordLength() const { return recordLength_; }
  // Position of the named field, 0 when there is none.
  int find(std::string_view name) const;
  // The rows that fromValues() reads.
  List toValues() const;

  friend bool operator==(const Structure& a, const Structure& b) { return a.fields_ == b.fields_; }

 private:
  std::vector<FieldDesc> fields_;
  std::vector<int> offsets_;
  int recordLength_ = 1;
};

}  // namespace vok::store
