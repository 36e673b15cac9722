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
// - A written value is visible to the next read at once; flush() puts every
//   change on the disk (fsync). A crash loses at most the changes since the
//   last flush: the table always opens with every flushed record, and an
//   index that was being changed is rebuilt when next opened.
// - An index file that is not ours, is damaged, or no longer matches its
//   table is rebuilt from the table, never trusted.
// - At most kMaxRecords records: NUMMER holds five digits.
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

class Table {
 public:
  static constexpr uint32_t kMaxRecords = 99999;

  // Writes a new, empty table file (an existing file of that name in any
  // case is replaced).
  static Status create(Files& files, const std::string& path, const Structure& structure,
                       const TableOptions& options = {});
  // Opens an existing table (the name is found in any case). Fails with
  // kNotFound, kIoError, kNotATable, kForeign or kDamaged; nothing is written.
  static Result<std::unique_ptr<Table>> open(Files& files, const std::string& path,
                                             const TableOptions& options = {});
  ~Table();  // flushes
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& path() const { return path_; }
  bool readOnly() const { return options_.readOnly; }
  const Structure& structure() const { return header_.structure; }
  // The status of the last navigation that went wrong (ok otherwise).
  const Status& lastStatus() const { return lastStatus_; }

  // Position.
  uint32_t recno() const { return recno_; }
  uint32_t recordCount() const { return count_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  // Whether the last seek found its key.
  bool found() const { return found_; }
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

  // Fields by position (1-based) or name. Reads at the end position give
  // blank values; an unknown field reads as an empty Value.
  int fieldPos(std::string_view name) const { return header_.structure.find(name); }
  Value get(int pos) const;
  Value get(std::string_view name) const;
  Status put(int pos, const Value& value);
  Status put(std::string_view name, const Value& value);
  bool deleted() const;
  Status setDeleted(bool mark);
  // A blank record at the end; it becomes current.
  Status appendBlank();
  Status flush();

  // Indexes.
  // Builds the index over all records (deleted ones too), replaces the file
  // and leaves it open as the only index; goes to the top.
  Status createIndex(const std::string& path, const std::string& key);
  // Closes the open indexes and opens these, the first controlling; goes to
  // the top. Nothing is open when one of them fails.
  //   t.openIndexes({{"UNIT.NTX", "UNIT*100000+NUMMER"}, {"VOKTARIS.NTX", ...}});
  //   t.openIndexes({{"DEUTSCH.NTX"}});  // the key stored in the file
  Status openIndexes(const std::vector<IndexSpec>& specs);
  // Writes and closes all open indexes; the order becomes the file order.
  Status clearIndexes();
  int indexCount() const { return static_cast<int>(indexes_.size()); }
  // What openIndexes() would find in the file, without changing anything.
  enum class IndexState { kOk, kMissing, kForeign, kDamaged, kOtherKey, kStale };
  IndexState inspectIndex(const IndexSpec& spec);
  // Rebuilds every open index from the table.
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

  // Copies and bulk operations.
  // A new table file of the same structure holding the current record.
  Status copyRecordTo(const std::string& path);
  // Appends every record of another table (fields matched by name, missing
  // ones blank, deleted marks kept); the last one appended becomes current.
  // All or nothing: a value that does not fit or the record limit refuses the
  // whole append.
  Status appendFrom(const std::string& path);
  // A new table file of the same structure holding the unmarked records,
  // sorted by the fields (ascending, ties in record order).
  Status sortedCopyTo(const std::string& path, const std::vector<std::string>& fields);
  // Calls `action` on every record in file order, positioned on it; stops at
  // the first failure. Ends on the end position.
  Status forEach(const std::function<Status(Table&)>& action);

  // Checks every record's fields and every open index in depth (pages, order,
  // and that it holds exactly the keys of the table); rebuilds an index that
  // is wrong. `report` receives one German line (code page 437) per problem.
  // The result is kDamaged when something was wrong.
  Status check(const std::function<void(TextView)>& report);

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
  };
  struct Chunk;

  Table(Files& files, std::string path, std::unique_ptr<File> file, dbf::Header header,
        TableOptions options, uint64_t fileSize);

  const char* record(uint32_t recno) const;
  char* writableRecord(uint32_t recno);
  const char* currentBytes() const;
  bool visible(uint32_t recno) const;
  Status beginChange();
  Status writeOut();
  TableStamp stamp();
  Result<OpenIndex> attach(const IndexSpec& spec);
  Result<OpenIndex> build(const std::string& path, const Expression& key);
  void entryFor(const OpenIndex& ix, const char* rec, uint32_t recno, char* out) const;
  Status repairIndexes();
  void placeAtEnd();
  void computeBounds();

  // Order walking (controlling index or file order), ignoring the filter.
  uint32_t firstCandidate();
  uint32_t lastCandidate();
  uint32_t nextCandidate();
  uint32_t prevCandidate();
  bool locate();  // puts the index cursor on the current record
  uint32_t firstVisible();
  uint32_t lastVisible();
  template <typename Op>
  void navigate(Op op);

  Files& files_;
  std::string path_;
  std::unique_ptr<File> file_;
  dbf::Header header_;
  TableOptions options_;
  uint32_t count_ = 0;         // records, appended ones included
  uint32_t writtenCount_ = 0;  // records whose bytes the file holds
  uint64_t fileSize_ = 0;
  bool changing_ = false;  // changes since the last flush
  mutable std::vector<std::unique_ptr<Chunk>> chunks_;
  uint32_t perChunk_ = 1;
  std::string blank_;
  mutable Status lastStatus_;

  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;

  std::vector<OpenIndex> indexes_;
  Index::Cursor cursor_;
  uint64_t cursorVersion_ = 0;
  uint32_t cursorRecno_ = 0;

  std::optional<Expression> filter_;
  std::string noText_;
  Bounds recnoBounds_;
  std::vector<char> keyLow_, keyHigh_;  // sort key bounds from the filter

  mutable Stats stats_;
};

}  // namespace vok::store
