// Table: one open dBASE III table with its indexes, filter and position.
//
// What a Table promises:
// - Records are numbered from 1 in file order. Besides the records there is
//   the end-of-table position: recno() = recordCount() + 1, blank fields,
//   eof() set. Stepping back past the first visible record stays on it and
//   sets bof().
// - With indexes open, the first one controls the order of every go, skip and
//   seek; all open indexes are kept up to date on every append and field
//   change. The filter hides records from every go, skip and seek (goTo()
//   reaches any record). A filter that bounds the controlling number key's
//   leading field (UNIT >= nAnfang .AND. UNIT <= nEnde under
//   UNIT*100000+NUMMER) is answered by seeking the key range.
// - A written value is visible to the next read at once. Changes are kept
//   until flush() (or close()) commits them: a commit happens completely or
//   leaves the table and its index files byte for byte as they were (its
//   writes are journalled and undone on failure), and the Status says why.
//   A crash loses at most the changes since the last commit: the table opens
//   with every committed record, records of an unfinished append of ours
//   (marked in the header) are removed at the next open for writing, and an
//   index that was being changed is rebuilt.
// - importRecords() appends many records in one commit: records written and
//   synced, each open index built once, sorted, and replaced, then the count.
// - One writer: a table open for writing holds an exclusive lock on its
//   file, a reader a shared one; a second writer is refused (kInUse) and
//   changes nothing. A lock taken on a file that meanwhile lost its name to
//   another (moveTo()) is given up and the name opened anew.
// - Readers never write: a table opened read-only changes no file; an index
//   it cannot trust is built in memory for the time it is open.
// - An index file that is not ours, is damaged, or no longer matches its
//   table is rebuilt from the table, never trusted. Index files are replaced
//   atomically (temporary file, sync, rename, directory sync).
// - Records beyond the count that are not ours are never cut: check()
//   reports them and every change is refused until someone repairs the file.
// - TableOptions::maxRecords limits the records (the vocabulary passes
//   kMaxRecords: NUMMER holds five digits); by default only the file format
//   does.
// - The destructor writes nothing: what was not committed by flush() or
//   close() is dropped.
// Navigation never fails visibly: on a read error it lands on the end
// position and lastStatus() tells what happened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/memory_files.h"
#include "platform/value.h"
#include "store/dbf_format.h"
#include "store/expression.h"
#include "store/index.h"
#include "store/status.h"
#include "store/structure.h"

namespace vok::store {

struct TableOptions {
  bool readOnly = false;
  // Today's date for the header's date of last change; absent: 1980-01-01 on
  // new tables, the old date kept on changed ones.
  std::function<Date()> today;
  // Most records the table may hold; 0: as many as the file format allows.
  uint32_t maxRecords = 0;
  // The code page byte (dbf_format.h) of a table written new; an open
  // table's options() carry its own. Records are read and written in the
  // code page the byte names (code page 437 for 0 and unknown bytes), so
  // that the program sees code page 437 whatever the file holds.
  uint8_t language = dbf::kLanguageCp437;
};

// An index to open: its file and, when known, the key it must have. With a
// key, a missing, foreign, damaged or stale file is (re)built with that key;
// without one, only an index file of ours can be used.
struct IndexSpec {
  IndexSpec(std::string p, std::optional<std::string> k = std::nullopt)  // NOLINT: implicit
      : path(std::move(p)), key(std::move(k)) {}
  std::string path;
  std::optional<std::string> key;
};

class Journal;
struct CodePage;

class Table {
 public:
  // The vocabulary's limit (its NUMMER has five digits), for maxRecords.
  static constexpr uint32_t kMaxRecords = 99999;

  // Writes a new, empty table under a name of its own and puts it in place
  // only where no file of that name (in any case) exists: kExists when one
  // does, also one that another program made meanwhile, which stays as it
  // is. The name never shows a half-written file. Returns the table open for
  // writing, locked before it appeared under its name.
  static Result<std::unique_ptr<Table>> createNew(Files& files, const std::string& path,
                                                  const Structure& structure,
                                                  const TableOptions& options = {});
  // Writes a new, empty table file under a name of its own and renames it
  // over `path` (an existing file of that name in any case is replaced).
  static Status create(Files& files, const std::string& path, const Structure& structure,
                       const TableOptions& options = {});
  // Opens an existing table (the name is found in any case) and locks it.
  // Fails with kNotFound, kIoError, kNotATable, kForeign, kDamaged, or kInUse
  // when another open holds a conflicting lock. Only an open for writing
  // writes: it removes the records of an interrupted append of ours.
  static Result<std::unique_ptr<Table>> open(Files& files, const std::string& path,
                                             const TableOptions& options = {});
  // Renames the open table's file over `path` (replacing what is there),
  // keeping it open and locked: a table written under another name takes
  // the place of an old one whose lock its owner still holds, so that no
  // other writer gets between the two.
  Status moveTo(const std::string& path);
  // Commits what is pending (flush()) and closes the table and its indexes,
  // releasing the lock; the table is closed afterwards whatever the result,
  // and nothing but its destruction may follow.
  Status close();
  // Writes nothing: uncommitted changes are dropped (call close()).
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& path() const { return path_; }
  Files& files() const { return files_; }
  const TableOptions& options() const { return options_; }
  bool readOnly() const { return options_.readOnly; }
  const Structure& structure() const { return header_.structure; }
  // The status of the last navigation that went wrong (ok otherwise).
  const Status& lastStatus() const { return lastStatus_; }

  // Position.
  uint32_t recno() const;
  uint32_t recordCount() const { return count_; }
  bool eof() const;
  bool bof() const;
  // Whether the last seek found its key.
  bool found() const;
  void goTop();
  void goBottom();
  // Steps n visible records (back when negative); returns the steps made.
  long skip(long n = 1);
  // Any record, filter or not; out of range: the end position.
  void goTo(uint32_t recno);
  // Soft seek in the controlling index: the first visible record whose key
  // is equal to or greater than `key` (a text is cut or blank-filled to the
  // key's width and compared as key_order.h says), else the end position.
  // found() tells whether that key begins with `key` (a number: equals it).
  // Without an index, or with a key of the wrong type: the end position.
  bool seek(const Value& key);
  // The record numbers of the controlling index's entries from the current
  // record's on (file order without an index), handed to `each` until it
  // returns false: no record is read, no filter tested, and the cursor
  // stays where it is. For a caller that tests the records itself. At the
  // end position nothing is handed on. kDamaged when the index proves
  // unreadable (a walk with skip() repairs it).
  Status forEachInIndexOrder(const std::function<bool(uint32_t recno)>& each);

  // Fields by position (1-based) or name. Reads at the end position give
  // blank values; an unknown field reads as an empty Value.
  int fieldPos(std::string_view name) const { return header_.structure.find(name); }
  Value get(int pos) const;
  Value get(std::string_view name) const;
  Status put(int pos, const Value& value);
  Status put(std::string_view name, const Value& value);
  bool deleted() const;
  Status setDeleted(bool mark);
  // The bytes of any record 1..recordCount() as the file holds them (deleted
  // mark first, then the fields; structure().recordLength() bytes), with
  // the uncommitted changes; blanks for any other number.
  const char* recordBytes(uint32_t recno) const;
  // One pass over every record in file order for a caller that reads many:
  // `each` gets runs of records (the first one's number, how many, their
  // bytes as recordBytes() gives them, one after another) until it returns
  // false. What the record cache does not hold is read in large blocks
  // through a buffer that is not kept, so the pass neither fills the cache
  // nor costs a read per record. `each` may move the cursor but must not
  // change the table. kIoError when the file could not be read (the
  // records it did not give read as blanks).
  Status scanRecords(
      const std::function<bool(uint32_t first, uint32_t n, const char* bytes)>& each) const;
  // The same pass in blocks of scanBlockRecords() records, each handed on
  // whole (first record's number, how many, their bytes): while this thread
  // reads on, up to `workers` other threads run `each` on the blocks already
  // read, so `each` must touch nothing but what belongs to its block, and
  // nobody may touch the table until the pass returns. Every block is
  // handed on, whatever a read gave; kIoError as above.
  // `alongside` (if any) is work of the caller's own that runs on this
  // thread meanwhile, before it takes blocks too.
  Status scanBlocks(unsigned workers,
                    const std::function<void(uint32_t first, uint32_t n, const char* bytes)>& each,
                    const std::function<void()>& alongside = {}) const;
  uint32_t scanBlockRecords() const;
  // Reads a little more of the records into the record cache, for a caller
  // with time to spare (waiting for a key): a table of up to some 32 MB
  // comes whole into memory this way, a step at a time, so that paging
  // through it later meets its records there. True while more is left.
  bool readAhead() const;
  // Writes a complete new table file holding `count` records of these bytes
  // (an existing file of that name is replaced).
  static Status write(Files& files, const std::string& path, const Structure& structure,
                      const TableOptions& options, const std::vector<char>& records,
                      uint32_t count);
  // A blank record at the end; it becomes current.
  Status appendBlank();
  // Commits every change since the last commit, all or nothing; on failure
  // the table is back at its last committed state, in memory and on disk.
  Status flush();
  // Appends the rows (values in field order; missing or empty values are
  // blank) in one commit, after committing what was pending. The records are
  // made and written a block at a time, never all held in memory. All or
  // nothing: on failure (a value that cannot be stored, a failed write)
  // nothing was imported, count and files are byte for byte as before, and
  // the message says why.
  // The last record appended becomes current.
  //   t.importRecords({{Value("house"), Value("Haus"), Value(1), Value(1)}});
  Status importRecords(const std::vector<std::vector<Value>>& rows);
  // The same for `count` rows handed over one at a time, so that the caller
  // never holds them all: row(r) is asked for r = 0, 1, ... count - 1 in
  // turn, and what it returns need last only until the next call.
  Status importRecords(std::size_t count,
                       const std::function<const std::vector<Value>&(std::size_t)>& row);
  // Records beyond the count that another program left in the file (0: none).
  uint32_t foreignRecords() const { return foreignRecords_; }
  // Records beyond the count that an interrupted append of ours left, as a
  // reader finds them (0: none; an open for writing removes them).
  uint32_t unfinishedRecords() const { return unfinishedRecords_; }

  // Indexes.
  // Builds the index over all records (deleted ones too), replaces the file
  // and leaves it open as the only index; goes to the top. Commits pending
  // changes first. A read-only table builds it in memory only.
  Status createIndex(const std::string& path, const std::string& key);
  // Closes the open indexes and opens these, the first controlling; goes to
  // the top. Nothing is open when one of them fails.
  //   t.openIndexes({{"UNIT.NTX", "UNIT*100000+NUMMER"}, {"VOKTARIS.NTX", ...}});
  //   t.openIndexes({{"DEUTSCH.NTX"}});  // the key stored in the file
  Status openIndexes(const std::vector<IndexSpec>& specs);
  // Writes and closes all open indexes; the order becomes the file order.
  Status clearIndexes();
  int indexCount() const { return static_cast<int>(indexes_.size()); }
  // What openIndexes() would find in the file; reads only (uncommitted
  // changes make every index kStale). kNotAFile: the name leads to
  // something that is no file (a directory), which no rebuild replaces.
  enum class IndexState { kOk, kMissing, kNotAFile, kForeign, kDamaged, kOtherKey, kStale };
  IndexState inspectIndex(const IndexSpec& spec);
  // Rebuilds every open index from the table and replaces their files, all
  // or none (a read-only table rebuilds them in memory).
  Status reindex();
  // The controlling index's key text, "" without one.
  std::string keyText() const;
  // Its value for the current record; an empty Value without an index.
  Value keyValue() const;

  // Filter.
  Status setFilter(const std::string& text, const Bindings& names = {});
  void clearFilter();
  // The filter's text, "" without one.
  const std::string& filterText() const;

  // Copies and bulk operations (table_copies.h has them as free functions).
  // A new table file of the same structure holding the current record.
  Status copyRecordTo(const std::string& path);
  // Appends every record of another table (fields matched by name, missing
  // ones blank, deleted marks kept); the last one appended becomes current.
  // One commit, as importRecords() (pending changes are committed first):
  // a value that does not fit, the record limit or a failed write refuses
  // the whole append.
  Status appendFrom(const std::string& path);
  // A new table file of the same structure holding the unmarked records,
  // sorted by the fields (ascending, ties in record order).
  Status sortedCopyTo(const std::string& path, const std::vector<std::string>& fields);
  // Calls `action` on every record in file order, positioned on it; stops at
  // the first failure. Ends on the end position.
  Status forEach(const std::function<Status(Table&)>& action);

  // Checks every record's fields, records beyond the count, and every open
  // index in depth (pages, order, and that it holds exactly the keys of the
  // table); rebuilds an index that is wrong (in memory when read-only).
  // `report` receives one German line (code page 437) per problem. The
  // result is kDamaged when something was wrong. A leftover temporary index
  // file of an interrupted rebuild is no problem.
  Status check(const std::function<void(TextView)>& report);
  // The part of the check that needs the indexes: each open index verified
  // against the records and rebuilt when wrong; the number of wrong ones.
  Result<int> verifyIndexes(const std::function<void(TextView)>& report);

  // Counters for tests and benchmarks.
  struct Stats {
    uint64_t recordReads = 0;  // records looked at by navigation
    uint64_t indexBuilds = 0;  // indexes built or rebuilt
  };
  const Stats& stats() const { return stats_; }

 private:
  struct OpenIndex {
    std::unique_ptr<Index> index;
    Expression key;
    std::string path;  // the file (a reader's index may live in memory)
  };
  // A file's bytes before it is replaced, to put back on failure.
  struct SavedFile {
    std::string path;
    bool existed = false;
    std::string bytes;
  };
  class RecordCache;
  class Cursor;

  Table(Files& files, std::string path, std::unique_ptr<File> file, dbf::Header header,
        TableOptions options, uint64_t fileSize);

  // Refuses program bytes (a value, or records) that the file's code page
  // cannot hold; `what` says where they come from, for the message.
  Status fitsCodePage(const char* bytes, std::size_t n, const Text& what) const;
  // createNew(), or with `replace` create()'s step, left open.
  static Result<std::unique_ptr<Table>> make(Files& files, const std::string& path,
                                             const Structure& structure,
                                             const TableOptions& options, bool replace);

  // Records.
  const char* record(uint32_t recno) const;
  char* writableRecord(uint32_t recno);
  const char* currentBytes() const;
  uint32_t limit() const;
  Status settleTail();

  // The commit protocol (table_commit.cpp).
  Status writable() const;
  Status beginChange();
  Status commit();
  Status rollback(Status why);
  Status writeHeader();
  // Puts new records first..first+k-1 (counted from 0) into `out`, which
  // holds k blank records; a failure ends the append.
  using RecordFill = std::function<Status(std::size_t first, std::size_t k, char* out)>;
  Status appendCommitted(uint32_t n, const RecordFill& fill);
  // The table's state for an index stamp; the checksum (a pass over the
  // records) only when asked for.
  TableStamp stamp(bool withChecksum = true);
  // CRC-32C of the counted records' bytes (with the changes in progress).
  uint32_t recordsChecksum();

  // The index set (table_indexes.cpp).
  Files& indexFiles();
  OpenMode indexMode() const;
  Result<OpenIndex> attach(const IndexSpec& spec);
  IndexState stateOf(const Index& ix, const IndexSpec& spec);
  bool fits(const TableStamp& was);
  std::unique_ptr<Index> waitingIndex(const std::string& path, const IndexSpec& spec);
  Result<std::unique_ptr<Index>> takeUpWaiting(const std::string& path, const IndexSpec& spec);
  // `pending`: written under the temporary name for the state `pending`
  // describes, to be published after the table commits it.
  Result<std::unique_ptr<Index>> build(const std::string& path, const Expression& key, bool clean,
                                       const std::function<const char*(uint32_t)>& records,
                                       const std::optional<TableStamp>& pending = std::nullopt);
  Status rebuild(OpenIndex& ix);
  void entryFor(const OpenIndex& ix, const char* rec, uint32_t recno, char* out) const;
  Status repairIndexes();
  void reopenIndexes();
  Result<SavedFile> saveFile(const std::string& path);
  Status restoreFile(const SavedFile& saved);

  Files& files_;
  std::string path_;
  std::unique_ptr<File> file_;
  dbf::Header header_;     // as committed, plus the marks of a change in progress
  dbf::Header committed_;  // as on disk before the change in progress
  TableOptions options_;
  uint32_t count_ = 0;  // records, appended ones included
  uint64_t fileSize_ = 0;
  uint32_t foreignRecords_ = 0;
  uint32_t unfinishedRecords_ = 0;
  std::optional<uint32_t> checksum_;    // of the committed records, once known
  const CodePage* codePage_ = nullptr;  // nullptr: code page 437, no map
  bool changing_ = false;               // changes since the last commit
  std::unique_ptr<Journal> journal_;
  std::unique_ptr<RecordCache> cache_;
  std::unique_ptr<MemoryFiles> memory_;  // a reader's rebuilt indexes
  std::string blank_;
  mutable Status lastStatus_;

  std::vector<OpenIndex> indexes_;
  // Indexes replaced during a change: kept open until the journal that may
  // hold their files is done.
  std::vector<std::unique_ptr<Index>> retired_;
  std::unique_ptr<Cursor> cursor_;

  mutable Stats stats_;
};

}  // namespace vok::store
