/*
 * Holds the memory states of word pairs by direction, in a table and in memory. load() reads the
 * table into segments of entries and a hash table of slots that point at them; find() and
 * findAll() work on memory alone. record() lets answer() compute the new state, commits it to the
 * table and only then changes memory; when a write fails, load() starts again from the last
 * commit. replay() runs a log through the same answer(). An entry's id has its segment in the high
 * bits and its place there in the low ones.
 */
#include "learning/memory_states.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

#include "learning/run_records.h"
#include "learning_table.h"
#include "platform/cp437.h"
#include "platform/parallel.h"
#include "record_fields.h"
#include "store/field_value.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

// The width of both text fields. Keys are cut to it before they are hashed or compared, since a
// longer text could not be found again from what the table kept.
constexpr std::size_t kTextWidth = 40;
constexpr double kMaxStability = 999999.0;  // fits N 18,10

// The fields, found once per table.
struct Fields {
  explicit Fields(const store::Structure& s)
      : english(s, "VOKTARIS"),
        german(s, "DEUTSCH"),
        direction(s, "RICHTUNG"),
        stability(s, "STABIL"),
        difficulty(s, "SCHWIER"),
        date(s, "DATUM"),
        time(s, "ZEIT"),
        due(s, "FAELLIG"),
        reviews(s, "WIEDERH"),
        lapses(s, "FEHLER"),
        dayGrade(s, "TAGNOTE"),
        beforeStability(s, "VORSTABIL"),
        beforeDifficulty(s, "VORSCHWIER"),
        beforeDate(s, "VORDATUM"),
        beforeTime(s, "VORZEIT") {}
  FieldAt english, german, direction, stability, difficulty, date, time, due, reviews, lapses,
      dayGrade, beforeStability, beforeDifficulty, beforeDate, beforeTime;
};

// The form of the fields an earlier version wrote: one state per pair.
const char* const kLegacyFields[] = {"VOKTARIS", "DEUTSCH", "STABIL",  "SCHWIER", "DATUM",
                                     "ZEIT",     "FAELLIG", "WIEDERH", "FEHLER"};

bool hasFields(const store::Structure& s, const store::Structure& want) {
  for (const store::FieldDesc& f : want.fields()) {
    int pos = s.find(f.name);
    if (pos <= 0 || s.field(pos).type != f.type) {
      return false;
    }
  }
  return true;
}

// The missing RICHTUNG is what tells the earlier form from the present one, which has all the
// other names too.
bool isLegacyTable(const store::Structure& s) {
  for (const char* name : kLegacyFields) {
    if (s.find(name) <= 0) {
      return false;
    }
  }
  return s.find("RICHTUNG") <= 0;
}

// Ten decimals, as the table's field gives them back when read: the same
// double in memory, in the file and in a replay of the log.
double rounded10(double x) {
  char text[48];
  std::snprintf(text, sizeof text, "%.10f", x);
  return store::parseNumber(text).value_or(0);
}

// The cap comes before the rounding so that the text fits the field. The difficulty needs no cap
// here: the model keeps it within 1 to 10, and 10.0000000000 takes exactly the 13 places of
// SCHWIER.
fsrs::MemoryState rounded(fsrs::MemoryState m) {
  return {rounded10(std::min(m.stability, kMaxStability)), rounded10(m.difficulty)};
}

// The low bits choose the slot, and the high 32 are kept in it for a quick comparison. std::hash
// may differ between builds of the library, so the value must stay in memory and out of the file.
uint64_t hashOf(std::string_view english, std::string_view german, int direction) {
  const std::hash<std::string_view> h;
  uint64_t x = h(english);
  x ^= h(german) + 0x9E3779B97F4A7C15ULL + (x << 6) + (x >> 2);
  x ^= static_cast<uint64_t>(direction) + 0x9E3779B97F4A7C15ULL + (x << 6) + (x >> 2);
  return x;
}

std::string temporaryOf(const std::string& path) { return path + ".NEU"; }

// The directions an earlier side table's states were trained in: the one
// every recorded run used, else both.
std::vector<int> legacyDirections(Files& files, const std::string& dir,
                                  const store::TableOptions& options) {
  // An unreadable list of runs leaves both flags false, which ends in both directions just as runs
  // of both kinds do.
  auto runs = readRuns(files, options, dir);
  bool toEnglish = false;
  bool toGerman = false;
  if (runs) {
    for (const RunRecord& r : *runs) {
      (r.direction == 1 ? toGerman : toEnglish) = true;
    }
  }
  if (toEnglish != toGerman) {
    return {toGerman ? kToGerman : kToEnglish};
  }
  return {kToEnglish, kToGerman};
}

// The order must match memoryStructure(), because importRecords() gets whole rows, and
// writeRecord() counts on the state starting at index 3. Day 0 stands for no date and is written
// as an empty value; a stability of 0 in `before` means no earlier day, and its four fields are
// left empty.
std::vector<Value> rowOf(std::string_view english, std::string_view german, int direction,
                         const WordState& w, const DayBefore& before) {
  auto day = [](long d) { return d == 0 ? Value() : Value(dateOfDay(d)); };
  const bool hasBefore = before.memory.stability > 0;
  return {Value(english.substr(0, kTextWidth)),
          Value(german.substr(0, kTextWidth)),
          Value(direction),
          Value(w.memory.stability),
          Value(w.memory.difficulty),
          day(w.last.day),
          Value(timeText(w.last.second)),
          day(w.due),
          Value(static_cast<double>(w.reviews)),
          Value(static_cast<double>(w.lapses)),
          Value(w.dayGrade),
          hasBefore ? Value(before.memory.stability) : Value(),
          hasBefore ? Value(before.memory.difficulty) : Value(),
          hasBefore ? day(before.last.day) : Value(),
          hasBefore ? Value(timeText(before.last.second)) : Value()};
}

}  // namespace

store::Structure memoryStructure() {
  constexpr int kWidth = static_cast<int>(kTextWidth);
  return store::Structure::make({{"VOKTARIS", store::kText, kWidth, 0},
                                 {"DEUTSCH", store::kText, kWidth, 0},
                                 {"RICHTUNG", store::kNumber, 1, 0},
                                 {"STABIL", store::kNumber, 18, 10},
                                 {"SCHWIER", store::kNumber, 13, 10},
                                 {"DATUM", store::kDate, 8, 0},
                                 {"ZEIT", store::kText, 8, 0},
                                 {"FAELLIG", store::kDate, 8, 0},
                                 {"WIEDERH", store::kNumber, 7, 0},
                                 {"FEHLER", store::kNumber, 7, 0},
                                 {"TAGNOTE", store::kNumber, 1, 0},
                                 {"VORSTABIL", store::kNumber, 18, 10},
                                 {"VORSCHWIER", store::kNumber, 13, 10},
                                 {"VORDATUM", store::kDate, 8, 0},
                                 {"VORZEIT", store::kText, 8, 0}})
      .value();
}

bool isMemoryStructure(const store::Structure& s) {
  return hasFields(s, memoryStructure()) || isLegacyTable(s);
}

std::string_view keyText(std::string_view field) {
  // The fields are mostly blanks: eight at a time first (one compare each).
  std::size_t n = field.size();
  // A 40-character field with "Haus" goes from 40 to 8 in four steps; the last eight bytes are not
  // all blank, so the second loop takes off the remaining four.
  while (n >= 8 && std::memcmp(field.data() + n - 8, "        ", 8) == 0) {
    n -= 8;
  }
  while (n > 0 && field[n - 1] == ' ') {
    --n;
  }
  return field.substr(0, n);
}

// Computes the state after an answer without touching table or memory. A pair with no state yet
// starts one; the first answer on another day is a review; a later answer on the same day changes
// nothing, except that a wrong one can turn the day's review into a lapse.
Answered answer(const WordState* state, const DayBefore& before, fsrs::Grade g, const Moment& now,
                const Model& model) {
  const fsrs::Weights& w = model.weights;
  Answered a;
  if (state == nullptr || state->memory.stability <= 0) {
    // `before` stays empty, which later marks this day as the pair's first. The lapses are not
    // raised, even when this first answer is wrong.
    a.state.memory = rounded(fsrs::initialState(g, w));
    a.state.last = now;
    a.state.reviews = 1;
    a.state.dayGrade = g;
  } else if (now.day != state->last.day) {
    // The whole days since the last review, as the model counts them.
    a.state = *state;
    // Kept so that a wrong repetition later today can compute the day's review again from where it
    // started.
    a.before = {state->memory, state->last};
    // A clock set back gives a negative difference, which is counted as 0 days.
    a.state.memory = rounded(
        fsrs::reviewAfterDays(state->memory, g, std::max(0L, now.day - state->last.day), w));
    a.state.last = now;
    a.state.reviews = state->reviews + 1;
    a.state.lapses = state->lapses + (g == fsrs::kWrong ? 1 : 0);
    a.state.dayGrade = g;
  } else {
    a.firstOfDay = false;
    a.state = *state;
    a.before = before;
    // A wrong repetition makes the day's review a lapse; a review whose
    // grade is unknown (taken over from an earlier file) stays as it is.
    if (g == fsrs::kWrong && state->dayGrade != 0 && state->dayGrade != fsrs::kWrong) {
      // No earlier day: the review to correct was the pair's first, so it becomes a wrong first
      // answer and no lapse is counted.
      if (before.memory.stability <= 0) {
        a.state.memory = rounded(fsrs::initialState(g, w));
      } else {
        // Computed from the state before the day, not from today's. Last reviewed on day 10,
        // answered right on day 17 and then wrong: 17 - 10 = 7 days again, now with the wrong
        // grade, and one lapse more. The reviews are not counted up, and `last` keeps the time of
        // the day's first answer. dayGrade is then wrong, so a further wrong answer changes
        // nothing.
        a.state.memory = rounded(fsrs::reviewAfterDays(
            before.memory, g, std::max(0L, state->last.day - before.last.day), w));
        a.state.lapses = state->lapses + 1;
      }
      a.state.dayGrade = g;
    } else {
      return a;
    }
  }
  a.state.due = a.state.last.day + fsrs::intervalDays(a.state.memory.stability, model.retention);
  return a;
}

void PairTexts::reserve(std::size_t pairs) {
  spans_.reserve(pairs);
  bytes_.reserve(pairs * 16);
}

// The texts lie back to back in one buffer and are found by offset, not by pointer, so the buffer
// may move as it grows. The cut to kTextWidth also keeps each length within its eight bits, and
// the trimmed, cut form lets findAll() use the texts as they are.
void PairTexts::add(std::string_view english, std::string_view german) {
  english = keyText(english).substr(0, kTextWidth);
  german = keyText(german).substr(0, kTextWidth);
  spans_.push_back({static_cast<uint32_t>(bytes_.size()), static_cast<uint8_t>(english.size()),
                    static_cast<uint8_t>(german.size())});
  bytes_.append(english).append(german);
}

std::string_view PairTexts::english(std::size_t i) const {
  return std::string_view(bytes_).substr(spans_[i].at, spans_[i].english);
}

std::string_view PairTexts::german(std::size_t i) const {
  return std::string_view(bytes_).substr(spans_[i].at + spans_[i].english, spans_[i].german);
}

// The buffers of the last side table let go, taken up by the next open: a
// trainer opens the side table for every run, and reading 100,000 states
// into new memory costs some thousand fresh pages each time. Only the
// thread that opens side tables takes from here and gives back.
struct MemoryStates::Pool {
  std::vector<Segment> segments;
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  // Per block of a read: the hashes of its entries, its deleted records.
  std::vector<std::vector<uint64_t>> hashes;
  std::vector<std::vector<uint32_t>> freed;
};

MemoryStates::Pool& MemoryStates::pool() {
  static Pool buffers;
  return buffers;
}

// Takes the pool's buffers over. The segments may still hold the entries of the table that gave
// them back, so load() has to run before the object is used.
MemoryStates::MemoryStates(std::unique_ptr<store::Table> table, std::optional<Direction> only)
    : table_(std::move(table)), only_(only) {
  Pool& p = pool();
  segments_ = std::move(p.segments);
  slots_ = std::move(p.slots);
  free_ = std::move(p.free);
}
MemoryStates::MemoryStates(MemoryStates&&) noexcept = default;
MemoryStates& MemoryStates::operator=(MemoryStates&& other) noexcept {
  giveBack();
  table_ = std::move(other.table_);
  only_ = other.only_;
  model_ = other.model_;
  segments_ = std::move(other.segments_);
  entries_ = other.entries_;
  slots_ = std::move(other.slots_);
  free_ = std::move(other.free_);
  live_ = other.live_;
  regionMask_ = other.regionMask_;
  held_ = other.held_;
  return *this;
}
MemoryStates::~MemoryStates() { giveBack(); }

// Keeps the larger of two buffers. Slots and free list are emptied, which keeps their memory; the
// segments are handed over with their contents, because the memory worth keeping is inside them,
// and load() empties them one by one.
void MemoryStates::giveBack() {
  Pool& p = pool();
  if (segments_.size() > p.segments.size()) {
    p.segments = std::move(segments_);
  }
  if (slots_.capacity() > p.slots.capacity()) {
    slots_.clear();
    p.slots = std::move(slots_);
  }
  if (free_.capacity() > p.free.capacity()) {
    free_.clear();
    p.free = std::move(free_);
  }
}

store::Result<MemoryStates> MemoryStates::open(Files& files, const store::TableOptions& options,
                                               const std::string& dir,
                                               std::optional<Direction> only,
                                               const std::function<void()>& alongside) {
  // `alongside` has to run exactly once whichever way the opening ends. load() passes it on to run
  // beside the reading; where that did not happen, such as when the table could not be opened, the
  // call after the lambda makes up for it. An empty function counts as done from the start.
  bool done = !alongside;
  const std::function<void()> once = [&] {
    done = true;
    alongside();
  };
  auto opened = [&]() -> store::Result<MemoryStates> {
    const std::string path = learningPath(dir, kMemoryTable);
    // Created empty when missing, never over a file another trainer made
    // meanwhile.
    auto table = openOrCreate(files, path, memoryStructure(), options);
    if (!table) {
      return table.status();
    }
    const store::Structure& s = (*table)->structure();
    if (hasFields(s, memoryStructure())) {
      MemoryStates states(std::move(*table), only);
      if (store::Status st = states.load({}, done ? nullptr : once); !st) {
        return st;
      }
      return states;
    }
    if (!isLegacyTable(s)) {
      return store::Status::error(store::Code::kForeign,
                                  "Die Datei "_cp + TextView::ofBytes(kMemoryTable) +
                                      " ist keine Tabelle des Lernstands."_cp);
    }
    // An earlier form: taken over as it reads; a writer stores the new form.
    MemoryStates states(std::move(*table), options.readOnly ? only : std::nullopt);
    if (store::Status st =
            states.load(legacyDirections(files, dir, options), done ? nullptr : once);
        !st) {
      return st;
    }
    if (options.readOnly) {
      return states;
    }
    // A writer loaded without the `only` filter, since the whole file is replaced and states left
    // out here would be lost.
    std::vector<Stored> all = states.all();
    if (store::Status st = states.close(); !st) {
      return st;
    }
    if (store::Status st = write(files, options, dir, all); !st) {
      return st;
    }
    // The file has the present form now, so this second call ends in the first branch. `alongside`
    // is not passed on: it has run already or runs below.
    return open(files, options, dir, only);
  }();
  if (!done) {
    once();
  }
  return opened;
}

// Builds the new table in a temporary file and renames it over the old one, so a failure before
// the rename leaves the old table as it was. On a failure after the create the temporary file is
// removed.
store::Status MemoryStates::write(Files& files, const store::TableOptions& options,
                                  const std::string& dir, const std::vector<Stored>& states) {
  const std::string path = learningPath(dir, kMemoryTable);
  const std::string temporary = temporaryOf(path);
  if (store::Status st = store::Table::create(files, temporary, memoryStructure(), options); !st) {
    return st;
  }
  auto table = store::Table::open(files, temporary, options);
  if (!table) {
    files.remove(temporary);
    return table.status();
  }
  std::vector<std::vector<Value>> rows;
  rows.reserve(states.size());
  for (const Stored& s : states) {
    rows.push_back(rowOf(s.english, s.german, s.direction, s.state, s.before));
  }
  store::Status st = (*table)->importRecords(rows);
  store::Status closed = (*table)->close();
  if (!st || !closed) {
    files.remove(temporary);
    return st ? closed : st;
  }
  const std::string existing = resolveName(files, path);
  if (!files.rename(temporary, existing)) {
    // Fetched before remove(), which could replace the error of the rename.
    const int err = files.lastErrno();
    files.remove(temporary);
    return store::Status::error(
        store::Code::kIoError,
        TextView::ofBytes(kMemoryTable) + " ließ sich nicht ersetzen: "_cp + Files::errorText(err));
  }
  const std::size_t slash = existing.rfind('/');
  // Asks for the directory to be written out, since a rename is otherwise not sure to survive a
  // power cut.
  files.syncDirectory(slash == std::string::npos ? "." : existing.substr(0, slash));
  return store::Status::ok();
}

// The view points into the segment's texts, so adding an entry to that segment can make it stale.
std::string_view MemoryStates::englishOf(uint32_t id) const {
  const Entry& e = entry(id);
  return std::string_view(segments_[id >> kPlaceBits].texts).substr(e.text, e.english);
}

std::string_view MemoryStates::germanOf(uint32_t id) const {
  const Entry& e = entry(id);
  return std::string_view(segments_[id >> kPlaceBits].texts).substr(e.text + e.english, e.german);
}

// `size` must be a power of two, as slots are chosen by masks. A large table is divided into
// kRegions equal regions, so that load() can fill them in parallel; a smaller one is a single
// region. Callers clear the regions afterwards and do not count on empty slots from here.
void MemoryStates::sizeSlots(std::size_t size) {
  slots_.clear();
  slots_.resize(size);
  regionMask_ = (size >= kRegions * kLeastRegion ? size / kRegions : size) - 1;
}

void MemoryStates::clearRegions(std::size_t from, std::size_t to) {
  const std::size_t region = regionMask_ + 1;
  std::fill(slots_.begin() + static_cast<long>(from * region),
            slots_.begin() + static_cast<long>(to * region), Slot(0, 0));
}

// Goes round within the region and never into the next one: with regions of 1024 slots, slot 2047
// is followed by 1024.
std::size_t MemoryStates::slotAfter(std::size_t slot) const {
  return (slot & ~regionMask_) | ((slot + 1) & regionMask_);
}

// Puts an entry into the first free slot from its hash on. Entries have to come in file order,
// since of two equal pairs the one indexed later wins. False means the region is full, and the
// caller has to enlarge the table.
bool MemoryStates::index(uint32_t id, uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  const auto h32 = static_cast<uint32_t>(hash >> 32);
  std::size_t slot = hash & mask;
  for (std::size_t probes = 0; probes <= regionMask_; ++probes, slot = slotAfter(slot)) {
    Slot& s = slots_[slot];
    if (s.entry == 0) {
      // The id is stored plus one, because 0 marks a free slot.
      s = {h32, id + 1};
      return true;
    }
    if (s.hash != h32) {
      continue;  // the entries are read only when the hashes agree
    }
    // Equal pairs have equal hashes and so the same region, which means that in load() the same
    // thread handles both, and setting `shadowed` needs no lock.
    Entry& other = entry(s.entry - 1);
    if (other.direction == entry(id).direction && englishOf(s.entry - 1) == englishOf(id) &&
        germanOf(s.entry - 1) == germanOf(id)) {
      // A pair stored twice: the later record counts.
      other.shadowed = true;
      s.entry = id + 1;
      return true;
    }
  }
  return false;  // its region is full
}

// Rebuilds the slots so that at most half are taken, with room for one entry more: 600 entries
// need 1202, so 1024 becomes 2048. `least` has to be 0 or a power of two. Shadowed entries are
// left out, as they lost their slot to a later record.
void MemoryStates::grow(std::size_t least) {
  std::size_t size = std::max<std::size_t>(1024, least);
  while (size < 2 * (entries_ + 1)) {
    size *= 2;
  }
  if (size <= slots_.size()) {
    return;
  }
  for (bool filled = false; !filled; size *= 2) {
    sizeSlots(size);
    clearRegions(0, slots_.size() / (regionMask_ + 1));
    filled = true;
    forEachEntry([&](uint32_t id, const Entry& e) {
      if (!e.shadowed && e.recno != 0) {
        filled = index(id, hashOf(englishOf(id), germanOf(id), e.direction)) && filled;
      }
    });
  }
}

namespace {

// Appends an entry to a segment's entries and texts (the texts cut to the
// fields' width).
template <typename Segment, typename Entry>
void append(Segment& segment, uint32_t recno, std::string_view english, std::string_view german,
            int direction, const WordState& w) {
  english = english.substr(0, kTextWidth);
  german = german.substr(0, kTextWidth);
  segment.entries.push_back(Entry{
      recno, static_cast<uint32_t>(segment.texts.size()), static_cast<uint8_t>(english.size()),
      static_cast<uint8_t>(german.size()), static_cast<uint8_t>(direction), false, w});
  segment.texts.append(english).append(german);
}

}  // namespace

uint32_t MemoryStates::addEntry(uint32_t recno, std::string_view english, std::string_view german,
                                int direction, const WordState& w) {
  if (segments_.empty() || segments_.back().entries.size() > kPlaceMask) {
    segments_.emplace_back();
  }
  append<Segment, Entry>(segments_.back(), recno, english, german, direction, w);
  ++entries_;
  if (direction >= 0 && direction <= kDirections) {
    held_[static_cast<std::size_t>(direction)] = true;
  }
  return static_cast<uint32_t>((segments_.size() - 1) << kPlaceBits |
                               (segments_.back().entries.size() - 1));
}

// Replaces everything in memory by what the table holds. An empty `legacyDirections` means the
// present form; otherwise the records have no direction of their own and yield an entry for each
// one listed that `only_` lets through. Pointers from find() are void afterwards. The status of
// the reading is returned at the end, with the part that was read left in place.
store::Status MemoryStates::load(const std::vector<int>& legacyDirections,
                                 const std::function<void()>& alongside) {
  const store::Table& t = *table_;
  const Fields f(t.structure());
  const uint32_t blocks = store::blockCount(t);
  Pool& p = pool();
  // Every block decodes into a segment, hashes and deleted records of its
  // own, on several threads at once; they are joined in block order.
  std::vector<Segment> read = std::move(segments_);
  read.resize(std::max<std::size_t>(read.size(), blocks));
  for (Segment& seg : read) {
    seg.entries.clear();
    seg.texts.clear();
  }
  std::vector<std::vector<uint64_t>> hashes = std::move(p.hashes);
  std::vector<std::vector<uint32_t>> freed = std::move(p.freed);
  hashes.resize(std::max<std::size_t>(hashes.size(), blocks));
  freed.resize(std::max<std::size_t>(freed.size(), blocks));
  std::vector<std::array<bool, kDirections + 1>> held(blocks);
  store::Status status = store::forEachBlock(
      t,
      [&](const store::RecordBlock& b) {
        // Decoded into this thread's own objects, handed over at the end: the
        // blocks' slots lie side by side, and writing them record by record
        // from several threads would make the processors fight over them.
        Segment seg = std::move(read[b.index()]);
        std::vector<uint64_t> hash = std::move(hashes[b.index()]);
        std::vector<uint32_t> gone = std::move(freed[b.index()]);
        std::array<bool, kDirections + 1> holds{};
        hash.clear();
        gone.clear();
        const std::size_t most = b.size() * std::max<std::size_t>(1, legacyDirections.size());
        auto add = [&](uint32_t r, std::string_view english, std::string_view german, int d,
                       const WordState& w) {
          if (seg.entries.empty()) {
            // Room for every record of the block (twice for an earlier form's).
            seg.entries.reserve(most);
            seg.texts.reserve(most * 16);
            hash.reserve(most);
          }
          append<Segment, Entry>(seg, r, english, german, d, w);
          const Entry& e = seg.entries.back();
          const std::string_view texts(seg.texts);
          // Hashed from the text as cut, so that it equals the hash of a lookup key. It must go in
          // step with the entries: hash[k] belongs to entry k when the slots are filled.
          hash.push_back(hashOf(texts.substr(e.text, e.english),
                                texts.substr(e.text + e.english, e.german), d));
          if (d >= 0 && d <= kDirections) {
            holds[static_cast<std::size_t>(d)] = true;
          }
        };
        for (uint32_t k = 0; k < b.size(); ++k) {
          const uint32_t r = b.first() + k;
          const store::RecordView rec = b[k];
          if (rec.deleted()) {
            gone.push_back(r);
            continue;
          }
          const int direction =
              legacyDirections.empty() ? f.direction.digit(rec) : legacyDirections.front();
          if (only_ && legacyDirections.empty() && direction != *only_) {
            continue;  // another direction's: neither read nor reused by this open
          }
          WordState w;
          w.memory.stability = f.stability.number(rec);
          if (w.memory.stability <= 0) {
            gone.push_back(r);  // a record without a state is no history
            continue;
          }
          w.memory.difficulty = f.difficulty.number(rec);
          w.last.day = f.date.day(rec);
          w.last.second = secondOfText(f.time.text(rec));
          w.due = f.due.day(rec);
          w.reviews = static_cast<long>(f.reviews.number(rec));
          w.lapses = static_cast<long>(f.lapses.number(rec));
          w.dayGrade = f.dayGrade.digit(rec);
          const std::string_view english = f.english.text(rec);
          const std::string_view german = f.german.text(rec);
          if (legacyDirections.empty()) {
            add(r, english, german, direction, w);
            continue;
          }
          // One record can become two entries with the same record number and state. These are
          // read or copied out by all(), while updates go to the table that open() has rewritten.
          for (int d : legacyDirections) {
            if (!only_ || d == *only_) {
              add(r, english, german, d, w);
            }
          }
        }
        read[b.index()] = std::move(seg);
        hashes[b.index()] = std::move(hash);
        freed[b.index()] = std::move(gone);
        held[b.index()] = holds;
      },
      alongside);
  // The blocks' segments become this table's, each whole while ids are
  // left for them; past that their entries join the last one.
  segments_.clear();
  entries_ = 0;
  free_.clear();
  held_ = {};
  std::vector<std::pair<uint32_t, const std::vector<uint64_t>*>> whole;  // first id, hashes
  std::vector<std::pair<uint32_t, uint64_t>> joined;                     // id, hash
  whole.reserve(blocks);
  for (uint32_t b = 0; b < blocks; ++b) {
    free_.insert(free_.end(), freed[b].begin(), freed[b].end());
    for (std::size_t d = 0; d < held_.size(); ++d) {
      held_[d] = held_[d] || held[b][d];
    }
    Segment& seg = read[b];
    if (seg.entries.empty()) {
      continue;
    }
    if (segments_.size() < kMostSegments - 1) {
      // Entry k of the block gets the id first + k, so the slots can be filled from the hashes
      // alone.
      whole.emplace_back(static_cast<uint32_t>(segments_.size() << kPlaceBits), &hashes[b]);
      entries_ += seg.entries.size();
      segments_.push_back(std::move(seg));
      continue;
    }
    const std::string_view texts(seg.texts);
    for (std::size_t k = 0; k < seg.entries.size(); ++k) {
      const Entry& e = seg.entries[k];
      joined.emplace_back(
          addEntry(e.recno, texts.substr(e.text, e.english),
                   texts.substr(e.text + e.english, e.german), e.direction, e.state),
          hashes[b][k]);
    }
  }
  // A power of two with at most half the slots taken: 100,000 entries need 200,002 slots and get
  // 262,144.
  std::size_t size = 1024;
  while (size < 2 * (entries_ + 1)) {
    size *= 2;
  }
  // The regions of the slots are filled on several threads, each going
  // through the entries in file order and taking those that start in its
  // regions. A region that runs full (no hash spreads that badly, but)
  // makes the table twice as large.
  for (std::atomic<bool> filled = false; !filled; size *= 2) {
    sizeSlots(size);
    filled = true;
    const std::size_t mask = slots_.size() - 1;
    // The shift turns a slot into its region: with regions of 1024 it is 10, and slot 5000 lies in
    // region 4.
    const auto shift = static_cast<unsigned>(std::countr_zero(regionMask_ + 1));
    // No locks are needed on the slots, because a thread clears and fills its own regions only and
    // probing does not leave a region.
    forEachRange(slots_.size() >> shift, 1, [&](std::size_t from, std::size_t to) {
      clearRegions(from, to);
      auto mine = [&](uint64_t hash) {
        const std::size_t region = (hash & mask) >> shift;
        return region >= from && region < to;
      };
      for (const auto& [first, h] : whole) {
        for (std::size_t k = 0; k < h->size(); ++k) {
          if (mine((*h)[k]) && !index(first + static_cast<uint32_t>(k), (*h)[k])) {
            filled = false;
          }
        }
      }
      // These come from later blocks than those in `whole`, so going second keeps the file order
      // that index() relies on.
      for (const auto& [id, hash] : joined) {
        if (mine(hash) && !index(id, hash)) {
          filled = false;
        }
      }
    });
  }
  // Counted only now, since filling the slots is what marks the shadowed entries.
  live_ = 0;
  forEachEntry([this](uint32_t, const Entry& e) { live_ += e.shadowed ? 0 : 1; });
  std::reverse(free_.begin(), free_.end());  // lowest record reused first
  p.hashes = std::move(hashes);
  p.freed = std::move(freed);
  // A table that cannot be read to its end is no table to build on.
  return status;
}

// Expects texts already trimmed and cut, and their hashOf(). Gives the id, or -1.
long MemoryStates::locate(std::string_view english, std::string_view german, int direction,
                          uint64_t hash) const {
  if (slots_.empty()) {
    return -1;
  }
  const std::size_t mask = slots_.size() - 1;
  const auto h32 = static_cast<uint32_t>(hash >> 32);
  std::size_t slot = hash & mask;
  // The search may stop at the first free slot because no slot is freed one by one: drop() loads
  // the whole table anew instead.
  for (std::size_t probes = 0; probes <= regionMask_ && slots_[slot].entry != 0;
       ++probes, slot = slotAfter(slot)) {
    const Slot& s = slots_[slot];
    if (s.hash != h32) {
      continue;
    }
    const Entry& e = entry(s.entry - 1);
    if (e.recno != 0 && e.direction == direction && englishOf(s.entry - 1) == english &&
        germanOf(s.entry - 1) == german) {
      return static_cast<long>(s.entry) - 1;
    }
  }
  return -1;
}

// The pointer leads into the entries and holds until the next record(), drop() or load() changes
// them.
const WordState* MemoryStates::find(std::string_view english, std::string_view german,
                                    Direction d) const {
  english = keyText(english).substr(0, kTextWidth);
  german = keyText(german).substr(0, kTextWidth);
  long i = locate(english, german, d, hashOf(english, german, d));
  return i < 0 ? nullptr : &entry(static_cast<uint32_t>(i)).state;
}

// Result i belongs to pair i and is null when the pair has no state. The same pointer rule as for
// find() applies.
std::vector<const WordState*> MemoryStates::findAll(const PairTexts& pairs, Direction d) const {
  std::vector<const WordState*> out(pairs.size(), nullptr);
  if (slots_.empty()) {
    return out;
  }
  // The slots are random places in a table larger than the processor's
  // cache: asked for a batch ahead of the lookups, their reads overlap.
  // On 100,000 pairs this halves the time of the lookups. The pairs are
  // looked up in ranges on several threads (each writes only its range).
  constexpr std::size_t kBatch = 16;
  constexpr std::size_t kLeastPerThread = 8192;
  const std::size_t mask = slots_.size() - 1;
  forEachRange(pairs.size(), kLeastPerThread, [&](std::size_t begin, std::size_t end) {
    uint64_t hashes[kBatch];
    for (std::size_t first = begin; first < end; first += kBatch) {
      const std::size_t n = std::min(kBatch, end - first);
      for (std::size_t k = 0; k < n; ++k) {
        hashes[k] = hashOf(pairs.english(first + k), pairs.german(first + k), d);
        __builtin_prefetch(&slots_[hashes[k] & mask]);
      }
      for (std::size_t k = 0; k < n; ++k) {
        long e = locate(pairs.english(first + k), pairs.german(first + k), d, hashes[k]);
        if (e >= 0) {
          out[first + k] = &entry(static_cast<uint32_t>(e)).state;
        }
      }
    }
  });
  return out;
}

// The state before the day is not kept in memory but read from the record when needed. The table
// must have the present form.
DayBefore MemoryStates::dayBeforeOf(uint32_t recno) const {
  const Fields f(table_->structure());
  const store::RecordView rec = store::recordOf(*table_, recno);
  DayBefore b;
  b.memory.stability = f.beforeStability.number(rec);
  b.memory.difficulty = f.beforeDifficulty.number(rec);
  b.last.day = f.beforeDate.day(rec);
  b.last.second = secondOfText(f.beforeTime.text(rec));
  return b;
}

store::Status MemoryStates::writeRecord(uint32_t recno, const Answered& a) {
  // The fields after the texts and the direction, in the order rowOf() gives them.
  static const char* const kStateFields[] = {"STABIL",    "SCHWIER",    "DATUM",    "ZEIT",
                                             "FAELLIG",   "WIEDERH",    "FEHLER",   "TAGNOTE",
                                             "VORSTABIL", "VORSCHWIER", "VORDATUM", "VORZEIT"};
  store::Table& t = *table_;
  t.goTo(recno);
  const std::vector<Value> row = rowOf("", "", 0, a.state, a.before);
  // row[0] to row[2] are the texts and the direction, fillers here that are not written, so STABIL
  // at i = 0 takes row[3].
  for (std::size_t i = 0; i < std::size(kStateFields); ++i) {
    if (store::Status st = t.put(kStateFields[i], row[i + 3]); !st) {
      return st;
    }
  }
  return store::Status::ok();
}

// Writes the table first and changes memory after the flush, so memory does not run ahead of the
// last commit. `firstOfDay` may be null; it is set before the writing and so also when that fails.
store::Status MemoryStates::record(std::string_view english, std::string_view german, Direction d,
                                   fsrs::Grade g, const Moment& now, bool* firstOfDay) {
  // States of other directions were not read, so an existing pair would look new and get a second
  // record.
  if (only_ && d != *only_) {
    return store::Status::error(store::Code::kIoError,
                                "Der Lernstand ist für eine andere Richtung geöffnet."_cp);
  }
  english = keyText(english).substr(0, kTextWidth);
  german = keyText(german).substr(0, kTextWidth);
  const uint64_t hash = hashOf(english, german, d);
  const long i = locate(english, german, d, hash);
  const WordState* before = i < 0 ? nullptr : &entry(static_cast<uint32_t>(i)).state;
  const uint32_t known = i < 0 ? 0 : entry(static_cast<uint32_t>(i)).recno;
  const DayBefore dayBefore =
      before != nullptr && before->last.day == now.day ? dayBeforeOf(known) : DayBefore{};
  const Answered a = answer(before, dayBefore, g, now, model_);
  if (firstOfDay != nullptr) {
    *firstOfDay = a.firstOfDay;
  }
  if (before != nullptr && a.state == *before) {
    return store::Status::ok();  // a repetition that changes nothing
  }
  store::Table& t = *table_;
  uint32_t recno = known;
  auto failed = [this](store::Status st) {
    (void)load({});  // the table is back at its last commit; so is memory
    return st;
  };
  if (recno == 0) {
    if (!free_.empty()) {
      // The record stays on the list until the commit has worked.
      recno = free_.back();
      t.goTo(recno);
      if (store::Status st = t.setDeleted(false); !st) {
        return failed(st);
      }
    } else {
      if (store::Status st = t.appendBlank(); !st) {
        return failed(st);
      }
      recno = t.recno();
    }
    for (auto [name, value] : {std::pair<const char*, Value>{"VOKTARIS", Value(english)},
                               {"DEUTSCH", Value(german)},
                               {"RICHTUNG", Value(static_cast<int>(d))}}) {
      if (store::Status st = t.put(name, value); !st) {
        return failed(st);
      }
    }
  }
  if (store::Status st = writeRecord(recno, a); !st) {
    return failed(st);
  }
  if (store::Status st = t.flush(); !st) {
    return failed(st);
  }
  if (i >= 0) {
    entry(static_cast<uint32_t>(i)).state = a.state;
    return store::Status::ok();
  }
  // If a record was appended the list was empty, so this is true just for a reused one.
  if (!free_.empty() && free_.back() == recno) {
    free_.pop_back();
  }
  const uint32_t id = addEntry(recno, english, german, d, a.state);
  ++live_;
  // The new entry is counted and in the segments already, so grow() indexes it along with the
  // others; only the path without growth calls index() itself. A full region forces twice the
  // slots even when less than half are taken.
  if (2 * (entries_ + 1) > slots_.size()) {
    grow();
  } else if (!index(id, hash)) {
    grow(2 * slots_.size());
  }
  return store::Status::ok();
}

// Removes the pairs in whichever directions were loaded. The list is sorted for the binary search
// made for the entries.
store::Status MemoryStates::drop(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::pair<std::string_view, std::string_view>> wanted;
  wanted.reserve(pairs.size());
  for (const auto& [english, german] : pairs) {
    wanted.emplace_back(keyText(english).substr(0, kTextWidth),
                        keyText(german).substr(0, kTextWidth));
  }
  std::sort(wanted.begin(), wanted.end());
  std::vector<uint32_t> recnos;
  forEachEntry([&](uint32_t id, const Entry& e) {
    // Shadowed entries are taken too: were an older record of the pair left, the reload would
    // bring it back.
    if (e.recno != 0 &&
        std::binary_search(wanted.begin(), wanted.end(), std::pair(englishOf(id), germanOf(id)))) {
      recnos.push_back(e.recno);
    }
  });
  bool any = false;
  for (uint32_t recno : recnos) {
    table_->goTo(recno);
    if (!table_->deleted()) {
      if (store::Status st = table_->setDeleted(true); !st) {
        (void)load({});
        return st;
      }
    }
    any = true;
  }
  if (!any) {
    return store::Status::ok();
  }
  // Loaded anew whether the flush worked or not, so that entries, slots and free list follow the
  // table.
  store::Status st = table_->flush();
  (void)load({});
  return st;
}

// A second call does nothing. The entries stay readable afterwards, but record() and drop() need
// the table.
store::Status MemoryStates::close() {
  if (!table_) {
    return store::Status::ok();
  }
  store::Status st = table_->close();
  table_.reset();
  return st;
}

std::vector<MemoryStates::Stored> MemoryStates::all() const {
  std::vector<Stored> out;
  out.reserve(entries_);
  forEachEntry([&](uint32_t id, const Entry& e) {
    if (e.shadowed || e.recno == 0) {
      return;
    }
    Stored s;
    s.english = std::string(englishOf(id));
    s.german = std::string(germanOf(id));
    s.direction = e.direction;
    s.state = e.state;
    if (table_ && e.state.last.day != 0 && table_->structure().find("VORSTABIL") > 0) {
      s.before = dayBeforeOf(e.recno);
    }
    out.push_back(std::move(s));
  });
  return out;
}

store::Status dropMemoryStatesOf(Files& files, const store::TableOptions& options,
                                 const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::string& dir) {
  // Checked first because open() would create the missing table.
  if (!files.exists(resolveName(files, learningPath(dir, kMemoryTable)))) {
    return store::Status::ok();
  }
  auto states = MemoryStates::open(files, options, dir);
  if (!states) {
    return states.status();
  }
  store::Status st = states->drop(pairs);
  store::Status closed = states->close();
  return st ? closed : st;
}

store::Status recordAnswer(MemoryStates& states, ReviewLog& log, ReviewRecord review) {
  const auto d = static_cast<Direction>(review.direction);
  if (const WordState* before = states.find(review.english, review.german, d)) {
    // The elapsed time is cut off at 0 in case the clock was set back; -1 below marks a pair
    // without a state.
    review.elapsedDays = std::max(0.0, daysBetween(before->last, review.when));
    review.firstOfDay = before->last.day != review.when.day;
  } else {
    review.elapsedDays = -1;
    review.firstOfDay = true;
  }
  // The log comes first: if it cannot be written the state stays as it was, and if the state fails
  // the answer is still in the log, from which replay() can compute it.
  if (store::Status st = log.append(review); !st) {
    return st;
  }
  return states.record(review.english, review.german, d, static_cast<fsrs::Grade>(review.grade),
                       review.when);
}

// Goes through the log in its order, which has to be the order of time, and returns the pairs in
// the order of their first answer. Since answer() is the same one as in record(), its rounding
// gives the doubles the table would hold.
std::vector<MemoryStates::Stored> replay(const std::vector<ReviewRecord>& log, const Model& model) {
  std::vector<MemoryStates::Stored> out;
  std::map<std::tuple<std::string, std::string, int>, std::size_t> at;
  for (const ReviewRecord& r : log) {
    if (r.grade < fsrs::kWrong || r.direction < 1 || r.direction > kDirections) {
      continue;
    }
    const std::string english(keyText(r.english).substr(0, kTextWidth));
    const std::string german(keyText(r.german).substr(0, kTextWidth));
    // out.size() is the index the pair will get if it is new; a known pair keeps its earlier one.
    auto [it, fresh] = at.try_emplace({english, german, r.direction}, out.size());
    if (fresh) {
      out.push_back({english, german, r.direction, {}, {}});
    }
    MemoryStates::Stored& s = out[it->second];
    // Grades above right (an imported "easy") count as right.
    const auto g = static_cast<fsrs::Grade>(std::min(r.grade, static_cast<int>(fsrs::kRight)));
    const Answered a = answer(fresh ? nullptr : &s.state, s.before, g, r.when, model);
    s.state = a.state;
    s.before = a.before;
  }
  return out;
}

}  // namespace vok::learning
