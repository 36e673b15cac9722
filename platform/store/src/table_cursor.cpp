// The cursor of a Table: its position, the filter, the order walks over the
// controlling index or the file, and go, skip and seek on top of them.
#include "table_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "record_cache.h"
#include "store/key_order.h"

namespace vok::store {

using namespace vok::literals;

// Filter

Status Table::Cursor::setFilter(const std::string& text, const Bindings& names) {
  auto f = Expression::compile(text, t_.header_.structure, names);
  if (!f) {
    return f.status();
  }
  if (f->type() != Expression::Type::kLogical) {
    return Status::error(Code::kBadExpression, "Der Filter \""_cp + TextView::ofBytes(text) +
                                                   "\" ist keine Bedingung."_cp);
  }
  // Assigned only after both checks, so a rejected text leaves the previous filter and its bounds
  // in force.
  filter_ = std::move(f.value());
  computeBounds();
  return Status::ok();
}

void Table::Cursor::clearFilter() {
  filter_.reset();
  computeBounds();
}

const std::string& Table::Cursor::filterText() const { return filter_ ? filter_->text() : noText_; }

// Derives from the filter a range of record numbers and, if the controlling index is numeric, a
// range of keys encoded as in the index so that memcmp can compare them. An empty key means no
// limit. The bounds only shorten the walks; visible still tests each candidate. They depend on
// filter and controlling index, so a change of either needs a new computation.
void Table::Cursor::computeBounds() {
  recnoBounds_ = filter_ ? filter_->recnoBounds() : Bounds{};
  keyLow_.clear();
  keyHigh_.clear();
  if (!filter_ || t_.indexes_.empty() ||
      t_.indexes_[0].index->layout().type != Index::KeyType::kNumber) {
    return;
  }
  Bounds b = t_.indexes_[0].key.keyBoundsUnder(*filter_);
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

bool Table::Cursor::visible(uint32_t recno) const {
  // Counted even without a filter. Deleted records are not treated specially: only the filter
  // hides a record.
  ++t_.stats_.recordReads;
  return !filter_ || filter_->test({t_.record(recno), recno});
}

void Table::Cursor::placeAtEnd() {
  // The end is one past the last record, so an empty table stands at 1.
  recno_ = t_.count_ + 1;
  eof_ = true;
}

bool Table::Cursor::locate() {
  Index& ix = *t_.indexes_[0].index;
  // The place in the index can be reused only while it belongs to the current record and the index
  // has not changed since. goTo changes recno_ alone, which leads to the search below.
  if (atRecno_ == recno_ && atVersion_ == ix.version()) {
    return true;
  }
  const std::size_t e = ix.layout().entrySize();
  std::vector<char> want(e);
  t_.entryFor(t_.indexes_[0], t_.record(recno_), recno_, want.data());
  auto before = [&want, e](const char* x) { return std::memcmp(x, want.data(), e) < 0; };
  // The whole entry is compared, record number included, so among equal keys this record's own
  // entry is found and not a neighbour's.
  if (!ix.lowerBound(before, at_) || std::memcmp(ix.entry(at_), want.data(), e) != 0) {
    // The record is not where its key says: the index does not match.
    atRecno_ = 0;
    if (!ix.damaged()) {
      (void)ix.erase(want.data());  // fails and marks the index damaged
    }
    return false;
  }
  atVersion_ = ix.version();
  atRecno_ = recno_;
  return true;
}

// A record number read from the controlling index; an impossible one marks
// the index damaged (and reads as "no more").
namespace {
uint32_t checkedRecno(Index& ix, uint32_t recno, uint32_t count) {
  // With 50 records, an entry naming record 51 ends the walk with 0; navigate then sees the
  // damage, repairs the index and repeats the move.
  if (recno == 0 || recno > count) {
    ix.markDamaged();
    return 0;
  }
  return recno;
}
}  // namespace

// The four candidate functions return the next record number worth testing, or 0 for none. They
// apply the bounds but not the filter itself.
uint32_t Table::Cursor::firstCandidate() {
  if (t_.indexes_.empty()) {
    double low = recnoBounds_.low.value_or(1);
    // A fractional bound is rounded up, so 2.5 starts at record 3. Limiting it to one past the
    // count before the cast keeps a huge bound within uint32_t; such a start then yields 0 below.
    uint32_t r =
        low <= 1 ? 1 : static_cast<uint32_t>(std::min<double>(std::ceil(low), t_.count_ + 1.0));
    double high = recnoBounds_.high.value_or(t_.count_);
    return r <= t_.count_ && r <= high ? r : 0;
  }
  Index& ix = *t_.indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  // Only the key bytes are compared, so the search lands on the first of several entries that
  // share the lowest key.
  bool ok =
      keyLow_.empty()
          ? ix.first(at_)
          : ix.lowerBound(
                [this, kb](const char* x) { return std::memcmp(x, keyLow_.data(), kb) < 0; }, at_);
  if (!ok || (!keyHigh_.empty() && std::memcmp(ix.entry(at_), keyHigh_.data(), kb) > 0)) {
    return 0;
  }
  atVersion_ = ix.version();
  return atRecno_ = checkedRecno(ix, ix.recno(at_), t_.count_);
}

uint32_t Table::Cursor::lastCandidate() {
  if (t_.indexes_.empty()) {
    double high = recnoBounds_.high.value_or(t_.count_);
    // Rounded down, so 7.9 starts at record 7. Bounds below 1 are handled before the cast, which
    // could not represent a negative number.
    uint32_t r = high >= t_.count_ ? t_.count_
                 : high < 1        ? 0
                                   : static_cast<uint32_t>(std::floor(high));
    double low = recnoBounds_.low.value_or(1);
    return r >= 1 && r >= low ? r : 0;
  }
  Index& ix = *t_.indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  bool ok;
  if (keyHigh_.empty()) {
    ok = ix.last(at_);
  } else if (ix.lowerBound(
                 [this, kb](const char* x) { return std::memcmp(x, keyHigh_.data(), kb) <= 0; },
                 at_)) {
    ok = ix.prev(at_);
  } else {
    // No key above the bound means the last entry is the right one, but the search also fails on a
    // damaged index, which must not be read further.
    ok = !ix.damaged() && ix.last(at_);
  }
  if (!ok || (!keyLow_.empty() && std::memcmp(ix.entry(at_), keyLow_.data(), kb) < 0)) {
    return 0;
  }
  atVersion_ = ix.version();
  return atRecno_ = checkedRecno(ix, ix.recno(at_), t_.count_);
}

uint32_t Table::Cursor::nextCandidate() {
  if (t_.indexes_.empty()) {
    // Only the upper bound is tested. If goTo left the cursor below the lower one, the records in
    // between are offered and the filter rejects them.
    uint32_t r = recno_ + 1;
    return r <= t_.count_ && r <= recnoBounds_.high.value_or(t_.count_) ? r : 0;
  }
  Index& ix = *t_.indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.next(at_) ||
      (!keyHigh_.empty() && std::memcmp(ix.entry(at_), keyHigh_.data(), kb) > 0)) {
    // at_ may already have left the current record's entry, so the link is cut and the next locate
    // searches afresh.
    atRecno_ = 0;
    return 0;
  }
  return atRecno_ = checkedRecno(ix, ix.recno(at_), t_.count_);
}

uint32_t Table::Cursor::prevCandidate() {
  if (t_.indexes_.empty()) {
    // The test for recno_ above 1 comes first; it keeps the subtraction from reaching 0, which
    // means no candidate.
    return recno_ > 1 && recno_ - 1 >= recnoBounds_.low.value_or(1) ? recno_ - 1 : 0;
  }
  Index& ix = *t_.indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.prev(at_) ||
      (!keyLow_.empty() && std::memcmp(ix.entry(at_), keyLow_.data(), kb) < 0)) {
    atRecno_ = 0;
    return 0;
  }
  return atRecno_ = checkedRecno(ix, ix.recno(at_), t_.count_);
}

// The walks below move recno_ onto each candidate they look at; the callers
// save and restore the position where a walk finds nothing.
uint32_t Table::Cursor::firstVisible() {
  for (uint32_t r = firstCandidate(); r != 0; r = nextCandidate()) {
    if (r > t_.count_) {
      return 0;  // an entry for a record that does not exist
    }
    // nextCandidate steps on from recno_, so it must be moved even onto records that turn out
    // hidden.
    recno_ = r;
    eof_ = false;
    if (visible(r)) {
      return r;
    }
  }
  return 0;
}

uint32_t Table::Cursor::lastVisible() {
  for (uint32_t r = lastCandidate(); r != 0; r = prevCandidate()) {
    if (r > t_.count_) {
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

// Runs a move and, if any open index is damaged afterwards, restores the position, repairs the
// indexes and runs the move once more. The operation must therefore set all its results anew on
// each run. If damage remains, the cursor goes to the end and lastStatus_ holds the error.
template <typename Op>
void Table::Cursor::navigate(Op op) {
  t_.lastStatus_ = Status::ok();
  const uint32_t recno = recno_;
  const bool eof = eof_, bof = bof_;
  op();
  bool damaged = std::any_of(t_.indexes_.begin(), t_.indexes_.end(),
                             [](const OpenIndex& ix) { return ix.index->damaged(); });
  if (!damaged) {
    return;
  }
  recno_ = recno;
  eof_ = eof;
  bof_ = bof;
  if (Status st = t_.repairIndexes(); !st) {
    t_.lastStatus_ = st;
  }
  op();
  if (std::any_of(t_.indexes_.begin(), t_.indexes_.end(),
                  [](const OpenIndex& ix) { return ix.index->damaged(); })) {
    placeAtEnd();
    t_.lastStatus_ = Status::error(Code::kDamaged, "Ein Index ist nicht lesbar."_cp);
  }
}

void Table::Cursor::goTop() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (firstVisible() == 0) {
      placeAtEnd();
      // With no visible record both bof and eof are true; goBottom does the same.
      bof_ = true;
    }
  });
}

void Table::Cursor::goBottom() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (lastVisible() == 0) {
      placeAtEnd();
      bof_ = true;
    }
  });
}

// Goes to the record whether or not the filter shows it; 0 or a number past the count means the
// end. The index is not touched: locate finds the entry when a later step needs it.
void Table::Cursor::goTo(uint32_t recno) {
  found_ = false;
  bof_ = false;
  if (recno >= 1 && recno <= t_.count_) {
    recno_ = recno;
    eof_ = false;
  } else {
    placeAtEnd();
  }
}

// Returns the signed number of visible records actually moved, which is smaller in size than n
// when an edge is reached. A skip of 0 only clears found_ and bof_.
long Table::Cursor::skip(long n) {
  long moved = 0;
  navigate([this, n, &moved] {
    // Reset inside the operation because navigate may run it twice.
    moved = 0;
    found_ = false;
    bof_ = false;
    if (n == 0) {
      return;
    }
    if (t_.count_ == 0) {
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
        while (r != 0 && r <= t_.count_) {
          recno_ = r;
          if (visible(r)) {
            break;
          }
          r = nextCandidate();
        }
        if (r == 0 || r > t_.count_) {
          // Stepping onto the end is not counted: skip(1) on the last visible record returns 0
          // with eof set.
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
      // Coming back from the end onto the last visible record is the first step. With ten visible
      // records, skip(-3) from the end lands on the eighth.
      moved = -1;
    }
    while (moved > n) {
      uint32_t from = recno_;
      uint32_t r = prevCandidate();
      while (r != 0 && r <= t_.count_) {
        recno_ = r;
        if (visible(r)) {
          break;
        }
        r = prevCandidate();
      }
      if (r == 0 || r > t_.count_) {
        // Past the first visible record: back onto it.
        recno_ = from;
        atRecno_ = 0;
        // The starting record may itself be hidden, after goTo or a new filter; then the first
        // visible one takes its place, or the end if there is none.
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

// Lands on the first visible record whose key is not below the one sought. With keys 10, 20, 30,
// seeking 15 stops on 20 with found false and eof false. A missing index or a key of the wrong
// type goes to the end.
bool Table::Cursor::seek(const Value& key) {
  navigate([this, &key] {
    found_ = false;
    bof_ = false;
    if (t_.indexes_.empty()) {
      placeAtEnd();
      return;
    }
    Index& ix = *t_.indexes_[0].index;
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
      // Only the weights of the text given are compared at the end, not the padded key, so a
      // shorter text can match a longer one.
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
      // Starts at the higher of the sought key and the filter's lower bound: seeking 50 under a
      // bound of 100 begins at 100.
      return std::memcmp(x, target.data(), kb) < 0 ||
             (!keyLow_.empty() && std::memcmp(x, keyLow_.data(), kb) < 0);
    };
    if (!ix.lowerBound(before, at_)) {
      placeAtEnd();
      return;
    }
    atVersion_ = ix.version();
    uint32_t r = atRecno_ = checkedRecno(ix, ix.recno(at_), t_.count_);
    if (!keyHigh_.empty() && std::memcmp(ix.entry(at_), keyHigh_.data(), kb) > 0) {
      r = 0;
    }
    while (r != 0 && r <= t_.count_) {
      recno_ = r;
      eof_ = false;
      if (visible(r)) {
        break;
      }
      r = nextCandidate();
    }
    if (r == 0 || r > t_.count_) {
      placeAtEnd();
      return;
    }
    // Tested on the entry finally landed on, since passing over hidden records may have led to a
    // larger key.
    found_ = std::memcmp(ix.entry(at_), prefix.data(), prefix.size()) == 0;
  });
  return found_;
}

// Hands out record numbers from the current record onward until the callback returns false, in
// index order or, without an index, in file order. The filter is not applied and recno_ stays put.
// Damage is returned as an error, not repaired and rerun as in navigate, because a rerun would
// hand out the same numbers again.
Status Table::Cursor::forEachFromHere(const std::function<bool(uint32_t)>& each) {
  if (eof_ || recno_ < 1 || recno_ > t_.count_) {
    return Status::ok();
  }
  if (t_.indexes_.empty()) {
    for (uint32_t r = recno_; r <= t_.count_ && each(r);) {
      ++r;
    }
    return Status::ok();
  }
  Index& ix = *t_.indexes_[0].index;
  if (locate()) {
    ix.forEachRecno(at_, [&](uint32_t r) {
      // An impossible number ends the walk and marks the index, which the check below turns into
      // the error.
      r = checkedRecno(ix, r, t_.count_);
      return r != 0 && each(r);
    });
  }
  if (ix.damaged()) {
    return Status::error(Code::kDamaged, "Ein Index ist nicht lesbar."_cp);
  }
  return Status::ok();
}

// The Table's navigation is its cursor's.
uint32_t Table::recno() const { return cursor_->recno_; }
bool Table::eof() const { return cursor_->eof_; }
bool Table::bof() const { return cursor_->bof_; }
bool Table::found() const { return cursor_->found_; }
void Table::goTop() { cursor_->goTop(); }
void Table::goBottom() { cursor_->goBottom(); }
long Table::skip(long n) { return cursor_->skip(n); }
void Table::goTo(uint32_t recno) { cursor_->goTo(recno); }
bool Table::seek(const Value& key) { return cursor_->seek(key); }
Status Table::forEachInIndexOrder(const std::function<bool(uint32_t)>& each) {
  return cursor_->forEachFromHere(each);
}
// Does not move the cursor: the current record may be one the new filter hides, until the next
// move.
Status Table::setFilter(const std::string& text, const Bindings& names) {
  return cursor_->setFilter(text, names);
}
void Table::clearFilter() { cursor_->clearFilter(); }
const std::string& Table::filterText() const { return cursor_->filterText(); }

}  // namespace vok::store
