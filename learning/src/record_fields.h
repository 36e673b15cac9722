// The learning tables' fields as this library reads them: the store's field
// reader (resolved once per table) with the forms the side tables need, a
// text without its trailing blanks, a date as a day number, a logical.
#pragma once

#include <string_view>

#include "learning/memory_states.h"
#include "learning/moment.h"
#include "store/field_reader.h"
#include "store/structure.h"

namespace vok::learning {

class FieldAt {
 public:
  FieldAt() = default;
  FieldAt(const store::Structure& s, std::string_view name) : reader_(s, name) {}
  bool present() const { return reader_.present(); }

  // The text without its trailing blanks; "" for a missing field.
  std::string_view text(store::RecordView rec) const { return keyText(reader_.text(rec).bytes()); }
  // A number; 0 when blank, unreadable or missing. `blank` tells a blank field.
  double number(store::RecordView rec, bool* blank = nullptr) const {
    if (blank != nullptr) {
      *blank = text(rec).find_first_not_of(' ') == std::string_view::npos;
    }
    return reader_.number(rec);
  }
  // A one-digit field (a direction, a grade) from its byte, the number
  // reader for anything else: a side table's pass tests every record's
  // direction.
  int digit(store::RecordView rec) const {
    const std::string_view b = reader_.text(rec).bytes();
    if (b.size() == 1 && b[0] >= '0' && b[0] <= '9') {
      return b[0] - '0';
    }
    return static_cast<int>(reader_.number(rec));
  }
  // A date's day number; 0 for a blank or unreadable date.
  long day(store::RecordView rec) const { return reader_.day(rec); }
  bool logical(store::RecordView rec) const {
    std::string_view b = reader_.text(rec).bytes();
    return !b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
  }

 private:
  store::FieldReader reader_;
};

}  // namespace vok::learning
