// MemoryStates: the memory state of every word pair, kept in the side table
// LERNSTAN.DBF beside the vocabulary (created on first use).
//
// One record per pair, keyed by its English and its German text (trailing
// blanks do not count), so that new numbers from the reorganisation and a
// change of unit keep the history while a pair whose text is edited starts
// afresh. Fields: VOKTARIS and DEUTSCH (the key), STABIL and SCHWIER
// (stability and difficulty), DATUM and ZEIT (the last review), FAELLIG
// (due date), WIEDERH (reviews) and FEHLER (lapses).
//
// open() reads the whole table once into memory; find() then answers from
// memory only, so matching a selection costs no search on disk. record()
// changes one record and commits it at once (flush: complete or not at
// all, under the table's exclusive lock). Records of removed pairs are
// marked deleted and their places reused by new pairs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "learning/moment.h"
#include "learning/scheduler.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::learning {

inline constexpr const char* kMemoryTable = "LERNSTAN.DBF";

store::Structure memoryStructure();

struct WordState {
  fsrs::MemoryState memory;
  Moment last;
  long due = 0;  // day number
  long reviews = 0;
  long lapses = 0;
};

// The text of a pair as the key compares it: trailing blanks removed.
std::string_view keyText(std::string_view field);

class MemoryStates;
store::Status dropMemoryStatesOf(Files& files, const store::TableOptions& options,
                                 const std::vector<std::pair<std::string, std::string>>& pairs);

class MemoryStates {
 public:
  // Opens LERNSTAN.DBF (creating it when missing) and reads every record.
  // The store's failures pass through (kDamaged, kNotATable, kForeign for a
  // table of another structure, kInUse, kIoError).
  static store::Result<MemoryStates> open(Files& files, const store::TableOptions& options);
  // Replaces LERNSTAN.DBF by an empty one and opens it.
  static store::Result<MemoryStates> recreate(Files& files, const store::TableOptions& options);
  MemoryStates(MemoryStates&&) noexcept;
  MemoryStates& operator=(MemoryStates&&) noexcept;
  ~MemoryStates();

  // The state of a pair, nullptr when it was never asked. Valid until the
  // next record().
  const WordState* find(std::string_view english, std::string_view german) const;
  // The key of a pair, for looking many up at once.
  struct Key {
    uint64_t hash;
  };
  static Key keyOf(std::string_view english, std::string_view german);
  // find() for many keys: the states in the keys' order (nullptr: none).
  // Reads the table's slots ahead, so that the lookups overlap.
  std::vector<const WordState*> findAll(const std::vector<Key>& keys) const;

  // Grades the pair at `now` (a first review when it has no state) and
  // commits its record.
  store::Status record(std::string_view english, std::string_view german, fsrs::Grade g,
                       const Moment& now);
  // Marks the records of these pairs deleted, in one commit.
  store::Status drop(const std::vector<std::pair<std::string, std::string>>& pairs);
  store::Status close();
  std::size_t size() const { return live_; }

  // The state after grading `g` at `now`, without storing it.
  static WordState graded(const WordState* before, fsrs::Grade g, const Moment& now);

 private:
  struct Entry {
    uint32_t recno;
    WordState state;
  };
  friend store::Status dropMemoryStatesOf(
      Files& files, const store::TableOptions& options,
      const std::vector<std::pair<std::string, std::string>>& pairs);
  explicit MemoryStates(std::unique_ptr<store::Table> table);
  void load();
  void insert(uint64_t hash, uint32_t recno, const WordState& w);
  void place(uint64_t hash, uint32_t entry, uint32_t recno);
  void grow();
  long locate(std::string_view english, std::string_view german) const;  // entry index or -1
  long locate(const Key& key) const;
  long slotOf(const Key& key) const;  // -1: none
  store::Status write(uint32_t recno, const WordState& w);

  std::unique_ptr<store::Table> table_;
  int english_ = 0;
  int german_ = 0;
  std::vector<Entry> entries_;
  // Open addressing over the entries by the pair's 64-bit hash: a lookup
  // reads slots only (two pairs of the same hash would be taken for one;
  // for 100,000 pairs the chance is below one in a billion). A power of
  // two, at most half full; entry is the entry's index + 1 (0: a free
  // slot), recno its record (0: dropped).
  struct Slot {
    uint64_t hash;
    uint32_t entry;
    uint32_t recno;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;  // deleted records to reuse
  std::size_t live_ = 0;
};

// Opens LERNSTAN.DBF in the directory of `files` and drops the records of
// these pairs: the reorganisation's hook for the pairs it removes. A
// missing side table is no failure.
store::Status dropMemoryStatesOf(Files& files, const store::TableOptions& options,
                                 const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace vok::learning
