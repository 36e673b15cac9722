// Value: the one small dynamic type of the program.
//
// Help-file record sections, column definitions and hook results carry values
// whose type is only known at run time: text, number, date, logical, a list of
// values, or empty. Everything else in the program is plain typed C++.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/text.h"

namespace vok {

// A calendar date; day 0 marks an empty date.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  bool empty() const { return day == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

class Value;
using List = std::vector<Value>;

class Value {
 public:
  Value() = default;
  Value(std::string s) : v_(std::move(s)) {}         // NOLINT: implicit on purpose
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT
  Value(TextView s) : v_(std::string(s.bytes())) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}       // NOLINT
  Value(double d) : v_(d) {}                         // NOLINT
  Value(int i) : v_(static_cast<double>(i)) {}       // NOLINT
  Value(bool b) : v_(b) {}                           // NOLINT
  Value(Date d) : v_(d) {}                           // NOLINT
  Value(List l) : v_(std::move(l)) {}                // NOLINT

  bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isDate() const { return std::holds_alternative<Date>(v_); }
  bool isLogical() const { return std::holds_alternative<bool>(v_); }
  bool isList() const { return std::holds_alternative<List>(v_); }

  // REQUIRES: the value holds that type.
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  double number() const { return std::get<double>(v_); }
  Date date() const { return std::get<Date>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  const List& list() const { return std::get<List>(v_); }
  List& list() { return std::get<List>(v_); }

  // Typed reads with a fallback for values of another type.
  std::string textOr(std::string_view fallback) const {
    return isText() ? text() : std::string(fallback);
  }
  double numberOr(double fallback) const { return isNumber() ? number() : fallback; }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, std::string, double, Date, bool, List> v_;
};

}  // namespace vok
