// Expression: the key expressions and filters the store evaluates.
//
// Exactly this small language is understood, nothing more:
//   field names (text and number fields), whole or decimal numbers,
//   upper(text), substr(text, start, count) with number literals,
//   deleted(), recno(), a * b and a + b on numbers, the comparisons
//   < <= > >= = == != <> # on numbers, ! and .AND. on conditions,
//   parentheses, and named values (nRecord, nAnfang, nEnde, ...) that are bound
//   to numbers when the expression is compiled.
// Anything else (.OR., strings, other functions, text comparisons, unknown
// names) is refused at compile time with kBadExpression, so an expression is
// never evaluated in a way its writer did not mean. Names and functions are
// found without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"
#include "store/status.h"
#include "store/structure.h"

namespace vok::store {

// Named values of a filter, e.g. {{"nAnfang", 3}, {"nEnde", 5}}.
using Bindings = std::vector<std::pair<std::string, Value>>;

// One record as the evaluator sees it.
struct RecordRef {
  const char* bytes;  // the whole record, the deleted mark first
  uint32_t recno;
};

// Inclusive bounds on a number.
struct Bounds {
  std::optional<double> low, high;
};

class Expression {
 public:
  enum class Type { kText, kNumber, kLogical };

  static Result<Expression> compile(std::string_view text, const Structure& structure,
                                    const Bindings& names = {});

  const std::string& text() const { return text_; }
  Type type() const { return nodes_[root_].type; }
  // The width of a text result (fixed for a given structure).
  int width() const { return nodes_[root_].width; }

  // REQUIRES: the matching type().
  bool test(const RecordRef& r) const { return evalBool(root_, r); }
  double number(const RecordRef& r) const { return evalNumber(root_, r); }
  std::string string(const RecordRef& r) const;
  Value value(const RecordRef& r) const;

  // Whether the result depends on field `pos` / on the deleted mark.
  bool usesField(int pos) const;
  bool usesDeleted() const;
  bool usesRecno() const;

  // For a filter: bounds on recno() that every record it accepts meets.
  Bounds recnoBounds() const;
  // For a number key: bounds on the key of every record the filter accepts,
  // when the key is field, field*k or field*k+other (k > 0) and the filter
  // bounds that field; empty Bounds otherwise.
  Bounds keyBoundsUnder(const Expression& filter) const;

 private:
  enum class Op {
    kField,
    kNumber,
    kUpper,
    kSubstr,
    kDeleted,
    kRecno,
    kMul,
    kAdd,
    kNot,
    kAnd,
    kCompare
  };
  enum class Cmp { kLt, kLe, kGt, kGe, kEq, kNe };
  struct Node {
    Op op;
    Type type;
    int width = 0;             // text width
    int a = -1, b = -1;        // operands
    int field = 0;             // kField: position
    double value = 0;          // kNumber
    int start = 0, count = 0;  // kSubstr, 0-based start
    Cmp cmp = Cmp::kEq;
    bool constant = false;  // a number literal or named value
  };
  friend class ExpressionParser;

  bool evalBool(int n, const RecordRef& r) const;
  double evalNumber(int n, const RecordRef& r) const;
  // Appends the text of node n.
  void evalText(int n, const RecordRef& r, std::string& out) const;
  void conjuncts(int n, std::vector<int>& out) const;
  Bounds fieldBounds(int field) const;
  Bounds valueRange(int n) const;

  std::string text_;
  std::vector<Node> nodes_;
  int root_ = 0;
  Structure structure_;
};

}  // namespace vok::store
