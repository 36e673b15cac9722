// Table: opening and closing, the record bytes, fields, appends and imports.
// The commit protocol is in table_commit.cpp, the index set in
// table_indexes.cpp, navigation in table_cursor.cpp, copies and the check in
// table_copies.cpp.
#include "store/table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

#include "code_page.h"
#include "io_error.h"
#include "journal.h"
#include "platform/cp437.h"
#include "record_cache.h"
#include "store/field_value.h"
#include "store/leftovers.h"
#include "table_cursor.h"
#include "table_private.h"

namespace vok::store {

using namespace vok::literals;

namespace detail {

std::string directoryOf(const std::string& path) {
  // "a.dbf" gives ".", "/a.dbf" gives "/" and "/data/a.dbf" gives "/data".
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The open file is asked first. If it cannot tell, the directory entry serves, whose whole seconds
// are scaled to nanoseconds; 0 means that the time is unknown.
int64_t modifiedTime(Files& files, File& file, const std::string& path) {
  if (auto ns = file.modifiedNanoseconds()) {
    return *ns;
  }
  auto slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto entries = files.list(directoryOf(path));
  if (!entries) {
    return 0;
  }
  for (const DirEntry& e : *entries) {
    if (e.name == base) {
      return static_cast<int64_t>(e.modified) * 1'000'000'000;
    }
  }
  return 0;
}

Status readOnlyError(const std::string& path) {
  return Status::error(Code::kReadOnly, "Die Datenbank "_cp + Text::fromUtf8(path) +
                                            " ist nur zum Lesen geöffnet."_cp);
}

Date dateOr(const TableOptions& o, Date fallback) { return o.today ? o.today() : fallback; }

dbf::Header newHeader(const Structure& structure, const TableOptions& options, uint32_t count) {
  dbf::Header h;
  h.structure = structure;
  h.recordCount = count;
  h.recordLength = static_cast<uint32_t>(structure.recordLength());
  // The fixed part, one descriptor for each field and the single byte that ends the descriptor
  // list. The records start right behind it.
  h.headerLength =
      static_cast<uint32_t>(dbf::kHeaderSize + dbf::kDescriptorSize * structure.count() + 1);
  h.updated = dateOr(options, Date{1980, 1, 1});
  h.language = options.language;
  return h;
}

Status writeNewTable(Files& files, const std::string& path, const Structure& structure,
                     const TableOptions& options, const std::vector<char>& records,
                     uint32_t count) {
  std::string bytes = dbf::encodeHeader(newHeader(structure, options, count));
  const std::size_t start = bytes.size();
  bytes.append(records.data(), records.size());
  if (const CodePage* cp = codePageOf(options.language)) {
    // The append above only makes room of the right size; the converted bytes then overwrite that
    // same range, from start on, and leave the header alone.
    cp->write(records.data(), records.size(), bytes.data() + start);
  }
  bytes.push_back(dbf::kEndOfFile);
  auto file = files.create(path);
  if (!file) {
    return ioFailure(IoStep::kCreate, path, files.lastErrno());
  }
  // A short write counts as a failure as well, so a table cut off in the middle is never reported
  // as written.
  if (file->writeAt(0, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    return ioFailure(IoStep::kWrite, path, file->lastErrno());
  }
  if (!file->sync()) {
    return ioFailure(IoStep::kSync, path, file->lastErrno());
  }
  return Status::ok();
}

// Highest byte first, so that comparing the bytes with memcmp orders record numbers as numbers:
// 258 becomes 0, 0, 1, 2.
void putRecno(char* out, uint32_t recno) {
  out[0] = static_cast<char>(recno >> 24);
  out[1] = static_cast<char>(recno >> 16);
  out[2] = static_cast<char>(recno >> 8);
  out[3] = static_cast<char>(recno);
}

// Sorts positions instead of moving the entries: the keys "bbaacc" with an entry size of 2 give
// the order 1, 0, 2. Entries with equal bytes keep their sequence, and an entry size of 0 gives an
// empty order.
std::vector<uint32_t> sortedOrder(const std::vector<char>& keys, std::size_t e) {
  std::vector<uint32_t> order(e == 0 ? 0 : keys.size() / e);
  std::iota(order.begin(), order.end(), 0u);
  const char* base = keys.data();
  std::stable_sort(order.begin(), order.end(), [base, e](uint32_t a, uint32_t b) {
    return std::memcmp(base + a * e, base + b * e, e) < 0;
  });
  return order;
}

}  // namespace detail

using namespace detail;

namespace {

Status noRecord() {
  return Status::error(Code::kNotOpen, "Kein Datensatz ausgewählt (Dateiende)."_cp);
}

// 99999 as "99.999".
Text grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A point goes where the digits still to come divide into threes: in 12345 that is before the
    // third digit, giving "12.345".
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      out.push_back('.');
    }
    out.push_back(digits[i]);
  }
  return Text::ofBytes(out);
}

Status fullError(uint32_t limit) {
  return Status::error(Code::kFull, "Die Datenbank ist voll: mehr als "_cp + grouped(limit) +
                                        " Datensätze sind nicht möglich."_cp);
}

Status nothingImported(const Status& why) {
  return Status::error(why.code(), why.message() + " Es wurde nichts importiert."_cp);
}

}  // namespace

// The parameters are moved from, so the later initialisers read the members instead. Members are
// initialised in the order of their declaration, hence file_ and header_ must be declared before
// those that use them.
Table::Table(Files& files, std::string path, std::unique_ptr<File> file, dbf::Header header,
             TableOptions options, uint64_t fileSize)
    : files_(files),
      path_(std::move(path)),
      file_(std::move(file)),
      header_(std::move(header)),
      committed_(header_),
      options_(std::move(options)),
      count_(header_.recordCount),
      fileSize_(fileSize),
      journal_(std::make_unique<Journal>()),
      cache_(std::make_unique<RecordCache>(*file_, header_.headerLength, header_.recordLength,
                                           header_.recordCount, codePageOf(header_.language))),
      cursor_(std::make_unique<Cursor>(*this)) {
  codePage_ = codePageOf(header_.language);
  // The language stored in the file wins over the one the caller asked for, so that options_ and
  // codePage_ agree.
  options_.language = header_.language;
  // A whole record of spaces, mark byte included. It stands in wherever there is no current
  // record, and appendBlank() copies it.
  blank_.assign(header_.recordLength, ' ');
  if (options_.readOnly) {
    memory_ = std::make_unique<MemoryFiles>();
  }
}

// Nothing is written here: a change that was not committed is dropped, and
// what it marked on the disk (the append mark, indexes being changed) is
// cleaned up by the next open for writing.
Table::~Table() {
  indexes_.clear();
  // After close() there is no file left and nothing more to unlock.
  if (file_) {
    file_->unlock();
  }
}

// Checks bytes still in the program's own code page 437 against the characters the file's code
// page can hold. Without a code page of its own the table takes every byte. The text in what goes
// in front of the message to say where the character was found.
Status Table::fitsCodePage(const char* bytes, std::size_t n, const Text& what) const {
  if (codePage_ == nullptr) {
    return Status::ok();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (!codePage_->holds[b]) {
      return Status::error(Code::kBadValue,
                           what + "das Zeichen \""_cp + Text::ofBytes(std::string(1, bytes[i])) +
                               "\" gibt es in der Codepage "_cp + Text::number(codePage_->number) +
                               " der Datenbank "_cp + Text::fromUtf8(path_) + " nicht."_cp);
    }
  }
  return Status::ok();
}

Status Table::moveTo(const std::string& path) {
  if (!files_.rename(path_, path)) {
    return ioFailure(IoStep::kRename, path, files_.lastErrno());
  }
  // Changed only once the rename has succeeded; after a failure the table goes on under its old
  // name.
  path_ = path;
  (void)files_.syncDirectory(directoryOf(path));  // failing, only a crash could undo it
  return Status::ok();
}

Status Table::close() {
  if (!file_) {
    return Status::ok();
  }
  // If the commit fails, flush() has already rolled the changes back. The table is closed all the
  // same, and the caller learns of the loss only from this status.
  Status st = flush();
  indexes_.clear();
  file_->unlock();
  // The cache was built on a reference to the file, so it has to go first.
  cache_.reset();
  file_.reset();
  return st;
}

Result<std::unique_ptr<Table>> Table::createNew(Files& files, const std::string& path,
                                                const Structure& structure,
                                                const TableOptions& options) {
  return make(files, path, structure, options, false);
}

// Builds the empty table under a temporary name, locks and syncs it, and only then renames it to
// the target, so the target name never shows a half-written table. The locked file is handed on to
// the returned Table, which leaves no moment in which another program could lock it in between.
Result<std::unique_ptr<Table>> Table::make(Files& files, const std::string& path,
                                           const Structure& structure, const TableOptions& options,
                                           bool replace) {
  if (structure.count() == 0) {
    return Status::error(Code::kBadStructure, "Die Tabelle hat keine Felder."_cp);
  }
  const std::string target = resolveName(files, path);
  auto exists = [&] {
    return Status::error(Code::kExists, "Die Datenbank "_cp + Text::fromUtf8(target) +
                                            " gibt es schon; sie bleibt, wie sie ist."_cp);
  };
  // This early test only saves work. Another program may still create the name afterwards, which
  // is why renameNoReplace() below decides.
  if (!replace && files.exists(target)) {
    return exists();
  }
  // A name of this process's own: two programs creating the same table at
  // once never write into one file.
  const std::string temporary = createTemporaryOf(target, ::getpid());
  auto file = files.create(temporary);
  if (!file) {
    return ioFailure(IoStep::kCreate, temporary, files.lastErrno());
  }
  // The status is passed by value and is complete before the file is closed here, so callers can
  // still read the file's error number in the argument.
  auto giveUp = [&](Status why) {
    file.reset();
    (void)files.remove(temporary);
    return why;
  };
  if (!file->lock(LockKind::kExclusive)) {
    return giveUp(ioFailure(IoStep::kLock, temporary, file->lastErrno()));
  }
  dbf::Header h = newHeader(structure, options, 0);
  std::string bytes = dbf::encodeHeader(h);
  bytes.push_back(dbf::kEndOfFile);
  if (file->writeAt(0, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    return giveUp(ioFailure(IoStep::kWrite, temporary, file->lastErrno()));
  }
  if (!file->sync()) {
    return giveUp(ioFailure(IoStep::kSync, temporary, file->lastErrno()));
  }
  if (replace ? !files.rename(temporary, target) : !files.renameNoReplace(temporary, target)) {
    // Kept at once, because removing the temporary file in giveUp() may set another error number.
    const int err = files.lastErrno();
    return giveUp(err == EEXIST ? exists() : ioFailure(IoStep::kRename, target, err));
  }
  (void)files.syncDirectory(directoryOf(target));  // failing, the name may only be lost
  std::unique_ptr<Table> t(
      new Table(files, target, std::move(file), std::move(h), options, bytes.size()));
  t->goTop();
  return t;
}

// Unlike createNew(), this replaces an existing table of that name, and it leaves the new one
// closed.
Status Table::create(Files& files, const std::string& path, const Structure& structure,
                     const TableOptions& options) {
  auto t = make(files, path, structure, options, true);
  if (!t) {
    return t.status();
  }
  return t.value()->close();
}

Result<std::unique_ptr<Table>> Table::open(Files& files, const std::string& path,
                                           const TableOptions& options) {
  std::string resolved = resolveName(files, path);
  if (!files.exists(resolved)) {
    return Status::error(Code::kNotFound,
                         "Die Datenbank "_cp + Text::fromUtf8(path) + " gibt es nicht."_cp);
  }
  std::unique_ptr<File> file;
  // A file that was replaced under its name between the open and the lock
  // (a reorganisation renames its new table over the old one while it
  // still holds the old one's lock) is no longer the table: a writer would
  // commit into a file nobody reads again. The name is opened anew then.
  for (int attempt = 0;; ++attempt) {
    file = files.open(resolved, options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!file) {
      return ioFailure(IoStep::kOpen, resolved, files.lastErrno());
    }
    if (!file->lock(options.readOnly ? LockKind::kShared : LockKind::kExclusive)) {
      return ioFailure(IoStep::kLock, resolved, file->lastErrno());
    }
    auto mine = file->id();
    // Done when the file has no identity to compare, when the name still leads to the file just
    // locked, or at the tenth attempt, which is used without a further try.
    if (!mine || files.idOf(resolved) == mine || attempt == 9) {
      break;
    }
    file->unlock();
  }
  int64_t size = file->size();
  if (size < 0) {
    return ioFailure(IoStep::kRead, resolved, file->lastErrno());
  }
  // No more than the largest possible header is read. The real file size goes to parseHeader()
  // separately, since head may be shorter than the file.
  std::string head(std::min<uint64_t>(static_cast<uint64_t>(size), dbf::kMaxHeaderBytes), '\0');
  if (file->readAt(0, head.data(), head.size()) != static_cast<long>(head.size())) {
    return ioFailure(IoStep::kRead, resolved, file->lastErrno());
  }
  auto header = dbf::parseHeader(head, static_cast<uint64_t>(size), path);
  if (!header) {
    return header.status();
  }
  std::unique_ptr<Table> t(new Table(files, resolved, std::move(file), std::move(header.value()),
                                     options, static_cast<uint64_t>(size)));
  // Must come before the table is used: it decides whether surplus records are cut off, ignored or
  // block all writing.
  if (Status st = t->settleTail(); !st) {
    return st;
  }
  t->goTop();
  return t;
}

// What lies beyond the counted records: our own unfinished append goes (when
// writing; a reader just ignores it), anything else is kept and reported.
Status Table::settleTail() {
  const uint64_t end =
      header_.headerLength + static_cast<uint64_t>(header_.recordCount) * header_.recordLength;
  // Whole records only, so the end mark does not count: with the records ending at 297 and 20
  // bytes a record, a size of 298 gives 0 and a size of 338 gives 2.
  const uint64_t beyond = fileSize_ > end ? (fileSize_ - end) / header_.recordLength : 0;
  if (!header_.appending) {
    // Without the append mark these records are not our own. A number above 0 makes writable()
    // refuse every change, so they are not overwritten.
    foreignRecords_ = static_cast<uint32_t>(std::min<uint64_t>(beyond, UINT32_MAX));
    return Status::ok();
  }
  if (options_.readOnly) {
    unfinishedRecords_ = static_cast<uint32_t>(std::min<uint64_t>(beyond, UINT32_MAX));
    return Status::ok();
  }
  Journal j;
  header_.appending = false;
  std::string h = dbf::encodeFixedHeader(header_);
  const char eofMark = dbf::kEndOfFile;
  // The records cut and the end mark synced before the header that drops
  // the append mark; the first step that fails says why.
  std::optional<IoStep> failed;
  // Once a step has failed the later ones are skipped, so the header can never drop the append
  // mark over a tail that was not put in order.
  auto step = [&](IoStep what, const std::function<bool()>& op) {
    if (!failed && !op()) {
      failed = what;
    }
  };
  // One byte beyond the records is kept for the end mark written next.
  if (fileSize_ > end + 1) {
    step(IoStep::kTruncate, [&] { return j.truncate(*file_, end + 1); });
  }
  step(IoStep::kWrite, [&] { return j.write(*file_, end, &eofMark, 1); });
  step(IoStep::kSync, [&] { return file_->sync(); });
  step(IoStep::kWrite, [&] { return j.write(*file_, 0, h.data(), h.size()); });
  step(IoStep::kSync, [&] { return file_->sync(); });
  if (failed) {
    (void)j.rollback();
    return ioFailure(*failed, path_, file_->lastErrno());
  }
  // rollback() returns to committed_, which would otherwise bring the append mark back.
  committed_ = header_;
  fileSize_ = end + 1;
  return Status::ok();
}

uint32_t Table::limit() const {
  // A maximum of 0 means no limit set by the caller. One below the largest number keeps count_ + 1
  // within 32 bits, without which a loop up to and including the last record would never end.
  return options_.maxRecords != 0 ? options_.maxRecords : UINT32_MAX - 1;
}

// ---------------------------------------------------------------------------
// Record bytes

const char* Table::record(uint32_t recno) const {
  // The pointer alone cannot report a failed read, so the reason is kept in lastStatus_.
  bool failed = false;
  const char* r = cache_->get(recno, failed);
  if (failed) {
    lastStatus_ = ioFailure(IoStep::kRead, path_, file_->lastErrno());
  }
  return r;
}

// The cache notes the record as changed, and commit() writes out what it noted. Call beginChange()
// first, so that the new generation and the append mark are on the disk before any record changes.
char* Table::writableRecord(uint32_t recno) {
  bool failed = false;
  char* r = cache_->change(recno, failed);
  if (failed) {
    lastStatus_ = ioFailure(IoStep::kRead, path_, file_->lastErrno());
  }
  return r;
}

const char* Table::recordBytes(uint32_t recno) const {
  // Record numbers start at 1; 0 and numbers beyond the last record give the blank record instead
  // of a read.
  return recno >= 1 && recno <= count_ ? record(recno) : blank_.data();
}

Status Table::scanRecords(
    const std::function<bool(uint32_t first, uint32_t n, const char* bytes)>& each) const {
  // Goes up to count_, so records appended but not yet committed are visited too.
  if (!cache_->scan(count_, each)) {
    return ioFailure(IoStep::kRead, path_, file_->lastErrno());
  }
  return Status::ok();
}

Status Table::scanBlocks(
    unsigned workers,
    const std::function<void(uint32_t first, uint32_t n, const char* bytes)>& each,
    const std::function<void()>& alongside) const {
  if (!cache_->scanBlocks(count_, workers, each, alongside)) {
    return ioFailure(IoStep::kRead, path_, file_->lastErrno());
  }
  return Status::ok();
}

uint32_t Table::scanBlockRecords() const { return cache_->blockRecords(); }

bool Table::readAhead() const {
  constexpr uint32_t kChunksAStep = 8;  // 128 KB: some tens of microseconds
  return cache_->warm(count_, kChunksAStep);
}

Status Table::write(Files& files, const std::string& path, const Structure& structure,
                    const TableOptions& options, const std::vector<char>& records, uint32_t count) {
  return writeNewTable(files, path, structure, options, records, count);
}

const char* Table::currentBytes() const {
  // At the end of the file fields are read from the blank record, so get() and deleted() need no
  // case of their own for it.
  return cursor_->eof_ || cursor_->recno_ < 1 || cursor_->recno_ > count_ ? blank_.data()
                                                                          : record(cursor_->recno_);
}

// ---------------------------------------------------------------------------
// Fields

Value Table::get(int pos) const {
  if (pos < 1 || pos > header_.structure.count()) {
    return Value();
  }
  return decodeField(header_.structure.field(pos), currentBytes() + header_.structure.offset(pos));
}

// An unknown name has position 0, which get(int) answers with an empty value; put() reports it as
// an error instead.
Value Table::get(std::string_view name) const { return get(fieldPos(name)); }

Status Table::put(std::string_view name, const Value& value) {
  int pos = fieldPos(name);
  if (pos == 0) {
    return Status::error(Code::kNoSuchField,
                         "Das Feld "_cp + TextView::ofBytes(name) + " gibt es nicht."_cp);
  }
  return put(pos, value);
}

// Everything that can refuse the value comes before beginChange(), so a refused value leaves both
// the table and the disk untouched. After that the old index entries are taken, the record is
// changed, and the entries that differ are exchanged.
Status Table::put(int pos, const Value& value) {
  if (Status st = writable(); !st) {
    return st;
  }
  if (pos < 1 || pos > header_.structure.count()) {
    return Status::error(Code::kNoSuchField,
                         "Das Feld Nummer "_cp + Text::number(pos) + " gibt es nicht."_cp);
  }
  if (cursor_->eof_ || cursor_->recno_ > count_) {
    return noRecord();
  }
  const FieldDesc& f = header_.structure.field(pos);
  const int off = header_.structure.offset(pos);
  // Large enough for the longest field, a text of 254 bytes.
  char buf[256];
  if (Status st = encodeField(f, value, buf); !st) {
    return st;
  }
  if (Status st = fitsCodePage(buf, static_cast<std::size_t>(f.length),
                               "Feld "_cp + TextView::ofBytes(f.name) + ": "_cp);
      !st) {
    return st;
  }
  // Storing what is already there starts no change session: no new generation, no header write, no
  // index work.
  if (std::memcmp(record(cursor_->recno_) + off, buf, static_cast<std::size_t>(f.length)) == 0) {
    return Status::ok();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  // The old entries must be made before the record is overwritten, as erase() needs their exact
  // bytes. A vector left empty means that the key does not use this field and the index is skipped
  // below.
  std::vector<std::vector<char>> before(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (indexes_[i].key.usesField(pos)) {
      before[i].resize(indexes_[i].index->layout().entrySize());
      entryFor(indexes_[i], record(cursor_->recno_), cursor_->recno_, before[i].data());
    }
  }
  char* rec = writableRecord(cursor_->recno_);
  std::memcpy(rec + off, buf, static_cast<std::size_t>(f.length));
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (before[i].empty()) {
      continue;
    }
    std::vector<char> after(before[i].size());
    entryFor(indexes_[i], rec, cursor_->recno_, after.data());
    // The field may change without changing the key, for instance where a key uses only part of
    // it; the index then stays as it is.
    if (after != before[i]) {
      // A failure marks the index damaged; the repair below rebuilds it.
      (void)indexes_[i].index->erase(before[i].data());
      (void)indexes_[i].index->insert(after.data());
    }
  }
  return repairIndexes();
}

bool Table::deleted() const { return currentBytes()[0] == dbf::kDeleted; }

Status Table::setDeleted(bool mark) {
  if (Status st = writable(); !st) {
    return st;
  }
  if (cursor_->eof_ || cursor_->recno_ > count_) {
    return noRecord();
  }
  char want = mark ? dbf::kDeleted : dbf::kActive;
  // As in put(), setting the mark a record already has must not start a change session.
  if (record(cursor_->recno_)[0] == want) {
    return Status::ok();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  // No key holds the mark (deleted() is refused in keys): the indexes only
  // learn that the table is changing.
  writableRecord(cursor_->recno_)[0] = want;
  return Status::ok();
}

Status Table::appendBlank() {
  if (Status st = writable(); !st) {
    return st;
  }
  // Tested before beginChange(), so a full table is refused without a write.
  if (count_ >= limit()) {
    return fullError(limit());
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  // Only the count in memory grows. header_.recordCount stays at the committed number until
  // commit(), which finds the first new record by comparing the two.
  ++count_;
  char* rec = writableRecord(count_);
  std::memcpy(rec, blank_.data(), blank_.size());
  for (auto& ix : indexes_) {
    std::vector<char> e(ix.index->layout().entrySize());
    entryFor(ix, rec, count_, e.data());
    (void)ix.index->insert(e.data());  // a failure marks it damaged: repaired below
  }
  cursor_->moveTo(count_);
  return repairIndexes();
}

Status Table::importRecords(const std::vector<std::vector<Value>>& rows) {
  // The return type is spelled out because a lambda would otherwise return a copy of the row, and
  // the reference passed on would point to a temporary.
  return importRecords(rows.size(),
                       [&rows](std::size_t r) -> const std::vector<Value>& { return rows[r]; });
}

Status Table::importRecords(std::size_t count,
                            const std::function<const std::vector<Value>&(std::size_t)>& row) {
  if (Status st = writable(); !st) {
    return nothingImported(st);
  }
  // appendCommitted() takes the present header as the state to return to on failure. Changes still
  // pending must therefore be committed first, or they would be mixed up with the import.
  if (Status st = flush(); !st) {
    return nothingImported(st);
  }
  if (static_cast<uint64_t>(count_) + count > limit()) {
    return nothingImported(fullError(limit()));
  }
  if (count == 0) {
    return Status::ok();
  }
  const Structure& s = header_.structure;
  const std::size_t len = header_.recordLength;
  // The values are converted a block at a time as the records are written:
  // one that cannot be stored ends the import, and the journal puts back
  // what was written before it.
  auto fill = [&](std::size_t first, std::size_t k, char* out) -> Status {
    for (std::size_t r = first; r < first + k; ++r) {
      char* to = out + (r - first) * len;
      const std::vector<Value>& values = row(r);
      // Values beyond the last field are ignored, and fields without a value stay blank: 3 values
      // for 5 fields leave the last 2 empty.
      const std::size_t n =
          std::min<std::size_t>(values.size(), static_cast<std::size_t>(s.count()));
      for (std::size_t i = 0; i < n; ++i) {
        const int pos = static_cast<int>(i) + 1;
        // Said only when something is wrong: the words cost more than the field.
        auto where = [&] {
          return "Satz "_cp + Text::number(static_cast<long long>(r) + 1) + ", Feld "_cp +
                 TextView::ofBytes(s.field(pos).name) + ": "_cp;
        };
        if (Status st = encodeField(s.field(pos), values[i], to + s.offset(pos)); !st) {
          return Status::error(st.code(), where() + st.message());
        }
        if (codePage_ == nullptr) {
          continue;  // code page 437 holds every byte
        }
        if (Status st = fitsCodePage(to + s.offset(pos),
                                     static_cast<std::size_t>(s.field(pos).length), where());
            !st) {
          return st;
        }
      }
    }
    return Status::ok();
  };
  if (Status st = appendCommitted(static_cast<uint32_t>(count), fill); !st) {
    return nothingImported(st);
  }
  return Status::ok();
}

// Fields are matched by name: those missing in the source stay blank, and those found only there
// are left out. Deleted records are taken over with their mark.
Status Table::appendFrom(const std::string& path) {
  if (Status st = writable(); !st) {
    return st;
  }
  // Compared after resolveName(), so another way of writing this table's own name is recognised as
  // well.
  if (resolveName(files_, path) == path_) {
    return Status::error(Code::kInUse,
                         "Die Datenbank "_cp + Text::fromUtf8(path) + " ist offen."_cp);
  }
  // Opened for reading only, which takes a shared lock and leaves an unfinished append in the
  // source as it is.
  auto src = Table::open(files_, path, TableOptions{true, {}, 0});
  if (!src) {
    return src.status();
  }
  Table& s = *src.value();
  // Added in 64 bits, as the sum of two 32-bit counts could wrap around and slip under the limit.
  if (static_cast<uint64_t>(count_) + s.count_ > limit()) {
    return fullError(limit());
  }
  const Structure& mine = header_.structure;
  const std::size_t len = header_.recordLength;
  // Everything is converted before anything is appended: all or nothing.
  std::vector<char> records(static_cast<std::size_t>(s.count_) * len, ' ');
  for (uint32_t r = 1; r <= s.count_; ++r) {
    const char* from = s.record(r);
    char* to = &records[(r - 1) * len];
    // Only the deleted mark is carried over; whatever else stands in the first byte becomes
    // active.
    to[0] = from[0] == dbf::kDeleted ? dbf::kDeleted : dbf::kActive;
    for (int i = 1; i <= mine.count(); ++i) {
      int j = s.structure().find(mine.field(i).name);
      if (j == 0) {
        continue;
      }
      const FieldDesc& fi = mine.field(i);
      const FieldDesc& fj = s.structure().field(j);
      const char* bytes = from + s.structure().offset(j);
      // Equal descriptions mean equal layout, so the bytes can be copied as they are. Otherwise
      // the value is decoded and encoded anew, and one that does not fit ends the whole append.
      if (fi == fj) {
        std::memcpy(to + mine.offset(i), bytes, static_cast<std::size_t>(fi.length));
      } else if (Status st = encodeField(fi, decodeField(fj, bytes), to + mine.offset(i)); !st) {
        return st;
      }
    }
    if (Status st = fitsCodePage(to, len, "Satz "_cp + Text::number(r) + ": "_cp); !st) {
      return st;
    }
  }
  if (s.count_ == 0) {
    return Status::ok();
  }
  const uint32_t n = s.count_;
  // Closes the source and gives up its lock before the append begins. s refers to that table and
  // must not be used from here on, which is why the count was copied first.
  src.value().reset();
  if (Status st = flush(); !st) {
    return st;
  }
  return appendCommitted(n, [&records, len](std::size_t first, std::size_t k, char* out) {
    // first and k count records, so a block starts at first * len: the block from record 100 on at
    // 20 bytes a record starts at byte 2000.
    std::memcpy(out, &records[first * len], k * len);
    return Status::ok();
  });
}

std::string Table::keyText() const {
  // The first open index is the one whose key counts here and in keyValue(); without an index
  // there is no key.
  return indexes_.empty() ? std::string() : indexes_[0].key.text();
}

Value Table::keyValue() const {
  if (indexes_.empty()) {
    return Value();
  }
  // Computed from the current record's bytes, uncommitted changes included; at the end of the file
  // it is the key of the blank record.
  return indexes_[0].key.value({currentBytes(), cursor_->recno_});
}

}  // namespace vok::store
