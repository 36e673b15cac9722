// The commit protocol of a Table.
//
// A change session begins with the first change: the header gets the next
// generation and the append mark, every open index is marked as being
// changed, all synced. The commit writes the changed records and the end
// mark, syncs, puts the first appended record's first byte over the old end
// mark, syncs, writes the header with the new count (the commit point),
// syncs, and stamps the indexes. Every write goes through the journal: when
// any step fails, the journal puts every byte back and the table returns to
// its last committed state. A crash instead leaves the marks behind, and the
// next open for writing cleans up (table.cpp, table_indexes.cpp).
#include <algorithm>

#include "code_page.h"
#include "crc32.h"
#include "io_error.h"
#include "journal.h"
#include "platform/cp437.h"
#include "record_cache.h"
#include "store/table.h"
#include "table_cursor.h"
#include "table_private.h"

namespace vok::store {

using namespace vok::literals;
using namespace detail;

Status Table::writable() const {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (foreignRecords_ > 0) {
    return Status::error(
        Code::kDamaged,
        "Die Datenbank "_cp + Text::fromUtf8(path_) + " enthält hinter ihren "_cp +
            Text::number(header_.recordCount) + " Datensätzen "_cp + Text::number(foreignRecords_) +
            " weitere, die ein anderes Programm geschrieben hat; sie wird nicht verändert."_cp);
  }
  return Status::ok();
}

Status Table::writeHeader() {
  std::string h = dbf::encodeFixedHeader(header_);
  if (!journal_->write(*file_, 0, h.data(), h.size())) {
    return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
  }
  if (!file_->sync()) {
    return ioFailure(IoStep::kSync, path_, file_->lastErrno());
  }
  return Status::ok();
}

TableStamp Table::stamp(bool withChecksum) {
  TableStamp s;
  s.generation = header_.generation;
  s.recordCount = header_.recordCount;
  int64_t size = file_->size();
  s.fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
  s.modified = modifiedTime(files_, *file_, path_);
  if (withChecksum) {
    s.checksum = recordsChecksum();
  }
  return s;
}

uint32_t Table::recordsChecksum() {
  if (checksum_ && !changing_) {
    return *checksum_;
  }
  uint32_t crc = 0;
  (void)cache_->scan(header_.recordCount, [&](uint32_t, uint32_t k, const char* bytes) {
    crc = crc32c(bytes, static_cast<std::size_t>(k) * header_.recordLength, crc);
    return true;
  });
  // Kept only for a committed state: a change in progress alters it.
  if (!changing_) {
    checksum_ = crc;
  }
  return crc;
}

Status Table::beginChange() {
  if (Status st = writable(); !st) {
    return st;
  }
  if (changing_) {
    return Status::ok();
  }
  // The new generation reaches the disk before any change does, so an index
  // that is not open now cannot match the changed table later.
  committed_ = header_;
  checksum_.reset();
  header_.generation++;
  header_.appending = true;
  if (Status st = writeHeader(); !st) {
    return rollback(st);
  }
  for (auto& ix : indexes_) {
    if (Status st = ix.index->markChanging(*journal_); !st) {
      return rollback(st);
    }
  }
  changing_ = true;
  return Status::ok();
}

Status Table::commit() {
  const uint64_t len = header_.recordLength;
  // Appended records go behind the old end mark, which their first byte
  // replaces only just before the count (as in appendCommitted()).
  const uint32_t firstNew = count_ > header_.recordCount ? header_.recordCount + 1 : 0;
  if (!cache_->writeChanged(*journal_, count_, firstNew)) {
    return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
  }
  const uint64_t end = header_.headerLength + count_ * len;
  const char eofMark = dbf::kEndOfFile;
  if (!journal_->write(*file_, end, &eofMark, 1)) {
    return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
  }
  if (!file_->sync()) {
    return ioFailure(IoStep::kSync, path_, file_->lastErrno());
  }
  if (firstNew != 0) {
    const uint64_t at = header_.headerLength + (firstNew - 1) * len;
    if (!journal_->write(*file_, at, record(firstNew), 1)) {
      return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
    }
    if (!file_->sync()) {
      return ioFailure(IoStep::kSync, path_, file_->lastErrno());
    }
  }
  // Records first, then the count that makes them part of the table.
  header_.recordCount = count_;
  header_.appending = false;
  header_.updated = dateOr(options_, header_.updated);
  if (Status st = writeHeader(); !st) {
    return st;
  }
  fileSize_ = std::max<uint64_t>(end + 1, fileSize_);
  if (indexes_.empty()) {
    return Status::ok();  // no stamp to give: its checksum reads every record
  }
  TableStamp s = stamp();
  for (auto& ix : indexes_) {
    if (Status st = ix.index->flush(s, *journal_); !st) {
      return st;
    }
  }
  return Status::ok();
}

Status Table::flush() {
  if (!changing_) {
    return Status::ok();
  }
  if (Status st = commit(); !st) {
    return rollback(st);
  }
  journal_->forget();
  retired_.clear();
  committed_ = header_;
  cache_->committed(count_);
  changing_ = false;
  return Status::ok();
}

// Back to the last committed state: the journal restores the files, the
// records are read anew and the indexes reopened.
Status Table::rollback(Status why) {
  const bool restored = journal_->rollback();
  retired_.clear();
  checksum_.reset();
  header_ = committed_;
  count_ = header_.recordCount;
  cache_->reset(count_);
  int64_t size = file_->size();
  fileSize_ = size < 0 ? fileSize_ : static_cast<uint64_t>(size);
  changing_ = false;
  reopenIndexes();
  if (cursor_->recno_ > count_) {
    cursor_->placeAtEnd();
  }
  if (!restored) {
    return Status::error(
        why.code(), why.message() + " Der vorige Stand ließ sich nicht ganz wiederherstellen."_cp);
  }
  return why;
}

// An import in one commit: the records go behind the last one and are
// synced, every open index is built once from all records and replaced, and
// only then the header counts the new records. On failure the index files
// are put back, the journal undoes the rest.
// Records first, the count last, and every moment in between a state the
// next reader understands: the header marks the append (the old indexes
// still fit the committed records, which are untouched), the records are
// written behind the old end mark and synced, the new indexes wait under
// their temporary names stamped for the state to come, the first byte of
// the first new record replaces the end mark, the header commits count and
// generation, and only then are the indexes renamed into place. A crash before the
// commit leaves the old table (its marked records are removed by the next
// writer); a crash after it leaves the new table, whose waiting indexes are
// taken up at the next open.
// The records are made and written a block at a time and read back from
// the file for the indexes: an import never holds all of them in memory.
Status Table::appendCommitted(uint32_t n, const RecordFill& fill) {
  committed_ = header_;
  const uint32_t old = count_;
  std::vector<std::unique_ptr<Index>> pending;
  auto abort = [&](Status why) {
    for (auto& ix : pending) {
      ix->discard();
    }
    bool restored = journal_->rollback();
    header_ = committed_;
    checksum_.reset();
    count_ = old;
    cache_->reset(count_);
    int64_t size = file_->size();
    fileSize_ = size < 0 ? fileSize_ : static_cast<uint64_t>(size);
    reopenIndexes();
    if (!restored) {
      return Status::error(
          why.code(),
          why.message() + " Der vorige Stand ließ sich nicht ganz wiederherstellen."_cp);
    }
    return why;
  };
  // The records' checksum goes on over the new ones as they are made.
  uint32_t checksum = indexes_.empty() ? 0 : recordsChecksum();
  header_.appending = true;
  if (Status st = writeHeader(); !st) {
    return abort(st);
  }
  const std::size_t len = header_.recordLength;
  const uint64_t at = header_.headerLength + static_cast<uint64_t>(old) * len;
  const uint64_t newSize = at + static_cast<uint64_t>(n) * len + 1;
  const char eofMark = dbf::kEndOfFile;
  // 256 KB a block: few calls, and little memory whatever the import's size.
  const std::size_t perBlock = std::max<std::size_t>(1, (std::size_t{256} << 10) / len);
  std::vector<char> block(std::min<std::size_t>(n, perBlock) * len);
  // The old end mark stays where it is until the commit: a reader that reads
  // up to the end mark rather than the count (as several DBF readers do)
  // sees none of the new records before they count. The first byte of the
  // first new record, which takes its place then, waits here.
  char firstMark = dbf::kActive;
  for (std::size_t first = 0; first < n; first += perBlock) {
    const std::size_t k = std::min<std::size_t>(perBlock, n - first);
    const std::size_t bytes = k * len;
    std::fill_n(block.data(), bytes, ' ');
    if (Status st = fill(first, k, block.data()); !st) {
      return abort(st);
    }
    if (!indexes_.empty()) {
      checksum = crc32c(block.data(), bytes, checksum);
    }
    if (codePage_ != nullptr) {  // in the file's code page
      codePage_->write(block.data(), bytes, block.data());
    }
    const std::size_t skip = first == 0 ? 1 : 0;
    if (first == 0) {
      firstMark = block[0];
    }
    if (!journal_->write(*file_, at + first * len + skip, block.data() + skip, bytes - skip)) {
      return abort(ioFailure(IoStep::kWrite, path_, file_->lastErrno()));
    }
  }
  std::vector<char>().swap(block);
  if (!journal_->write(*file_, newSize - 1, &eofMark, 1)) {
    return abort(ioFailure(IoStep::kWrite, path_, file_->lastErrno()));
  }
  if (!file_->sync()) {
    return abort(ioFailure(IoStep::kSync, path_, file_->lastErrno()));
  }
  count_ = old + n;
  const TableStamp future{.generation = header_.generation + 1,
                          .recordCount = count_,
                          .fileSize = newSize,
                          .modified = 0,
                          .checksum = checksum};
  // The new records for the indexes, read back from the file a block at a
  // time (the index builds ask for them in order).
  std::vector<char> readBack;
  uint32_t readFirst = 0;
  uint32_t readCount = 0;
  bool readFailed = false;
  auto source = [&](uint32_t r) -> const char* {
    if (r <= old) {
      return record(r);
    }
    if (r < readFirst || r >= readFirst + readCount) {
      readFirst = r;
      readCount = static_cast<uint32_t>(std::min<std::size_t>(perBlock, count_ - r + 1));
      const std::size_t bytes = static_cast<std::size_t>(readCount) * len;
      readBack.resize(bytes);
      const uint64_t from = at + static_cast<uint64_t>(r - old - 1) * len;
      if (file_->readAt(from, readBack.data(), bytes) != static_cast<long>(bytes)) {
        readFailed = true;
        std::fill(readBack.begin(), readBack.end(), ' ');
      }
      if (r == old + 1) {
        readBack[0] = firstMark;  // on the disk, the old end mark is still there
      }
      if (codePage_ != nullptr) {
        codePage_->read(readBack.data(), bytes);
      }
    }
    return &readBack[static_cast<std::size_t>(r - readFirst) * len];
  };
  for (auto& ix : indexes_) {
    readCount = 0;  // each build reads from the first record on
    auto built = build(ix.path, ix.key, true, source, future);
    if (readFailed) {
      if (built) {
        pending.push_back(std::move(built.value()));
      }
      return abort(ioFailure(IoStep::kRead, path_, file_->lastErrno()));
    }
    if (!built) {
      return abort(built.status());
    }
    pending.push_back(std::move(built.value()));
  }
  std::vector<char>().swap(readBack);
  // The first byte of the first new record replaces the old end mark, synced
  // before the header counts the records, so that no crash leaves a counted
  // record without its deleted mark.
  if (n > 0 && !journal_->write(*file_, at, &firstMark, 1)) {
    return abort(ioFailure(IoStep::kWrite, path_, file_->lastErrno()));
  }
  if (!file_->sync()) {
    return abort(ioFailure(IoStep::kSync, path_, file_->lastErrno()));
  }
  header_.generation++;
  header_.recordCount = count_;
  header_.appending = false;
  header_.updated = dateOr(options_, header_.updated);
  if (Status st = writeHeader(); !st) {
    return abort(st);
  }
  // Committed. What follows cannot take the records back: an index that
  // cannot be put in place waits under its temporary name, or is rebuilt.
  journal_->forget();
  committed_ = header_;
  checksum_ = future.checksum;
  fileSize_ = newSize;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    // Failing, the index waits under its temporary name, where the next
    // open takes it up: the import itself is complete either way.
    (void)pending[i]->publish();
    retired_.push_back(std::move(indexes_[i].index));
    indexes_[i].index = std::move(pending[i]);
  }
  // The table's time after the commit is known now: stamped with it, the
  // indexes also notice a later change by another program within the second.
  TableStamp s = indexes_.empty() ? TableStamp{} : stamp();
  for (auto& ix : indexes_) {
    Journal once;
    (void)ix.index->flush(s, once);  // failing, the stamp without the time serves
    once.forget();
  }
  retired_.clear();
  cache_->reset(count_);
  cursor_->moveTo(count_);
  return Status::ok();
}

}  // namespace vok::store
