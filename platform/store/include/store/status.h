// Status: the result of a table store operation.
//
// Every store operation that can fail returns a Status (or a Result holding a
// value and a Status). A failed Status carries a code for the program and a
// German message in code page 437 for the user; nothing is thrown.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/text.h"

namespace vok::store {

enum class Code {
  kOk = 0,
  kNotFound,       // the file does not exist
  kIoError,        // reading, writing or syncing failed
  kNotATable,      // not a dBASE III table at all
  kForeign,        // a dBASE file of a structure the store does not handle
  kDamaged,        // a table or index whose content contradicts itself
  kFull,           // the record limit is reached
  kBadExpression,  // a key expression or filter the store does not evaluate
  kBadStructure,   // a field list that cannot make a table
  kBadValue,       // a value that does not fit its field
  kNoSuchField,    // a field name or position that the table lacks
  kNotOpen,        // no table in the slot, no index where one is needed
  kInUse,          // the file is already open in another slot
  kReadOnly,       // a write to a table opened for reading only
  kExists,         // a new file where a file of that name exists already
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status error(Code code, Text message) {
    Status s;
    s.code_ = code;
    s.message_ = std::move(message);
    return s;
  }

  bool isOk() const { return code_ == Code::kOk; }
  explicit operator bool() const { return isOk(); }
  Code code() const { return code_; }
  // German; empty when ok.
  const Text& message() const { return message_; }

 private:
  Code code_ = Code::kOk;
  Text message_;
};

// A value or the Status that explains why there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit on purpose
  Result(Status status) : status_(std::move(status)) {}  // NOLINT
  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return status_; }
  // REQUIRES: isOk().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace vok::store
