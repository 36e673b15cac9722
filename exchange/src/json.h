// A small JSON reader for the few values an old Anki collection keeps as
// JSON text (note types and decks). It builds a tree; a value it cannot read
// (bad syntax, nesting deeper than 64, more than the text) makes the whole
// parse fail, which the caller reports.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::exchange::json {

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Value> array;
  // An object's members in the text's order: keys[k] names values[k].
  std::vector<std::string> keys;
  std::vector<Value> values;

  const Value* member(std::string_view name) const;
  std::string_view stringOr(std::string_view fallback) const {
    return kind == Kind::kString ? std::string_view(string) : fallback;
  }
};

std::optional<Value> parse(std::string_view text);

}  // namespace vok::exchange::json
