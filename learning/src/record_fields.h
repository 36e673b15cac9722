// Reading the learning tables' fields from the bytes of their records: the
// one place in the learning library that knows a record's layout, so that
// a pass over a table decodes nothing itself.
#pragma once

#include <cstddef>
#include <string_view>

#include "learning/moment.h"
#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/structure.h"

namespace vok::learning {

// A field of a table, found once by name.
class FieldAt {
 public:
  FieldAt() = default;
  FieldAt(const store::Structure& s, std::string_view name) : pos_(s.find(name)) {
    if (pos_ > 0) {
      desc_ = &s.field(pos_);
      offset_ = static_cast<std::size_t>(s.offset(pos_));
    }
  }
  bool present() const { return desc_ != nullptr; }
  int pos() const { return pos_; }
  char type() const { return desc_ != nullptr ? desc_->type : '\0'; }

  // The text without its trailing blanks; "" for a missing field.
  std::string_view text(const char* rec) const {
    std::string_view b = raw(rec);
    std::size_t n = b.find_last_not_of(' ');
    return n == std::string_view::npos ? std::string_view() : b.substr(0, n + 1);
  }
  // A number; 0 when blank, unreadable or missing. `blank` tells which.
  double number(const char* rec, bool* blank = nullptr) const {
    std::string_view b = raw(rec);
    const bool none = b.find_first_not_of(' ') == std::string_view::npos;
    if (blank != nullptr) {
      *blank = none;
    }
    return none ? 0 : store::parseNumber(b).value_or(0);
  }
  // A date's day number; 0 for a blank or unreadable date.
  long day(const char* rec) const {
    if (desc_ == nullptr) {
      return 0;
    }
    Value v = store::decodeField(*desc_, rec + offset_);
    return v.isDate() && !v.date().empty() ? dayNumber(v.date()) : 0;
  }
  bool logical(const char* rec) const {
    std::string_view b = raw(rec);
    return !b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y');
  }

 private:
  std::string_view raw(const char* rec) const {
    return desc_ == nullptr
               ? std::string_view()
               : std::string_view(rec + offset_, static_cast<std::size_t>(desc_->length));
  }
  int pos_ = 0;
  const store::FieldDesc* desc_ = nullptr;
  std::size_t offset_ = 0;
};

inline bool isDeletedRecord(const char* rec) { return rec[0] == store::dbf::kDeleted; }

}  // namespace vok::learning
