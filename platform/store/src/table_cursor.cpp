// Table navigation: the filter, the order walks over the controlling index
// or the file, and go, skip and seek on top of them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "store/key_order.h"
#include "store/table.h"

namespace vok::store {

using namespace vok::literals;

// Filter

Status Table::setFilter(const std::string& text, const Bindings& names) {
  auto f = Expression::compile(text, header_.structure, names);
  if (!f) {
    return f.status();
  }
  if (f->type() != Expression::Type::kLogical) {
    return Status::error(Code::kBadExpression, "Der Filter \""_cp + TextView::ofBytes(text) +
                                                   "\" ist keine Bedingung."_cp);
  }
  filter_ = std::move(f.value());
  computeBounds();
  return Status::ok();
}

void Table::clearFilter() {
  filter_.reset();
  computeBounds();
}

const std::string& Table::filterText() const { return filter_ ? filter_->text() : noText_; }

void Table::computeBounds() {
  recnoBounds_ = filter_ ? filter_->recnoBounds() : Bounds{};
  keyLow_.clear();
  keyHigh_.clear();
  if (!filter_ || indexes_.empty() || indexes_[0].index->layout().type != Index::KeyType::kNumber) {
    return;
  }
  Bounds b = indexes_[0].key.keyBoundsUnder(*filter_);
  if (b.low) {
    keyLow_.resize(kNumberSortKeyLength);
    numberSortKey(*b.low, keyLow_.data());
  }
  if (b.high) {
    keyHigh_.resize(kNumberSortKeyLength);
    numberSortKey(*b.high, keyHigh_.data());
  }
}

// ---------------------------------------------------------------------------
// Navigation

void Table::placeAtEnd() {
  recno_ = count_ + 1;
  eof_ = true;
}

bool Table::locate() {
  Index& ix = *indexes_[0].index;
  if (cursorRecno_ == recno_ && cursorVersion_ == ix.version()) {
    return true;
  }
  const std::size_t e = ix.layout().entrySize();
  std::vector<char> want(e);
  entryFor(indexes_[0], record(recno_), recno_, want.data());
  auto before = [&want, e](const char* x) { return std::memcmp(x, want.data(), e) < 0; };
  if (!ix.lowerBound(before, cursor_) || std::memcmp(ix.entry(cursor_), want.data(), e) != 0) {
    // The record is not where its key says: the index does not match.
    cursorRecno_ = 0;
    if (!ix.damaged()) {
      (void)ix.erase(want.data());  // fails and marks the index damaged
    }
    return false;
  }
  cursorVersion_ = ix.version();
  cursorRecno_ = recno_;
  return true;
}

// A record number read from the controlling index; an impossible one marks
// the index damaged (and reads as "no more").
static uint32_t checkedRecno(Index& ix, uint32_t recno, uint32_t count) {
  if (recno == 0 || recno > count) {
    ix.markDamaged();
    return 0;
  }
  return recno;
}

uint32_t Table::firstCandidate() {
  if (indexes_.empty()) {
    double low = recnoBounds_.low.value_or(1);
    uint32_t r =
        low <= 1 ? 1 : static_cast<uint32_t>(std::min<double>(std::ceil(low), count_ + 1.0));
    double high = recnoBounds_.high.value_or(count_);
    return r <= count_ && r <= high ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  bool ok = keyLow_.empty()
                ? ix.first(cursor_)
                : ix.lowerBound(
                      [this, kb](const char* x) { return std::memcmp(x, keyLow_.data(), kb) < 0; },
                      cursor_);
  if (!ok || (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0)) {
    return 0;
  }
  cursorVersion_ = ix.version();
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::lastCandidate() {
  if (indexes_.empty()) {
    double high = recnoBounds_.high.value_or(count_);
    uint32_t r = high >= count_ ? count_ : high < 1 ? 0 : static_cast<uint32_t>(std::floor(high));
    double low = recnoBounds_.low.value_or(1);
    return r >= 1 && r >= low ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  bool ok;
  if (keyHigh_.empty()) {
    ok = ix.last(cursor_);
  } else if (ix.lowerBound(
                 [this, kb](const char* x) { return std::memcmp(x, keyHigh_.data(), kb) <= 0; },
                 cursor_)) {
    ok = ix.prev(cursor_);
  } else {
    ok = !ix.damaged() && ix.last(cursor_);
  }
  if (!ok || (!keyLow_.empty() && std::memcmp(ix.entry(cursor_), keyLow_.data(), kb) < 0)) {
    return 0;
  }
  cursorVersion_ = ix.version();
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::nextCandidate() {
  if (indexes_.empty()) {
    uint32_t r = recno_ + 1;
    return r <= count_ && r <= recnoBounds_.high.value_or(count_) ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.next(cursor_) ||
      (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0)) {
    cursorRecno_ = 0;
    return 0;
  }
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::prevCandidate() {
  if (indexes_.empty()) {
    return recno_ > 1 && recno_ - 1 >= recnoBounds_.low.value_or(1) ? recno_ - 1 : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.prev(cursor_) ||
      (!keyLow_.empty() && std::memcmp(ix.entry(cursor_), keyLow_.data(), kb) < 0)) {
    cursorRecno_ = 0;
    return 0;
  }
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

// The walks below move recno_ onto each candidate they look at; the callers
// save and restore the position where a walk finds nothing.
uint32_t Table::firstVisible() {
  for (uint32_t r = firstCandidate(); r != 0; r = nextCandidate()) {
    if (r > count_) {
      return 0;  // an entry for a record that does not exist
    }
    recno_ = r;
    eof_ = false;
    if (visible(r)) {
      return r;
    }
  }
  return 0;
}

uint32_t Table::lastVisible() {
  for (uint32_t r = lastCandidate(); r != 0; r = prevCandidate()) {
    if (r > count_) {
      return 0;
    }
    recno_ = r;
    eof_ = false;
    if (visible(r)) {
      return r;
    }
  }
  return 0;
}

template <typename Op>
void Table::navigate(Op op) {
  lastStatus_ = Status::ok();
  const uint32_t recno = recno_;
  const bool eof = eof_, bof = bof_;
  op();
  bool damaged = std::any_of(indexes_.begin(), indexes_.end(),
                             [](const OpenIndex& ix) { return ix.index->damaged(); });
  if (!damaged) {
    return;
  }
  recno_ = recno;
  eof_ = eof;
  bof_ = bof;
  if (Status st = repairIndexes(); !st) {
    lastStatus_ = st;
  }
  op();
  if (std::any_of(indexes_.begin(), indexes_.end(),
                  [](const OpenIndex& ix) { return ix.index->damaged(); })) {
    placeAtEnd();
    lastStatus_ = Status::error(Code::kDamaged, "Ein Index ist nicht lesbar."_cp);
  }
}

void Table::goTop() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (firstVisible() == 0) {
      placeAtEnd();
      bof_ = true;
    }
  });
}

void Table::goBottom() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (lastVisible() == 0) {
      placeAtEnd();
      bof_ = true;
    }
  });
}

void Table::goTo(uint32_t recno) {
  found_ = false;
  bof_ = false;
  if (recno >= 1 && recno <= count_) {
    recno_ = recno;
    eof_ = false;
  } else {
    placeAtEnd();
  }
}

long Table::skip(long n) {
  long moved = 0;
  navigate([this, n, &moved] {
    moved = 0;
    found_ = false;
    bof_ = false;
    if (n == 0) {
      return;
    }
    if (count_ == 0) {
      placeAtEnd();
      bof_ = true;
      return;
    }
    if (n > 0) {
      if (eof_) {
        return;
      }
      while (moved < n) {
        uint32_t r = nextCandidate();
        while (r != 0 && r <= count_) {
          recno_ = r;
          if (visible(r)) {
            break;
          }
          r = nextCandidate();
        }
        if (r == 0 || r > count_) {
          placeAtEnd();
          return;
        }
        ++moved;
      }
      return;
    }
    if (eof_) {
      if (lastVisible() == 0) {
        placeAtEnd();
        bof_ = true;
        return;
      }
      moved = -1;
    }
    while (moved > n) {
      uint32_t from = recno_;
      uint32_t r = prevCandidate();
      while (r != 0 && r <= count_) {
        recno_ = r;
        if (visible(r)) {
          break;
        }
        r = prevCandidate();
      }
      if (r == 0 || r > count_) {
        // Past the first visible record: back onto it.
        recno_ = from;
        cursorRecno_ = 0;
        if (!visible(from)) {
          if (firstVisible() == 0) {
            placeAtEnd();
          }
        }
        bof_ = true;
        return;
      }
      --moved;
    }
  });
  return moved;
}

bool Table::seek(const Value& key) {
  navigate([this, &key] {
    found_ = false;
    bof_ = false;
    if (indexes_.empty()) {
      placeAtEnd();
      return;
    }
    Index& ix = *indexes_[0].index;
    const Index::Layout& l = ix.layout();
    // The key is cut or blank-filled to the key's width and compared in the
    // key order; found means the landed key begins with it.
    std::string target(l.keyBytes, '\0');
    std::string prefix;
    if (l.type == Index::KeyType::kText) {
      if (!key.isText()) {
        placeAtEnd();
        return;
      }
      std::string_view text(key.text());
      text = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(l.width)));
      textSortKey(text, static_cast<std::size_t>(l.width), target.data());
      prefix = primaryWeights(text);
    } else {
      if (!key.isNumber()) {
        placeAtEnd();
        return;
      }
      numberSortKey(key.number(), target.data());
      prefix = target;
    }
    const std::size_t kb = l.keyBytes;
    auto before = [this, &target, kb](const char* x) {
      return std::memcmp(x, target.data(), kb) < 0 ||
             (!keyLow_.empty() && std::memcmp(x, keyLow_.data(), kb) < 0);
    };
    if (!ix.lowerBound(before, cursor_)) {
      placeAtEnd();
      return;
    }
    cursorVersion_ = ix.version();
    uint32_t r = cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
    if (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0) {
      r = 0;
    }
    while (r != 0 && r <= count_) {
      recno_ = r;
      eof_ = false;
      if (visible(r)) {
        break;
      }
      r = nextCandidate();
    }
    if (r == 0 || r > count_) {
      placeAtEnd();
      return;
    }
    found_ = std::memcmp(ix.entry(cursor_), prefix.data(), prefix.size()) == 0;
  });
  return found_;
}

}  // namespace vok::store
