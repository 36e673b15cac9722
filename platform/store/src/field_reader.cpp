#include "store/field_reader.h"

#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/table.h"

namespace vok::store {

bool RecordView::deleted() const { return bytes_[0] == dbf::kDeleted; }

RecordView recordOf(const Table& table, uint32_t recno) {
  return RecordView(table.recordBytes(recno));
}

Status forEachRecord(const Table& table,
                     const std::function<bool(uint32_t recno, RecordView record)>& each) {
  const auto length = static_cast<std::size_t>(table.structure().recordLength());
  return table.scanRecords([&](uint32_t first, uint32_t n, const char* bytes) {
    for (uint32_t k = 0; k < n; ++k) {
      if (!each(first + k, RecordView(bytes + static_cast<std::size_t>(k) * length))) {
        return false;
      }
    }
    return true;
  });
}

FieldReader::FieldReader(const Structure& structure, std::string_view name) {
  const int pos = structure.find(name);
  if (pos > 0) {
    offset_ = structure.offset(pos);
    length_ = structure.field(pos).length;
    type_ = structure.field(pos).type;
  }
}

TextView FieldReader::text(RecordView record) const { return TextView::ofBytes(bytes(record)); }

double FieldReader::number(RecordView record) const {
  return type_ == kNumber ? parseNumber(bytes(record)).value_or(0.0) : 0.0;
}

Date FieldReader::date(RecordView record) const {
  return type_ == kDate ? parseDate(bytes(record)).value_or(Date{}) : Date{};
}

}  // namespace vok::store
