// MemoryStates: the memory state of every word pair in each training
// direction, kept in the side table LERNSTAN.DBF beside the vocabulary (or in
// the learner's own learning directory; created on first use).
//
// One record per pair and direction, keyed by the pair's English and German
// text (trailing blanks do not count) and the direction, so that new numbers
// from the reorganisation and a change of unit keep the history while a pair
// whose text is edited starts afresh; knowing a pair one way round is not
// knowing it the other. Fields: VOKTARIS and DEUTSCH (the texts), RICHTUNG
// (the direction, see review_log.h), STABIL and SCHWIER (stability and
// difficulty), DATUM and ZEIT (the last long-term review), FAELLIG (due date),
// WIEDERH (long-term reviews) and FEHLER (lapses); for the day of the last
// review TAGNOTE (the grade it counts as) and VORSTABIL, VORSCHWIER, VORDATUM
// and VORZEIT (the state before it; no stability: the pair was new that day).
//
// One long-term review per pair, direction and day: the day's first answer
// moves the state; later answers that day leave it alone, except that a
// wrong one turns the day's review into a lapse (answer() below).
//
// A side table of the earlier form (one state per pair, no RICHTUNG) is
// taken over: each state goes to the direction every recorded run
// (ERGEBNIS.DBF) was trained in, or to both directions when the runs were
// mixed or none was recorded. An open for writing rewrites the file in the
// new form; a reader takes it over in memory only.
//
// open() reads the whole table once into memory; find() then answers from
// memory only. A hash finds a pair's slot, its texts decide. record()
// changes one record and commits it at once (flush: complete or not at all,
// under the table's exclusive lock). Records of removed pairs are marked
// deleted and their places reused by new pairs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "learning/moment.h"
#include "learning/review_log.h"
#include "learning/scheduler.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kMemoryTable = "LERNSTAN.DBF";

store::Structure memoryStructure();
// Whether a table of this structure is a side table (of this or of the
// earlier form).
bool isMemoryStructure(const store::Structure& s);

struct WordState {
  fsrs::MemoryState memory;
  Moment last;   // the last long-term review: the first answer of its day
  long due = 0;  // day number
  long reviews = 0;
  long lapses = 0;
  int dayGrade = 0;  // the grade the review of `last` counts as
  friend bool operator==(const WordState& a, const WordState& b) {
    return a.memory.stability == b.memory.stability && a.memory.difficulty == b.memory.difficulty &&
           a.last == b.last && a.due == b.due && a.reviews == b.reviews && a.lapses == b.lapses &&
           a.dayGrade == b.dayGrade;
  }
};

// The state before the review of a day (stability 0: the pair was new).
struct DayBefore {
  fsrs::MemoryState memory;
  Moment last;
  friend bool operator==(const DayBefore& a, const DayBefore& b) {
    return a.memory.stability == b.memory.stability && a.memory.difficulty == b.memory.difficulty &&
           a.last == b.last;
  }
};

// The scheduler's parameters a learner's reviews are graded with: the
// weights in use (the learner's own once fitted) and the desired retention
// (the settings' 0.70 to 0.97).
struct Model {
  fsrs::Weights weights = fsrs::kWeights;
  double retention = fsrs::kDesiredRetention;
};

// What an answer makes of a pair's state in one direction.
struct Answered {
  WordState state;
  DayBefore before;  // the state before the day's review
  bool firstOfDay = true;
};

// The pure rule: the day's first answer (or the first answer ever) is a
// long-term review over the whole days since the last one; a later answer
// the same day changes nothing but, when wrong, makes the day's review a
// lapse (recomputed from `before`). Stability and difficulty are kept to the
// ten decimals the table holds, so that memory, file and a replay of the
// log agree to the digit.
Answered answer(const WordState* state, const DayBefore& before, fsrs::Grade g, const Moment& now,
                const Model& model = {});

// The text of a pair as the key compares it: trailing blanks removed.
std::string_view keyText(std::string_view field);

// The texts of many pairs, for looking them up at once (a selection, the
// progress screen): kept in one block, trailing blanks removed.
class PairTexts {
 public:
  void reserve(std::size_t pairs);
  void add(std::string_view english, std::string_view german);
  std::size_t size() const { return spans_.size(); }
  std::string_view english(std::size_t i) const;
  std::string_view german(std::size_t i) const;

 private:
  struct Span {
    uint32_t at;
    uint8_t english;
    uint8_t german;
  };
  std::string bytes_;
  std::vector<Span> spans_;
};

class MemoryStates {
 public:
  // Opens LERNSTAN.DBF in `dir` ("": the current directory), creating it
  // when missing, and reads every record (with `only`, just those of one
  // direction: a training run needs no other). The store's failures pass
  // through (kDamaged, kNotATable, kForeign for a table of another
  // structure, kInUse, kIoError). `alongside` (if any) is work of the
  // caller's own, done once on this thread while the records are decoded
  // on the others (or before open() returns when it comes to no reading);
  // it must not use the side table.
  static store::Result<MemoryStates> open(Files& files, const store::TableOptions& options,
                                          const std::string& dir = "",
                                          std::optional<Direction> only = std::nullopt,
                                          const std::function<void()>& alongside = {});
  // Writes a new LERNSTAN.DBF in `dir` holding these states (an existing
  // file is replaced): the rebuild from a replay of the log or from what a
  // damaged file still held.
  struct Stored {
    std::string english;
    std::string german;
    int direction = kToEnglish;
    WordState state;
    DayBefore before;
  };
  static store::Status write(Files& files, const store::TableOptions& options,
                             const std::string& dir, const std::vector<Stored>& states);
  MemoryStates(MemoryStates&&) noexcept;
  MemoryStates& operator=(MemoryStates&&) noexcept;
  ~MemoryStates();

  // The state of a pair in a direction, nullptr when it was never asked
  // that way. Valid until the next record().
  const WordState* find(std::string_view english, std::string_view german, Direction d) const;
  // find() for many pairs: the states in the pairs' order (nullptr: none).
  // find() and findAll() may run on several threads at once.
  std::vector<const WordState*> findAll(const PairTexts& pairs, Direction d) const;

  // The parameters record() grades with (by default the published ones).
  void setModel(const Model& model) { model_ = model; }
  const Model& model() const { return model_; }

  // Grades the pair's answer at `now` by answer() and commits its record.
  // `firstOfDay` (when given) tells whether it was the day's review.
  store::Status record(std::string_view english, std::string_view german, Direction d,
                       fsrs::Grade g, const Moment& now, bool* firstOfDay = nullptr);
  // Marks the records of these pairs deleted (every direction), in one commit.
  store::Status drop(const std::vector<std::pair<std::string, std::string>>& pairs);
  store::Status close();
  // The states held (of the direction asked for at open()).
  std::size_t size() const { return live_; }
  // Whether any state of this direction is held: a lookup of many pairs in
  // a direction never trained can be left out.
  bool holds(Direction d) const {
    return d >= 0 && d <= kDirections && held_[static_cast<std::size_t>(d)];
  }
  // Every state held, in record order.
  std::vector<Stored> all() const;

 private:
  struct Entry {
    uint32_t recno;
    uint32_t text;  // where its texts lie in its segment's texts
    uint8_t english;
    uint8_t german;
    uint8_t direction;
    bool shadowed;  // an earlier record of a pair stored twice
    WordState state;
  };
  // The entries lie in segments, each with its entries' texts: one for
  // every block of the table's read (decoded on several threads at once,
  // each into its own), then the ones added since. An entry's id is its
  // segment's number shifted by kPlaceBits, plus its place there.
  struct Segment {
    std::vector<Entry> entries;
    std::string texts;
  };
  static constexpr unsigned kPlaceBits = 20;
  static constexpr uint32_t kPlaceMask = (uint32_t{1} << kPlaceBits) - 1;
  static constexpr std::size_t kMostSegments = 4095;  // the ids stay below 2^32 - 1
  struct Slot {
    // Made uncleared: a large table's slots are cleared region by region
    // by the threads that fill them, which then also take the fresh pages.
    Slot() {}  // NOLINT(cppcoreguidelines-pro-type-member-init,modernize-use-equals-default)
    Slot(uint32_t h, uint32_t e) : hash(h), entry(e) {}
    uint32_t hash;
    uint32_t entry;  // the entry's id + 1; 0: free
  };
  struct Pool;
  static Pool& pool();
  void giveBack();
  explicit MemoryStates(std::unique_ptr<store::Table> table, std::optional<Direction> only);
  store::Status load(const std::vector<int>& legacyDirections,
                     const std::function<void()>& alongside = {});
  Entry& entry(uint32_t id) { return segments_[id >> kPlaceBits].entries[id & kPlaceMask]; }
  const Entry& entry(uint32_t id) const {
    return segments_[id >> kPlaceBits].entries[id & kPlaceMask];
  }
  std::string_view englishOf(uint32_t id) const;
  std::string_view germanOf(uint32_t id) const;
  // Every entry in the order of the table's records, then those added.
  template <typename Each>
  void forEachEntry(Each each) const {
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      const std::vector<Entry>& entries = segments_[s].entries;
      for (std::size_t k = 0; k < entries.size(); ++k) {
        each(static_cast<uint32_t>(s << kPlaceBits | k), entries[k]);
      }
    }
  }
  long locate(std::string_view english, std::string_view german, int direction,
              uint64_t hash) const;
  // The slots fall into regions (kRegions of them in a large table), and a
  // pair's probes stay in the region its hash starts in, so that the
  // regions can be filled on several threads at once.
  static constexpr std::size_t kRegions = 8;
  static constexpr std::size_t kLeastRegion = 1024;  // slots
  // `size` slots, not yet cleared.
  void sizeSlots(std::size_t size);
  void clearRegions(std::size_t from, std::size_t to);
  std::size_t slotAfter(std::size_t slot) const;
  // false: the region of the hash is full.
  bool index(uint32_t id, uint64_t hash);
  // Slots for the entries at half load, at least `least` of them.
  void grow(std::size_t least = 0);
  uint32_t addEntry(uint32_t recno, std::string_view english, std::string_view german,
                    int direction, const WordState& w);
  DayBefore dayBeforeOf(uint32_t recno) const;
  store::Status writeRecord(uint32_t recno, const Answered& a);

  std::unique_ptr<store::Table> table_;
  std::optional<Direction> only_;
  Model model_;
  std::vector<Segment> segments_;
  std::size_t entries_ = 0;  // in all segments
  // Open addressing over the entries, a power of two, at most half full.
  std::vector<Slot> slots_;
  std::size_t regionMask_ = 0;  // the slots of a region, less one
  std::vector<uint32_t> free_;  // deleted records to reuse, the lowest last
  std::size_t live_ = 0;
  std::array<bool, kDirections + 1> held_{};
};

// Opens LERNSTAN.DBF in `dir` and drops the records of these pairs: the
// reorganisation's hook for the pairs it removes. A missing side table is
// no failure.
store::Status dropMemoryStatesOf(Files& files, const store::TableOptions& options,
                                 const std::vector<std::pair<std::string, std::string>>& pairs,
                                 const std::string& dir = "");

// One answer of a training run: logged first (the log is what the states
// can be rebuilt from), then the state recorded. `review` holds the pair's
// texts, its direction, the moment, the grade and the answer time; the
// elapsed days and the first-of-day mark are filled in here.
store::Status recordAnswer(MemoryStates& states, ReviewLog& log, ReviewRecord review);

// The states a log leads to: every review replayed by answer() in file
// order, one result per pair and direction in the order they first appear.
std::vector<MemoryStates::Stored> replay(const std::vector<ReviewRecord>& log,
                                         const Model& model = {});

}  // namespace vok::learning
