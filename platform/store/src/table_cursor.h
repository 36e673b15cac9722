// The cursor of a Table: where it stands (record number, end and beginning
// flags, whether the last seek found its key), the filter with the bounds it
// sets on record numbers and on the controlling number key, and the walks
// in the controlling index's order (or file order) that go, skip and seek
// are made of. It reads records and indexes through its table, and asks the
// table to repair an index that proves damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/expression.h"
#include "store/index.h"
#include "store/table.h"

namespace vok::store {

class Table::Cursor {
 public:
  explicit Cursor(Table& table) : t_(table) {}

  void goTop();
  void goBottom();
  long skip(long n);
  void goTo(uint32_t recno);
  bool seek(const Value& key);
  Status forEachFromHere(const std::function<bool(uint32_t)>& each);
  Status setFilter(const std::string& text, const Bindings& names);
  void clearFilter();
  const std::string& filterText() const;

  // After the table changed its indexes: the bounds are worked out anew.
  void computeBounds();
  // The position in the controlling index is no longer known.
  void forget() { atRecno_ = 0; }
  void placeAtEnd();
  // Stands on a record the table just appended.
  void moveTo(uint32_t recno) {
    recno_ = recno;
    eof_ = bof_ = found_ = false;
    atRecno_ = 0;
  }

  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;

 private:
  bool visible(uint32_t recno) const;
  uint32_t firstCandidate();
  uint32_t lastCandidate();
  uint32_t nextCandidate();
  uint32_t prevCandidate();
  bool locate();  // puts the index position on the current record
  uint32_t firstVisible();
  uint32_t lastVisible();
  template <typename Op>
  void navigate(Op op);

  Table& t_;
  Index::Cursor at_;  // in the controlling index
  uint64_t atVersion_ = 0;
  uint32_t atRecno_ = 0;
  std::optional<Expression> filter_;
  std::string noText_;
  Bounds recnoBounds_;
  std::vector<char> keyLow_, keyHigh_;  // sort key bounds from the filter
};

}  // namespace vok::store
