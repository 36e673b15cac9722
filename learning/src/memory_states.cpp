#include "learning/memory_states.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "store/field_value.h"

namespace vok::learning {

namespace {

constexpr int kTextWidth = 40;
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

// The bytes of a text eight at a time (the last word zero-padded), then
// its length, so that the split between the two texts counts.
uint64_t mixText(uint64_t h, std::string_view t) {
  constexpr uint64_t kStep = 0x9E3779B97F4A7C15ULL;
  std::size_t i = 0;
  for (; i + 8 <= t.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, t.data() + i, 8);
    h = mixed(h ^ w, kStep);
  }
  if (const std::size_t rest = t.size() - i; rest > 0) {
    uint64_t w = 0;
    if (t.size() >= 8) {
      // The last eight bytes, without those mixed already: no copy to a
      // buffer, whose bytes would be read back as one word at a stall.
      std::memcpy(&w, t.data() + t.size() - 8, 8);
      if constexpr (std::endian::native == std::endian::little) {
        w >>= 8 * (8 - rest);
      } else {
        w &= ~uint64_t{0} >> 8 * (8 - rest);
      }
    } else {
      for (std::size_t k = 0; k < rest; ++k) {
        w |= uint64_t{static_cast<unsigned char>(t[i + k])} << (8 * k);
      }
    }
    h = mixed(h ^ w, kStep);
  }
  return mixed(h ^ t.size(), 0xA0761D6478BD642FULL);
}

// In memory only, never stored: the slots take their place from the low
// bits, which the multiplications' folding spreads.
uint64_t hashPair(std::string_view english, std::string_view german) {
  uint64_t h = mixText(0x243F6A8885A308D3ULL, english);
  h = mixText(h, german);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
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

// The plain form the side table writes ("  12.3456"), read without the
// store's general parser: the digits as one integer, divided once by the
// power of ten of the decimals (exact as the general parser). Anything
// else goes to it.
double numberOf(std::string_view b) {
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

// The day number of a date field's bytes (0: no date). Many records fall
// in the same month, whose first day is kept: the day number grows by one
// a day within a month.
class DayReader {
 public:
  long operator()(std::string_view b) {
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
  int month_ = -1;
  long first_ = 0;
};

double rounded4(double x) { return std::round(x * 10000.0) / 10000.0; }

}  // namespace

store::Structure memoryStructure() {
  return store::Structure::make({{"VOKTARIS", store::kText, kTextWidth, 0},
                                 {"DEUTSCH", store::kText, kTextWidth, 0},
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

void MemoryStates::grow() {
  std::size_t size = 1024;
  while (size < 2 * (entries_.size() + 1)) {
    size *= 2;
  }
  if (size <= slots_.size()) {
    return;
  }
  slots_.assign(size, Slot{0, 0, 0});
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = entries_[i].hash & mask;
    while (slots_[slot].entry != 0) {
      slot = (slot + 1) & mask;
    }
    slots_[slot] = {entries_[i].hash, static_cast<uint32_t>(i + 1), entries_[i].keyLength};
  }
}

void MemoryStates::insert(uint64_t hash, std::string_view english, std::string_view german,
                          uint32_t recno, const WordState& w) {
  Entry e{recno, hash, static_cast<uint32_t>(english.size() + 1 + german.size()), w};
  entries_.push_back(e);
  if (2 * (entries_.size() + 1) > slots_.size()) {
    grow();  // places every entry, the new one too
    return;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot].entry != 0) {
    slot = (slot + 1) & mask;
  }
  slots_[slot] = {hash, static_cast<uint32_t>(entries_.size()), e.keyLength};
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
  DayReader lastDay, dueDay;
  const uint32_t count = t.recordCount();
  entries_.clear();
  entries_.reserve(count);
  slots_.clear();
  free_.clear();
  for (uint32_t r = 1; r <= count; ++r) {
    const char* rec = t.recordBytes(r);
    if (rec[0] == '*') {
      free_.push_back(r);
      continue;
    }
    WordState w;
    w.memory.stability = numberOf(stability.in(rec));
    if (w.memory.stability <= 0) {
      free_.push_back(r);  // a record without a state is no history
      continue;
    }
    w.memory.difficulty = numberOf(difficulty.in(rec));
    w.last.day = lastDay(date.in(rec));
    w.last.second = secondOfText(time.in(rec));
    w.due = dueDay(due.in(rec));
    w.reviews = static_cast<long>(numberOf(reviews.in(rec)));
    w.lapses = static_cast<long>(numberOf(lapses.in(rec)));
    std::string_view e = keyText(english.in(rec));
    std::string_view g = keyText(german.in(rec));
    Entry entry{r, hashPair(e, g), static_cast<uint32_t>(e.size() + 1 + g.size()), w};
    entries_.push_back(entry);
  }
  grow();
  live_ = entries_.size();
  std::reverse(free_.begin(), free_.end());  // lowest record reused first
}

MemoryStates::Key MemoryStates::keyOf(std::string_view english, std::string_view german) {
  english = keyText(english);
  german = keyText(german);
  return {hashPair(english, german), static_cast<uint32_t>(english.size() + 1 + german.size())};
}

long MemoryStates::locate(const Key& key) const {
  if (slots_.empty()) {
    return -1;
  }
  const std::size_t mask = slots_.size() - 1;
  long found = -1;
  for (std::size_t slot = key.hash & mask; slots_[slot].entry != 0; slot = (slot + 1) & mask) {
    const Slot& sl = slots_[slot];
    if (sl.hash == key.hash && sl.keyLength == key.length && entries_[sl.entry - 1].recno != 0) {
      found = std::max(found, static_cast<long>(sl.entry - 1));  // the latest duplicate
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
    insert(hashPair(english, german), english, german, recno, w);
    ++live_;
  }
  return store::Status::ok();
}

store::Status MemoryStates::drop(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<uint32_t> gone;
  for (const auto& [english, german] : pairs) {
    for (long i = locate(english, german); i >= 0; i = locate(english, german)) {
      Entry& e = entries_[static_cast<std::size_t>(i)];
      table_->goTo(e.recno);
      if (store::Status st = table_->setDeleted(true); !st) {
        load();
        return st;
      }
      gone.push_back(e.recno);
      e.recno = 0;  // no longer found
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
