// The index set of a Table: attaching index files, the one place that turns a
// record into an index entry, the one path that builds an index from the
// records, and replacing index files all or none.
#include <algorithm>
#include <cstring>

#include "io_error.h"
#include "journal.h"
#include "platform/cp437.h"
#include "record_cache.h"
#include "store/key_order.h"
#include "store/table.h"
#include "table_cursor.h"
#include "table_private.h"

namespace vok::store {

using namespace vok::literals;
using namespace detail;

namespace {

// The one place that turns a record into an entry: the key's sort key, then
// the record number.
void makeEntry(const Index::Layout& l, const Expression& key, const char* rec, uint32_t recno,
               char* out) {
  RecordRef r{rec, recno};
  if (l.type == Index::KeyType::kText) {
    textSortKey(key.string(r), static_cast<std::size_t>(l.width), out);
  } else {
    numberSortKey(key.number(r), out);
  }
  putRecno(out + l.keyBytes, recno);
}

}  // namespace

Files& Table::indexFiles() {
  // A reader, and a table that refuses changes, keep rebuilt indexes in memory.
  if (options_.readOnly || foreignRecords_ > 0) {
    if (!memory_) {
      memory_ = std::make_unique<MemoryFiles>();
    }
    return *memory_;
  }
  return files_;
}

OpenMode Table::indexMode() const {
  return options_.readOnly ? OpenMode::kRead : OpenMode::kReadWrite;
}

void Table::entryFor(const OpenIndex& ix, const char* rec, uint32_t recno, char* out) const {
  makeEntry(ix.index->layout(), ix.key, rec, recno, out);
}

Result<std::unique_ptr<Index>> Table::build(const std::string& path, const Expression& key,
                                            bool clean,
                                            const std::function<const char*(uint32_t)>& records,
                                            const std::optional<TableStamp>& pending) {
  if (key.type() == Expression::Type::kLogical || key.usesDeleted()) {
    return Status::error(
        Code::kBadExpression,
        "Der Schlüssel \""_cp + TextView::ofBytes(key.text()) + "\" ist kein Indexschlüssel."_cp);
  }
  Index::Layout layout = Index::layoutFor(
      key.type() == Expression::Type::kText ? Index::KeyType::kText : Index::KeyType::kNumber,
      key.width());
  const std::size_t e = layout.entrySize();
  std::vector<char> entries(static_cast<std::size_t>(count_) * e);
  for (uint32_t r = 1; r <= count_; ++r) {
    makeEntry(layout, key, records(r), r, &entries[(r - 1) * e]);
  }
  auto ix = Index::create(indexFiles(), path, key.text(), layout, entries,
                          pending.value_or(stamp()), clean, !pending.has_value());
  if (!ix) {
    return ix.status();
  }
  ++stats_.indexBuilds;
  return std::move(ix.value());
}

// The one rebuild path for an open index, whatever made it necessary.
Status Table::rebuild(OpenIndex& ix) {
  if (ix.index) {
    retired_.push_back(std::move(ix.index));
  }
  // During a change the new file counts as being changed until the commit.
  auto built = build(ix.path, ix.key, !changing_, [this](uint32_t r) { return record(r); });
  if (!built) {
    return built.status();
  }
  ix.index = std::move(built.value());
  if (!changing_) {
    retired_.clear();
  }
  return Status::ok();
}

Status Table::repairIndexes() {
  Status result;
  for (auto& ix : indexes_) {
    if (ix.index->damaged()) {
      if (Status st = rebuild(ix); !st) {
        result = st;  // dropped below rather than kept half usable
      }
    }
  }
  indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                [](const OpenIndex& ix) { return !ix.index; }),
                 indexes_.end());
  cursor_->forget();
  return result;
}

// After a rollback the files are as before: the indexes are read anew, and
// one that is not clean is rebuilt (or dropped when even that fails). Putting
// the old bytes back gave the table file a new time, so an index that
// matched the table before is stamped with it: the bytes it was written for
// are the same, and the next session need not rebuild it.
void Table::reopenIndexes() {
  const TableStamp now = stamp();
  for (auto& ix : indexes_) {
    ix.index.reset();
    auto opened = Index::open(indexFiles(), ix.path, indexMode());
    if (opened && opened.value()->clean()) {
      ix.index = std::move(opened.value());
      TableStamp was = ix.index->stamp();
      was.modified = now.modified;
      if (was == now && !(ix.index->stamp() == now)) {
        Journal once;
        (void)ix.index->flush(now, once);  // failing, it is rebuilt next time
        once.forget();
      }
    } else {
      (void)rebuild(ix);
    }
  }
  indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                [](const OpenIndex& ix) { return !ix.index; }),
                 indexes_.end());
  cursor_->forget();
  cursor_->computeBounds();
}

// Whether an index stamped `was` was made for the table as it is. Our own
// unfinished append changed neither the records below the count nor the
// generation, only the file's size and time; an index written for a commit
// before it happened could not know the table's time after it. The time
// only spares reading the records: when it alone differs (the file was
// touched, copied, restored), the checksum of the records decides.
bool Table::fits(const TableStamp& was) {
  TableStamp now = stamp(false);
  if (header_.appending) {
    now.fileSize = was.fileSize;
    now.modified = was.modified;
  } else if (was.modified == 0) {
    now.modified = 0;
  }
  now.checksum = was.checksum;
  if (was == now) {
    return true;
  }
  now.modified = was.modified;
  return was == now && was.checksum && *was.checksum == recordsChecksum();
}

Table::IndexState Table::stateOf(const Index& ix, const IndexSpec& spec) {
  std::string keyText = spec.key.value_or(ix.keyText());
  auto key = Expression::compile(keyText, header_.structure);
  if (!key || ix.keyText() != keyText || key->type() == Expression::Type::kLogical) {
    return IndexState::kOtherKey;
  }
  Index::Layout want = Index::layoutFor(
      key->type() == Expression::Type::kText ? Index::KeyType::kText : Index::KeyType::kNumber,
      key->width());
  if (ix.layout().type != want.type || ix.layout().width != want.width) {
    return IndexState::kOtherKey;
  }
  if (changing_ || !ix.clean() || ix.entryCount() != header_.recordCount || !fits(ix.stamp())) {
    return IndexState::kStale;
  }
  return IndexState::kOk;
}

Table::IndexState Table::inspectIndex(const IndexSpec& spec) {
  std::string path = resolveName(files_, spec.path);
  if (waitingIndex(path, spec)) {
    return IndexState::kOk;
  }
  if (!files_.exists(path)) {
    return files_.idOf(path) ? IndexState::kNotAFile : IndexState::kMissing;
  }
  auto opened = Index::open(files_, path, OpenMode::kRead);
  if (!opened) {
    return opened.status().code() == Code::kForeign ? IndexState::kForeign : IndexState::kDamaged;
  }
  return stateOf(*opened.value(), spec);
}

// An index left under its temporary name that was written for a commit
// which then happened (an import cut off before the rename): the index of
// the table as it is. nullptr when there is none, or what is there is from
// a rebuild that never finished.
std::unique_ptr<Index> Table::waitingIndex(const std::string& path, const IndexSpec& spec) {
  const std::string tmp = Index::temporaryPath(path);
  if (!files_.exists(tmp)) {
    return nullptr;
  }
  auto waiting = Index::open(files_, tmp, indexMode());
  if (!waiting || waiting.value()->stamp().modified != 0 ||
      stateOf(*waiting.value(), spec) != IndexState::kOk) {
    return nullptr;
  }
  return std::move(waiting.value());
}

// A waiting index is put in place by a writer and read where it is by a
// reader; anything else under the temporary name is removed by a writer.
Result<std::unique_ptr<Index>> Table::takeUpWaiting(const std::string& path,
                                                    const IndexSpec& spec) {
  const std::string tmp = Index::temporaryPath(path);
  std::unique_ptr<Index> waiting = waitingIndex(path, spec);
  if (options_.readOnly) {
    if (waiting) {
      return waiting;
    }
    return Status::error(Code::kNotFound, Text());
  }
  if (!waiting) {
    if (files_.exists(tmp)) {
      (void)files_.remove(tmp);
    }
    return Status::error(Code::kNotFound, Text());
  }
  waiting.reset();
  if (!files_.rename(tmp, path)) {
    return ioFailure(IoStep::kRename, path, files_.lastErrno());
  }
  (void)files_.syncDirectory(detail::directoryOf(path));
  return Index::open(files_, path, indexMode());
}

Result<Table::OpenIndex> Table::attach(const IndexSpec& spec) {
  std::string path = resolveName(files_, spec.path);
  auto opened = takeUpWaiting(path, spec);
  if (!opened) {
    opened = Index::open(files_, path, indexMode());
  }
  if (opened && stateOf(*opened.value(), spec) == IndexState::kOk) {
    auto key = Expression::compile(opened.value()->keyText(), header_.structure);
    if (key) {
      Index& ix = *opened.value();
      if (!options_.readOnly && foreignRecords_ == 0 && !header_.appending &&
          ix.stamp().modified != 0 && ix.stamp().modified != stamp(false).modified) {
        // It fitted by its checksum: stamped with the table's time, the
        // next open need not read the records again.
        Journal once;
        (void)ix.flush(stamp(), once);  // failing, the checksum serves again
        once.forget();
      }
      return OpenIndex{std::move(opened.value()), std::move(key.value()), path};
    }
  }
  // Not to be trusted: rebuilt with the key the caller knows, else with the
  // key text stored in a header of ours.
  std::string keyText;
  if (spec.key) {
    keyText = *spec.key;
  } else if (!opened) {
    return opened.status();
  } else {
    keyText = opened.value()->keyText();
  }
  auto key = Expression::compile(keyText, header_.structure);
  if (!key) {
    return key.status();
  }
  if (opened) {
    retired_.push_back(std::move(opened.value()));
  }
  OpenIndex ix{nullptr, std::move(key.value()), path};
  if (Status st = rebuild(ix); !st) {
    return st;
  }
  return ix;
}

Status Table::createIndex(const std::string& path, const std::string& keyText) {
  auto key = Expression::compile(keyText, header_.structure);
  if (!key) {
    return key.status();
  }
  if (Status st = clearIndexes(); !st) {
    return st;
  }
  OpenIndex ix{nullptr, std::move(key.value()), resolveName(files_, path)};
  if (Status st = rebuild(ix); !st) {
    return st;
  }
  indexes_.push_back(std::move(ix));
  cursor_->computeBounds();
  goTop();
  return Status::ok();
}

Status Table::openIndexes(const std::vector<IndexSpec>& specs) {
  if (Status st = clearIndexes(); !st) {
    return st;
  }
  std::vector<std::string> seen;
  for (const IndexSpec& spec : specs) {
    std::string path = resolveName(files_, spec.path);
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
      indexes_.clear();
      cursor_->computeBounds();
      return Status::error(Code::kInUse,
                           "Die Indexdatei "_cp + Text::fromUtf8(path) + " ist schon offen."_cp);
    }
    seen.push_back(path);
    auto ix = attach(spec);
    if (!ix) {
      indexes_.clear();
      cursor_->computeBounds();
      return ix.status();
    }
    indexes_.push_back(std::move(ix.value()));
  }
  cursor_->computeBounds();
  goTop();
  return Status::ok();
}

Status Table::clearIndexes() {
  Status st = flush();
  indexes_.clear();
  cursor_->forget();
  cursor_->computeBounds();
  return st;
}

Result<Table::SavedFile> Table::saveFile(const std::string& path) {
  SavedFile s;
  s.path = path;
  if (!files_.exists(path)) {
    return s;
  }
  s.existed = true;
  auto f = files_.open(path, OpenMode::kRead);
  if (!f) {
    return ioFailure(IoStep::kOpen, path, files_.lastErrno());
  }
  int64_t size = f->size();
  if (size < 0) {
    return ioFailure(IoStep::kRead, path, f->lastErrno());
  }
  s.bytes.resize(static_cast<std::size_t>(size));
  if (f->readAt(0, s.bytes.data(), s.bytes.size()) != size) {
    return ioFailure(IoStep::kRead, path, f->lastErrno());
  }
  return s;
}

Status Table::restoreFile(const SavedFile& saved) {
  if (!saved.existed) {
    if (files_.exists(saved.path) && !files_.remove(saved.path)) {
      return ioFailure(IoStep::kRemove, saved.path, files_.lastErrno());
    }
    return Status::ok();
  }
  const std::string tmp = Index::temporaryPath(saved.path);
  auto f = files_.create(tmp);
  if (!f) {
    return ioFailure(IoStep::kCreate, tmp, files_.lastErrno());
  }
  if (f->writeAt(0, saved.bytes.data(), saved.bytes.size()) !=
      static_cast<long>(saved.bytes.size())) {
    return ioFailure(IoStep::kWrite, tmp, f->lastErrno());
  }
  if (!f->sync()) {
    return ioFailure(IoStep::kSync, tmp, f->lastErrno());
  }
  f.reset();
  if (!files_.rename(tmp, saved.path)) {
    return ioFailure(IoStep::kRename, saved.path, files_.lastErrno());
  }
  if (!files_.syncDirectory(directoryOf(saved.path))) {
    return ioFailure(IoStep::kSync, directoryOf(saved.path), files_.lastErrno());
  }
  return Status::ok();
}

// All open indexes anew, their files replaced all or none.
Status Table::reindex() {
  if (Status st = flush(); !st) {
    return st;
  }
  auto records = [this](uint32_t r) { return record(r); };
  if (options_.readOnly || foreignRecords_ > 0) {
    for (auto& ix : indexes_) {
      if (Status st = rebuild(ix); !st) {
        return st;
      }
    }
    cursor_->forget();
    return Status::ok();
  }
  std::vector<SavedFile> saved;
  for (const auto& ix : indexes_) {
    auto s = saveFile(ix.path);
    if (!s) {
      return s.status();
    }
    saved.push_back(std::move(s.value()));
  }
  std::vector<std::unique_ptr<Index>> built;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    auto b = build(indexes_[i].path, indexes_[i].key, true, records);
    if (!b) {
      // Index::create() may fail after its rename: this one goes back too.
      for (std::size_t k = 0; k <= i; ++k) {
        (void)restoreFile(saved[k]);
      }
      built.clear();
      reopenIndexes();
      return b.status();
    }
    built.push_back(std::move(b.value()));
  }
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    indexes_[i].index = std::move(built[i]);
  }
  cursor_->forget();
  return Status::ok();
}

}  // namespace vok::store
