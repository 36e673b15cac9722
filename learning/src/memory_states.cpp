#include "learning/memory_states.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "store/field_value.h"

namespace vok::learning {

namespace {

constexpr std::size_t kTextWidth = 40;
constexpr double kMaxStability = 999999.0;  // fits N 12,4

struct Fields {
  int english, german, stability, difficulty, date, time, due, reviews, lapses;
};

Fields fieldsOf(const store::Structure& s) {
  return {s.find("VOKTARIS"), s.find("DEUTSCH"), s.find("STABIL"),
          s.find("SCHWIER"),  s.find("DATUM"),   s.find("ZEIT"),
          s.find("FAELLIG"),  s.find("WIEDERH"), s.find("FEHLER")};
}

bool isMemoryTable(const store::Structure& s) {
  store::Structure want = memoryStructure();
  for (const store::FieldDesc& f : want.fields()) {
    int pos = s.find(f.name);
    if (pos <= 0 || s.field(pos).type != f.type) {
      return false;
    }
  }
  return true;
}

uint64_t mixed(uint64_t a, uint64_t b) {
  __uint128_t m = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

// A text as the key holds it: trailing blanks removed, then blank-filled
// (or cut) to the field's width, so that a field's own bytes are its key
// and the fields of the vocabulary are hashed where they lie.
struct PaddedText {
  explicit PaddedText(std::string_view t) {
    if (t.size() == kTextWidth) {
      bytes = t.data();
      return;
    }
    t = keyText(t).substr(0, kTextWidth);
    std::memcpy(own, t.data(), t.size());
    std::memset(own + t.size(), ' ', kTextWidth - t.size());
    bytes = own;
  }
  const char* bytes;
  char own[kTextWidth];
};

// Both texts eight bytes at a time, each in its own lane so that the
// multiplications overlap; in memory only, never stored: the slots take
// their place from the low bits, which the final mixing spreads.
uint64_t hashPair(const char* english, const char* german) {
  static_assert(kTextWidth % 8 == 0);
  uint64_t a = 0x243F6A8885A308D3ULL;
  uint64_t b = 0x13198A2E03707344ULL;
  for (std::size_t i = 0; i < kTextWidth; i += 8) {
    uint64_t e;
    uint64_t g;
    std::memcpy(&e, english + i, 8);
    std::memcpy(&g, german + i, 8);
    a = mixed(a ^ e, 0x9E3779B97F4A7C15ULL);
    b = mixed(b ^ g, 0xA0761D6478BD642FULL);
  }
  uint64_t h = mixed(a ^ 0xE7037ED1A0B428DBULL, b ^ 0x8EBC6AF09C88C6E3ULL);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

uint64_t hashPair(std::string_view english, std::string_view german) {
  const PaddedText e(english);
  const PaddedText g(german);
  return hashPair(e.bytes, g.bytes);
}

// Where a field lies in the record, taken once for reading many records.
struct Span {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string_view in(const char* rec) const { return {rec + offset, length}; }
};

Span spanOf(const store::Structure& s, int pos) {
  return {static_cast<std::size_t>(s.offset(pos)), static_cast<std::size_t>(s.field(pos).length)};
}

// The plain form the side table writes ("  12.3456") without the store's
// general parser: the digits as one integer, divided once by the power of
// ten of the decimals. Anything else goes to the general parser.
double numberOf(const char* rec, const Span& field) {
  std::string_view b = field.in(rec);
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  std::size_t i = 0;
  while (i < b.size() && b[i] == ' ') {
    ++i;
  }
  if (b.size() - i >= std::size(kTens)) {
    return store::parseNumber(b).value_or(0);
  }
  int64_t digits = 0;
  std::size_t point = b.size();
  for (; i < b.size(); ++i) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(b[i])) - '0';
    if (d <= 9) {
      digits = digits * 10 + d;
    } else if (b[i] == '.' && point == b.size()) {
      point = i;
    } else {
      return store::parseNumber(b).value_or(0);
    }
  }
  const std::size_t decimals = point < b.size() ? b.size() - point - 1 : 0;
  return static_cast<double>(digits) / kTens[decimals];
}

// The day number of a date field (0: no date). Many records fall in the
// same month, whose first day is kept: the day number grows by one a day
// within a month.
class DayReader {
 public:
  explicit DayReader(const Span& field) : field_(field) {}
  long operator()(const char* rec) {
    std::string_view b = field_.in(rec);
    if (b.size() != 8) {
      return 0;
    }
    int v[8];
    for (int i = 0; i < 8; ++i) {
      if (b[static_cast<std::size_t>(i)] < '0' || b[static_cast<std::size_t>(i)] > '9') {
        return 0;
      }
      v[i] = b[static_cast<std::size_t>(i)] - '0';
    }
    const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int month = v[4] * 10 + v[5];
    if (year * 100 + month != month_) {
      month_ = year * 100 + month;
      first_ = dayNumber({year, month, 1});
    }
    return first_ + static_cast<long>(v[6] * 10 + v[7] - 1);
  }

 private:
  Span field_;
  int month_ = -1;
  long first_ = 0;
};

double rounded4(double x) { return std::round(x * 10000.0) / 10000.0; }

}  // namespace

store::Structure memoryStructure() {
  constexpr int kWidth = static_cast<int>(kTextWidth);
  return store::Structure::make({{"VOKTARIS", store::kText, kWidth, 0},
                                 {"DEUTSCH", store::kText, kWidth, 0},
                                 {"STABIL", store::kNumber, 12, 4},
                                 {"SCHWIER", store::kNumber, 7, 4},
                                 {"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"FAELLIG", store::kDate, 8, 0},
                                 {"WIEDERH", store::kNumber, 7, 0},
                                 {"FEHLER", store::kNumber, 7, 0}})
      .value();
}

std::string_view keyText(std::string_view field) {
  // Eight blanks at a time, then byte by byte: the fields are mostly blanks.
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t n = field.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, field.data() + n - 8, 8);
    if (w != kBlanks) {
      if constexpr (std::endian::native == std::endian::little) {
        // The last byte that is no blank is the highest one that differs.
        return field.substr(
            0, n - 8 + static_cast<std::size_t>(63 - std::countl_zero(w ^ kBlanks)) / 8 + 1);
      }
      break;
    }
    n -= 8;
  }
  while (n > 0 && field[n - 1] == ' ') {
    --n;
  }
  return field.substr(0, n);
}

MemoryStates::MemoryStates(std::unique_ptr<store::Table> table) : table_(std::move(table)) {}
MemoryStates::MemoryStates(MemoryStates&&) noexcept = default;
MemoryStates& MemoryStates::operator=(MemoryStates&&) noexcept = default;
MemoryStates::~MemoryStates() = default;

store::Result<MemoryStates> MemoryStates::open(Files& files, const store::TableOptions& options) {
  auto table = store::Table::open(files, kMemoryTable, options);
  if (!table && table.status().code() == store::Code::kNotFound && !options.readOnly) {
    return recreate(files, options);
  }
  if (!table) {
    return table.status();
  }
  if (!isMemoryTable((*table)->structure())) {
    return store::Status::error(store::Code::kForeign, Text::ofBytes(kMemoryTable));
  }
  MemoryStates states(std::move(*table));
  states.load();
  return states;
}

store::Result<MemoryStates> MemoryStates::recreate(Files& files,
                                                   const store::TableOptions& options) {
  if (store::Status st = store::Table::create(files, kMemoryTable, memoryStructure(), options);
      !st) {
    return st;
  }
  auto table = store::Table::open(files, kMemoryTable, options);
  if (!table) {
    return table.status();
  }
  MemoryStates states(std::move(*table));
  states.load();
  return states;
}

void MemoryStates::place(uint64_t hash, uint32_t entry, uint32_t recno) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot].entry != 0) {
    slot = (slot + 1) & mask;
  }
  slots_[slot] = {hash, entry, recno};
}

void MemoryStates::grow() {
  std::size_t size = 1024;
  while (size < 2 * (entries_.size() + 1)) {
    size *= 2;
  }
  if (size <= slots_.size()) {
    return;
  }
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{0, 0, 0});
  for (const Slot& s : old) {
    if (s.entry != 0) {
      place(s.hash, s.entry, s.recno);
    }
  }
}

void MemoryStates::insert(uint64_t hash, uint32_t recno, const WordState& w) {
  entries_.push_back({recno, w});
  grow();
  place(hash, static_cast<uint32_t>(entries_.size()), recno);
}

void MemoryStates::load() {
  const store::Table& t = *table_;
  Fields f = fieldsOf(t.structure());
  english_ = f.english;
  german_ = f.german;
  const store::Structure& st = t.structure();
  const Span english = spanOf(st, f.english), german = spanOf(st, f.german),
             stability = spanOf(st, f.stability), difficulty = spanOf(st, f.difficulty),
             date = spanOf(st, f.date), time = spanOf(st, f.time), due = spanOf(st, f.due),
             reviews = spanOf(st, f.reviews), lapses = spanOf(st, f.lapses);
  const bool rawKeys = english.length == kTextWidth && german.length == kTextWidth;
  const std::size_t length = st.recordLength();
  DayReader lastDay(date), dueDay(due);
  const uint32_t count = t.recordCount();
  entries_.clear();
  entries_.reserve(count);
  slots_.clear();
  free_.clear();
  std::vector<uint64_t> hashes;
  hashes.reserve(count);
  // A table that cannot be read to its end keeps what was read: the
  // records it did not give read as blanks, which are no history.
  (void)t.scanRecords([&](uint32_t first, uint32_t n, const char* bytes) {
    for (uint32_t k = 0; k < n; ++k) {
      const char* rec = bytes + static_cast<std::size_t>(k) * length;
      const uint32_t r = first + k;
      if (rec[0] == '*') {
        free_.push_back(r);
        continue;
      }
      WordState w;
      w.memory.stability = numberOf(rec, stability);
      if (w.memory.stability <= 0) {
        free_.push_back(r);  // a record without a state is no history
        continue;
      }
      w.memory.difficulty = numberOf(rec, difficulty);
      w.last.day = lastDay(rec);
      w.last.second = secondOfText(time.in(rec));
      w.due = dueDay(rec);
      w.reviews = static_cast<long>(numberOf(rec, reviews));
      w.lapses = static_cast<long>(numberOf(rec, lapses));
      hashes.push_back(rawKeys ? hashPair(english.in(rec).data(), german.in(rec).data())
                               : hashPair(english.in(rec), german.in(rec)));
      entries_.push_back({r, w});
    }
    return true;
  });
  grow();
  // The slots are written where the hashes say: fetched ahead, so that
  // the writes overlap.
  constexpr std::size_t kAhead = 16;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + kAhead < hashes.size()) {
      __builtin_prefetch(&slots_[hashes[i + kAhead] & mask], 1);
    }
    place(hashes[i], static_cast<uint32_t>(i + 1), entries_[i].recno);
  }
  live_ = entries_.size();
  std::reverse(free_.begin(), free_.end());  // lowest record reused first
}

MemoryStates::Key MemoryStates::keyOf(std::string_view english, std::string_view german) {
  return {hashPair(english, german)};
}

long MemoryStates::locate(const Key& key) const {
  long s = slotOf(key);
  return s < 0 ? -1 : static_cast<long>(slots_[static_cast<std::size_t>(s)].entry) - 1;
}

long MemoryStates::slotOf(const Key& key) const {
  if (slots_.empty()) {
    return -1;
  }
  const std::size_t mask = slots_.size() - 1;
  long found = -1;
  for (std::size_t slot = key.hash & mask; slots_[slot].entry != 0; slot = (slot + 1) & mask) {
    const Slot& sl = slots_[slot];
    // The latest of duplicates: the one written last.
    if (sl.hash == key.hash && sl.recno != 0 &&
        (found < 0 || sl.entry > slots_[static_cast<std::size_t>(found)].entry)) {
      found = static_cast<long>(slot);
    }
  }
  return found;
}

long MemoryStates::locate(std::string_view english, std::string_view german) const {
  return locate(keyOf(english, german));
}

std::vector<const WordState*> MemoryStates::findAll(const std::vector<Key>& keys) const {
  constexpr std::size_t kAhead = 16;
  std::vector<const WordState*> out(keys.size(), nullptr);
  if (slots_.empty()) {
    return out;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i + kAhead < keys.size()) {
      __builtin_prefetch(&slots_[keys[i + kAhead].hash & mask]);
    }
    long e = locate(keys[i]);
    out[i] = e < 0 ? nullptr : &entries_[static_cast<std::size_t>(e)].state;
  }
  return out;
}

const WordState* MemoryStates::find(std::string_view english, std::string_view german) const {
  long i = locate(english, german);
  return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].state;
}

WordState MemoryStates::graded(const WordState* before, fsrs::Grade g, const Moment& now) {
  WordState w;
  if (before == nullptr || before->memory.stability <= 0) {
    w.memory = fsrs::initialState(g);
  } else {
    w = *before;
    double days = std::max(0.0, daysBetween(before->last, now));
    w.memory = fsrs::review(before->memory, g, days, now.day == before->last.day);
  }
  w.memory.stability = std::min(w.memory.stability, kMaxStability);
  w.last = now;
  w.due = now.day + fsrs::intervalDays(w.memory.stability);
  w.reviews = (before ? before->reviews : 0) + 1;
  w.lapses = (before ? before->lapses : 0) + (g == fsrs::kWrong && before ? 1 : 0);
  return w;
}

store::Status MemoryStates::write(uint32_t recno, const WordState& w) {
  store::Table& t = *table_;
  t.goTo(recno);
  Fields f = fieldsOf(t.structure());
  for (auto [pos, value] : std::initializer_list<std::pair<int, Value>>{
           {f.stability, Value(rounded4(w.memory.stability))},
           {f.difficulty, Value(rounded4(w.memory.difficulty))},
           {f.date, Value(dateOfDay(w.last.day))},
           {f.time, Value(timeText(w.last.second))},
           {f.due, Value(dateOfDay(w.due))},
           {f.reviews, Value(static_cast<double>(w.reviews))},
           {f.lapses, Value(static_cast<double>(w.lapses))}}) {
    if (store::Status st = t.put(pos, value); !st) {
      return st;
    }
  }
  return store::Status::ok();
}

store::Status MemoryStates::record(std::string_view english, std::string_view german, fsrs::Grade g,
                                   const Moment& now) {
  english = keyText(english);
  german = keyText(german);
  long i = locate(english, german);
  WordState w = graded(i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)].state, g, now);
  store::Table& t = *table_;
  uint32_t recno = 0;
  if (i >= 0) {
    recno = entries_[static_cast<std::size_t>(i)].recno;
  } else if (!free_.empty()) {
    recno = free_.back();
    t.goTo(recno);
    if (store::Status st = t.setDeleted(false); !st) {
      return st;
    }
  } else {
    if (store::Status st = t.appendBlank(); !st) {
      return st;
    }
    recno = t.recno();
  }
  if (i < 0) {
    if (store::Status st = t.put(english_, Value(english)); !st) {
      return st;
    }
    if (store::Status st = t.put(german_, Value(german)); !st) {
      return st;
    }
  }
  if (store::Status st = write(recno, w); !st) {
    return st;
  }
  if (store::Status st = t.flush(); !st) {
    load();  // the table is back at its last commit; so is memory
    return st;
  }
  if (i >= 0) {
    entries_[static_cast<std::size_t>(i)].state = w;
  } else {
    if (!free_.empty() && free_.back() == recno) {
      free_.pop_back();
    }
    insert(hashPair(english, german), recno, w);
    ++live_;
  }
  return store::Status::ok();
}

store::Status MemoryStates::drop(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<uint32_t> gone;
  for (const auto& [english, german] : pairs) {
    const Key key = keyOf(english, german);
    for (long s = slotOf(key); s >= 0; s = slotOf(key)) {
      Slot& slot = slots_[static_cast<std::size_t>(s)];
      table_->goTo(slot.recno);
      if (store::Status st = table_->setDeleted(true); !st) {
        load();
        return st;
      }
      gone.push_back(slot.recno);
      slot.recno = 0;  // no longer found
    }
  }
  if (gone.empty()) {
    return store::Status::ok();
  }
  store::Status st = table_->flush();
  load();
  return st;
}

store::Status MemoryStates::close() {
  if (!table_) {
    return store::Status::ok();
  }
  store::Status st = table_->close();
  table_.reset();
  return st;
}

store::Status dropMemoryStatesOf(Files& files, const store::TableOptions& options,
                                 const std::vector<std::pair<std::string, std::string>>& pairs) {
  auto table = store::Table::open(files, kMemoryTable, options);
  if (!table) {
    return table.status().code() == store::Code::kNotFound ? store::Status::ok() : table.status();
  }
  if (!isMemoryTable((*table)->structure())) {
    return store::Status::error(store::Code::kForeign, Text::ofBytes(kMemoryTable));
  }
  MemoryStates states(std::move(*table));
  states.load();
  store::Status st = states.drop(pairs);
  store::Status closed = states.close();
  return st ? closed : st;
}

}  // namespace vok::learning
