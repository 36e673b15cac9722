// Field values: the bytes of one field in a record, as a vok::Value.
//
// Text (C) is read as the whole field, blank-filled to its width, and written
// cut or blank-filled to the width. Numbers (N) are stored right-aligned in
// their width with exactly their decimals; a number that does not fit is
// refused, never stored shortened. Dates (D) are "YYYYMMDD" or blanks, logicals
// (L) "T" or "F". An empty Value writes a blank field. Reading never fails: a
// blank or unreadable number reads as 0, an unreadable date as the empty date.
#pragma once

#include <optional>
#include <string_view>

#include "platform/value.h"
#include "store/status.h"
#include "store/structure.h"

namespace vok::store {

// REQUIRES: `bytes` holds field.length bytes.
Value decodeField(const FieldDesc& field, const char* bytes);
// Writes field.length bytes to `out`, or leaves it alone and says why not.
Status encodeField(const FieldDesc& field, const Value& value, char* out);

// The number in an N field; nullopt when the bytes are not a number (blanks
// are 0).
std::optional<double> parseNumber(std::string_view bytes);
// The date in a D field's "YYYYMMDD"; nullopt when it is none.
std::optional<Date> parseDate(std::string_view bytes);
// True when `bytes` are a valid value of the field's type (for checking).
bool fieldIsValid(const FieldDesc& field, const char* bytes);

}  // namespace vok::store
