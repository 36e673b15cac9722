#include "store/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/cp437.h"
#include "store/field_value.h"
#include "store/key_order.h"

namespace vok::store {

using namespace vok::literals;

namespace {

std::pair<std::string, std::string> splitPath(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {".", path};
  }
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where the open file cannot tell its time, the directory listing does (in
// whole seconds).
int64_t modifiedTime(Files& files, File& file, const std::string& path) {
  if (auto ns = file.modifiedNanoseconds()) {
    return *ns;
  }
  auto [dir, base] = splitPath(path);
  auto entries = files.list(dir);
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

Status ioError(Files& files, const std::string& path) {
  Text why = files.lastError();
  return Status::error(Code::kIoError, "Fehler beim Zugriff auf "_cp + Text::fromUtf8(path) +
                                           (why.empty() ? Text("."_cp) : ": "_cp + why));
}

Status noRecord() {
  return Status::error(Code::kNotOpen, "Kein Datensatz ausgewählt (Dateiende)."_cp);
}

Status readOnlyError(const std::string& path) {
  return Status::error(Code::kReadOnly,
                       "Die Datenbank "_cp + Text::fromUtf8(path) + " ist nur zum Lesen geöffnet."_cp);
}

Status fullError() {
  return Status::error(Code::kFull,
                       "Die Datenbank ist voll: mehr als 99.999 Datensätze sind nicht möglich."_cp);
}

Date dateOr(const TableOptions& o, Date fallback) { return o.today ? o.today() : fallback; }

// Writes a complete new table file: header, records, end mark, synced.
Status writeNewTable(Files& files, const std::string& path, const Structure& structure,
                     const TableOptions& options, const std::vector<char>& records,
                     uint32_t count) {
  dbf::Header h;
  h.structure = structure;
  h.recordCount = count;
  h.recordLength = static_cast<uint32_t>(structure.recordLength());
  h.headerLength =
      static_cast<uint32_t>(dbf::kHeaderSize + dbf::kDescriptorSize * structure.count() + 1);
  h.updated = dateOr(options, Date{1980, 1, 1});
  std::string bytes = dbf::encodeHeader(h);
  bytes.append(records.data(), records.size());
  bytes.push_back(dbf::kEndOfFile);
  auto file = files.create(path);
  if (!file || file->writeAt(0, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()) ||
      !file->sync()) {
    return ioError(files, path);
  }
  return Status::ok();
}

void putRecno(char* out, uint32_t recno) {
  out[0] = static_cast<char>(recno >> 24);
  out[1] = static_cast<char>(recno >> 16);
  out[2] = static_cast<char>(recno >> 8);
  out[3] = static_cast<char>(recno);
}

// Sorts fixed-size byte strings (size e) as memcmp orders them; returns the
// order of their indexes.
std::vector<uint32_t> sortedOrder(const std::vector<char>& keys, std::size_t e) {
  std::vector<uint32_t> order(e == 0 ? 0 : keys.size() / e);
  std::iota(order.begin(), order.end(), 0u);
  const char* base = keys.data();
  std::stable_sort(order.begin(), order.end(), [base, e](uint32_t a, uint32_t b) {
    return std::memcmp(base + a * e, base + b * e, e) < 0;
  });
  return order;
}

}  // namespace

struct Table::Chunk {
  std::vector<char> bytes;
  bool dirty = false;
};

Table::Table(Files& files, std::string path, std::unique_ptr<File> file, dbf::Header header,
             TableOptions options, uint64_t fileSize)
    : files_(files),
      path_(std::move(path)),
      file_(std::move(file)),
      header_(std::move(header)),
      options_(std::move(options)),
      count_(header_.recordCount),
      writtenCount_(header_.recordCount),
      fileSize_(fileSize) {
  perChunk_ = std::max<uint32_t>(1, 16384 / header_.recordLength);
  blank_.assign(header_.recordLength, ' ');
  chunks_.resize(count_ / perChunk_ + 1);
}

Table::~Table() { flush(); }

Status Table::create(Files& files, const std::string& path, const Structure& structure,
                     const TableOptions& options) {
  if (structure.count() == 0) {
    return Status::error(Code::kBadStructure, "Die Tabelle hat keine Felder."_cp);
  }
  return writeNewTable(files, resolveName(files, path), structure, options, {}, 0);
}

Result<std::unique_ptr<Table>> Table::open(Files& files, const std::string& path,
                                           const TableOptions& options) {
  std::string resolved = resolveName(files, path);
  if (!files.exists(resolved)) {
    return Status::error(Code::kNotFound, "Die Datenbank "_cp + Text::fromUtf8(path) + " gibt es nicht."_cp);
  }
  auto file = files.open(resolved, options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
  if (!file) {
    return ioError(files, resolved);
  }
  int64_t size = file->size();
  if (size < 0) {
    return ioError(files, resolved);
  }
  std::string head(std::min<uint64_t>(static_cast<uint64_t>(size), dbf::kMaxHeaderBytes), '\0');
  if (file->readAt(0, head.data(), head.size()) != static_cast<long>(head.size())) {
    return ioError(files, resolved);
  }
  auto header = dbf::parseHeader(head, static_cast<uint64_t>(size), path);
  if (!header) {
    return header.status();
  }
  std::unique_ptr<Table> t(new Table(files, resolved, std::move(file), std::move(header.value()),
                                     options, static_cast<uint64_t>(size)));
  t->goTop();
  return t;
}

// ---------------------------------------------------------------------------
// Record bytes

const char* Table::record(uint32_t recno) const {
  uint32_t c = (recno - 1) / perChunk_;
  if (c >= chunks_.size()) {
    chunks_.resize(c + 1);
  }
  if (!chunks_[c]) {
    auto chunk = std::make_unique<Chunk>();
    const std::size_t len = header_.recordLength;
    chunk->bytes.resize(perChunk_ * len);
    uint32_t first = c * perChunk_ + 1;
    uint32_t onDisk = writtenCount_ >= first ? std::min(perChunk_, writtenCount_ - first + 1) : 0;
    std::size_t want = onDisk * len;
    long got = want == 0
                   ? 0
                   : file_->readAt(header_.headerLength + static_cast<uint64_t>(first - 1) * len,
                                   chunk->bytes.data(), want);
    if (got != static_cast<long>(want)) {
      lastStatus_ = ioError(files_, path_);
      got = std::max(got, 0L);
    }
    for (std::size_t at = static_cast<std::size_t>(got); at < chunk->bytes.size(); ++at) {
      chunk->bytes[at] = ' ';
    }
    chunks_[c] = std::move(chunk);
  }
  return chunks_[c]->bytes.data() +
         static_cast<std::size_t>((recno - 1) % perChunk_) * header_.recordLength;
}

char* Table::writableRecord(uint32_t recno) {
  const char* r = record(recno);
  Chunk& c = *chunks_[(recno - 1) / perChunk_];
  c.dirty = true;
  return const_cast<char*>(r);
}

const char* Table::currentBytes() const {
  return eof_ || recno_ < 1 || recno_ > count_ ? blank_.data() : record(recno_);
}

bool Table::visible(uint32_t recno) const {
  ++stats_.recordReads;
  return !filter_ || filter_->test({record(recno), recno});
}

// ---------------------------------------------------------------------------
// Changing and flushing

Status Table::beginChange() {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (changing_) {
    return Status::ok();
  }
  // The new generation reaches the disk before any change does, so an index
  // that is not open now cannot match the changed table later.
  ++header_.generation;
  std::string h = dbf::encodeFixedHeader(header_);
  if (file_->writeAt(0, h.data(), h.size()) != static_cast<long>(h.size()) || !file_->sync()) {
    return ioError(files_, path_);
  }
  for (auto& ix : indexes_) {
    if (Status st = ix.index->markChanging(); !st) {
      return st;
    }
  }
  changing_ = true;
  return Status::ok();
}

Status Table::writeOut() {
  const std::size_t len = header_.recordLength;
  for (uint32_t c = 0; c < chunks_.size(); ++c) {
    Chunk* chunk = chunks_[c].get();
    if (!chunk || !chunk->dirty) {
      continue;
    }
    uint32_t first = c * perChunk_ + 1;
    if (first > count_) {
      chunk->dirty = false;
      continue;
    }
    uint32_t n = std::min(perChunk_, count_ - first + 1);
    if (file_->writeAt(header_.headerLength + static_cast<uint64_t>(first - 1) * len,
                       chunk->bytes.data(), n * len) != static_cast<long>(n * len)) {
      return ioError(files_, path_);
    }
    chunk->dirty = false;
  }
  uint64_t end = header_.headerLength + static_cast<uint64_t>(count_) * len;
  char eofMark = dbf::kEndOfFile;
  if (file_->writeAt(end, &eofMark, 1) != 1) {
    return ioError(files_, path_);
  }
  // Records left behind by a change that never reached a flush go.
  if (fileSize_ > end + 1 && !file_->truncate(end + 1)) {
    return ioError(files_, path_);
  }
  fileSize_ = end + 1;
  writtenCount_ = count_;
  return Status::ok();
}

Status Table::flush() {
  if (!changing_) {
    return Status::ok();
  }
  // Records first, then the count that makes them part of the table.
  if (Status st = writeOut(); !st) {
    return st;
  }
  if (!file_->sync()) {
    return ioError(files_, path_);
  }
  header_.recordCount = count_;
  header_.updated = dateOr(options_, header_.updated);
  std::string h = dbf::encodeFixedHeader(header_);
  if (file_->writeAt(0, h.data(), h.size()) != static_cast<long>(h.size()) || !file_->sync()) {
    return ioError(files_, path_);
  }
  TableStamp s = stamp();
  for (auto& ix : indexes_) {
    if (Status st = ix.index->flush(s); !st) {
      return st;
    }
  }
  changing_ = false;
  return Status::ok();
}

TableStamp Table::stamp() {
  TableStamp s;
  s.generation = header_.generation;
  s.recordCount = header_.recordCount;
  int64_t size = file_->size();
  s.fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
  s.modified = modifiedTime(files_, *file_, path_);
  return s;
}

// ---------------------------------------------------------------------------
// Fields

Value Table::get(int pos) const {
  if (pos < 1 || pos > header_.structure.count()) {
    return Value();
  }
  return decodeField(header_.structure.field(pos), currentBytes() + header_.structure.offset(pos));
}

Value Table::get(std::string_view name) const { return get(fieldPos(name)); }

Status Table::put(std::string_view name, const Value& value) {
  int pos = fieldPos(name);
  if (pos == 0) {
    return Status::error(Code::kNoSuchField, "Das Feld "_cp + TextView::ofBytes(name) + " gibt es nicht."_cp);
  }
  return put(pos, value);
}

Status Table::put(int pos, const Value& value) {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (pos < 1 || pos > header_.structure.count()) {
    return Status::error(Code::kNoSuchField,
                         "Das Feld Nummer "_cp + Text::number(pos) + " gibt es nicht."_cp);
  }
  if (eof_ || recno_ > count_) {
    return noRecord();
  }
  const FieldDesc& f = header_.structure.field(pos);
  const int off = header_.structure.offset(pos);
  char buf[256];
  if (Status st = encodeField(f, value, buf); !st) {
    return st;
  }
  if (std::memcmp(record(recno_) + off, buf, static_cast<std::size_t>(f.length)) == 0) {
    return Status::ok();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  std::vector<std::vector<char>> before(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (indexes_[i].key.usesField(pos)) {
      before[i].resize(indexes_[i].index->layout().entrySize());
      entryFor(indexes_[i], record(recno_), recno_, before[i].data());
    }
  }
  char* rec = writableRecord(recno_);
  std::memcpy(rec + off, buf, static_cast<std::size_t>(f.length));
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (before[i].empty()) {
      continue;
    }
    std::vector<char> after(before[i].size());
    entryFor(indexes_[i], rec, recno_, after.data());
    if (after != before[i]) {
      indexes_[i].index->erase(before[i].data());
      indexes_[i].index->insert(after.data());
    }
  }
  return repairIndexes();
}

bool Table::deleted() const { return currentBytes()[0] == dbf::kDeleted; }

Status Table::setDeleted(bool mark) {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (eof_ || recno_ > count_) {
    return noRecord();
  }
  char want = mark ? dbf::kDeleted : dbf::kActive;
  if (record(recno_)[0] == want) {
    return Status::ok();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  // No key holds the mark (deleted() is refused in keys): the indexes only
  // learn that the table is changing.
  writableRecord(recno_)[0] = want;
  return Status::ok();
}

Status Table::appendBlank() {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (count_ >= kMaxRecords) {
    return fullError();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  ++count_;
  char* rec = writableRecord(count_);
  std::memcpy(rec, blank_.data(), blank_.size());
  for (auto& ix : indexes_) {
    std::vector<char> e(ix.index->layout().entrySize());
    entryFor(ix, rec, count_, e.data());
    ix.index->insert(e.data());
  }
  recno_ = count_;
  eof_ = bof_ = found_ = false;
  return repairIndexes();
}

// ---------------------------------------------------------------------------
// Indexes

void Table::entryFor(const OpenIndex& ix, const char* rec, uint32_t recno, char* out) const {
  const Index::Layout& l = ix.index->layout();
  RecordRef r{rec, recno};
  if (l.type == Index::KeyType::kText) {
    textSortKey(ix.key.string(r), static_cast<std::size_t>(l.width), out);
  } else {
    numberSortKey(ix.key.number(r), out);
  }
  putRecno(out + l.keyBytes, recno);
}

Result<Table::OpenIndex> Table::build(const std::string& path, const Expression& key) {
  if (key.type() == Expression::Type::kLogical || key.usesDeleted()) {
    return Status::error(Code::kBadExpression, "Der Schlüssel \""_cp + TextView::ofBytes(key.text()) +
                                                   "\" ist kein Indexschlüssel."_cp);
  }
  Index::Layout layout = Index::layoutFor(
      key.type() == Expression::Type::kText ? Index::KeyType::kText : Index::KeyType::kNumber,
      key.width());
  const std::size_t e = layout.entrySize();
  std::vector<char> entries(static_cast<std::size_t>(count_) * e);
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* rec = record(r);
    char* out = &entries[(r - 1) * e];
    RecordRef ref{rec, r};
    if (layout.type == Index::KeyType::kText) {
      textSortKey(key.string(ref), static_cast<std::size_t>(layout.width), out);
    } else {
      numberSortKey(key.number(ref), out);
    }
    putRecno(out + layout.keyBytes, r);
  }
  auto ix = Index::create(files_, path, key.text(), layout, std::move(entries), stamp());
  if (!ix) {
    return ix.status();
  }
  ++stats_.indexBuilds;
  if (changing_) {
    if (Status st = ix.value()->markChanging(); !st) {
      return st;
    }
  }
  return OpenIndex{std::move(ix.value()), key};
}

Table::IndexState Table::inspectIndex(const IndexSpec& spec) {
  std::string path = resolveName(files_, spec.path);
  if (!files_.exists(path)) {
    return IndexState::kMissing;
  }
  if (changing_ && !flush()) {
    return IndexState::kStale;
  }
  auto opened = Index::open(files_, path);
  if (!opened) {
    return opened.status().code() == Code::kForeign ? IndexState::kForeign : IndexState::kDamaged;
  }
  const Index& ix = *opened.value();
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
  if (!ix.clean() || ix.entryCount() != header_.recordCount || !(ix.stamp() == stamp())) {
    return IndexState::kStale;
  }
  return IndexState::kOk;
}

Result<Table::OpenIndex> Table::attach(const IndexSpec& spec) {
  std::string path = resolveName(files_, spec.path);
  IndexState state = inspectIndex(spec);
  auto opened = Index::open(files_, path);
  if (state == IndexState::kOk && opened) {
    auto key = Expression::compile(opened.value()->keyText(), header_.structure);
    if (key) {
      return OpenIndex{std::move(opened.value()), std::move(key.value())};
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
  if (opened) {
    opened.value().reset();  // closed before the file is replaced
  }
  auto key = Expression::compile(keyText, header_.structure);
  if (!key) {
    return key.status();
  }
  return build(path, key.value());
}

Status Table::repairIndexes() {
  Status result;
  for (auto& ix : indexes_) {
    if (!ix.index->damaged()) {
      continue;
    }
    std::string path = ix.index->path();
    ix.index.reset();
    auto rebuilt = build(path, ix.key);
    if (!rebuilt) {
      result = rebuilt.status();
      // Keep a usable, empty stand-in out of the way: drop the index.
      continue;
    }
    ix.index = std::move(rebuilt->index);
  }
  indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                [](const OpenIndex& ix) { return !ix.index; }),
                 indexes_.end());
  cursorRecno_ = 0;
  return result;
}

Status Table::createIndex(const std::string& path, const std::string& keyText) {
  auto key = Expression::compile(keyText, header_.structure);
  if (!key) {
    return key.status();
  }
  if (Status st = clearIndexes(); !st) {
    return st;
  }
  auto built = build(resolveName(files_, path), key.value());
  if (!built) {
    return built.status();
  }
  indexes_.push_back(std::move(built.value()));
  computeBounds();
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
      return Status::error(Code::kInUse, "Die Indexdatei "_cp + Text::fromUtf8(path) + " ist schon offen."_cp);
    }
    seen.push_back(path);
    auto ix = attach(spec);
    if (!ix) {
      indexes_.clear();
      computeBounds();
      return ix.status();
    }
    indexes_.push_back(std::move(ix.value()));
  }
  computeBounds();
  goTop();
  return Status::ok();
}

Status Table::clearIndexes() {
  Status st = flush();
  indexes_.clear();
  cursorRecno_ = 0;
  computeBounds();
  return st;
}

Status Table::reindex() {
  if (Status st = flush(); !st) {
    return st;
  }
  for (auto& ix : indexes_) {
    std::string path = ix.index->path();
    ix.index.reset();
    auto rebuilt = build(path, ix.key);
    if (!rebuilt) {
      indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                    [](const OpenIndex& i) { return !i.index; }),
                     indexes_.end());
      return rebuilt.status();
    }
    ix.index = std::move(rebuilt->index);
  }
  cursorRecno_ = 0;
  return Status::ok();
}

std::string Table::keyText() const {
  return indexes_.empty() ? std::string() : indexes_[0].key.text();
}

Value Table::keyValue() const {
  if (indexes_.empty()) {
    return Value();
  }
  return indexes_[0].key.value({currentBytes(), recno_});
}

// ---------------------------------------------------------------------------
// Filter

Status Table::setFilter(const std::string& text, const Bindings& names) {
  auto f = Expression::compile(text, header_.structure, names);
  if (!f) {
    return f.status();
  }
  if (f->type() != Expression::Type::kLogical) {
    return Status::error(Code::kBadExpression, "Der Filter \""_cp + TextView::ofBytes(text) + "\" ist keine Bedingung."_cp);
  }
  filter_ = std::move(f.value());
  computeBounds();
  return Status::ok();
}

void Table::clearFilter() {
  filter_.reset();
  computeBounds();
}

const std::string& Table::filterText() const { return filter_ ? filter_->text() : noText_; }

void Table::computeBounds() {
  recnoBounds_ = filter_ ? filter_->recnoBounds() : Bounds{};
  keyLow_.clear();
  keyHigh_.clear();
  if (!filter_ || indexes_.empty() || indexes_[0].index->layout().type != Index::KeyType::kNumber) {
    return;
  }
  Bounds b = indexes_[0].key.keyBoundsUnder(*filter_);
  if (b.low) {
    keyLow_.resize(kNumberSortKeyLength);
    numberSortKey(*b.low, keyLow_.data());
  }
  if (b.high) {
    keyHigh_.resize(kNumberSortKeyLength);
    numberSortKey(*b.high, keyHigh_.data());
  }
}

// ---------------------------------------------------------------------------
// Navigation

void Table::placeAtEnd() {
  recno_ = count_ + 1;
  eof_ = true;
}

bool Table::locate() {
  Index& ix = *indexes_[0].index;
  if (cursorRecno_ == recno_ && cursorVersion_ == ix.version()) {
    return true;
  }
  const std::size_t e = ix.layout().entrySize();
  std::vector<char> want(e);
  entryFor(indexes_[0], record(recno_), recno_, want.data());
  auto before = [&want, e](const char* x) { return std::memcmp(x, want.data(), e) < 0; };
  if (!ix.lowerBound(before, cursor_) || std::memcmp(ix.entry(cursor_), want.data(), e) != 0) {
    // The record is not where its key says: the index does not match.
    cursorRecno_ = 0;
    if (!ix.damaged()) {
      ix.erase(want.data());  // fails and marks the index damaged
    }
    return false;
  }
  cursorVersion_ = ix.version();
  cursorRecno_ = recno_;
  return true;
}

// A record number read from the controlling index; an impossible one marks
// the index damaged (and reads as "no more").
static uint32_t checkedRecno(Index& ix, uint32_t recno, uint32_t count) {
  if (recno == 0 || recno > count) {
    ix.markDamaged();
    return 0;
  }
  return recno;
}

uint32_t Table::firstCandidate() {
  if (indexes_.empty()) {
    double low = recnoBounds_.low.value_or(1);
    uint32_t r =
        low <= 1 ? 1 : static_cast<uint32_t>(std::min<double>(std::ceil(low), count_ + 1.0));
    double high = recnoBounds_.high.value_or(count_);
    return r <= count_ && r <= high ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  bool ok = keyLow_.empty()
                ? ix.first(cursor_)
                : ix.lowerBound(
                      [this, kb](const char* x) { return std::memcmp(x, keyLow_.data(), kb) < 0; },
                      cursor_);
  if (!ok || (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0)) {
    return 0;
  }
  cursorVersion_ = ix.version();
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::lastCandidate() {
  if (indexes_.empty()) {
    double high = recnoBounds_.high.value_or(count_);
    uint32_t r = high >= count_ ? count_ : high < 1 ? 0 : static_cast<uint32_t>(std::floor(high));
    double low = recnoBounds_.low.value_or(1);
    return r >= 1 && r >= low ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  bool ok;
  if (keyHigh_.empty()) {
    ok = ix.last(cursor_);
  } else if (ix.lowerBound(
                 [this, kb](const char* x) { return std::memcmp(x, keyHigh_.data(), kb) <= 0; },
                 cursor_)) {
    ok = ix.prev(cursor_);
  } else {
    ok = !ix.damaged() && ix.last(cursor_);
  }
  if (!ok || (!keyLow_.empty() && std::memcmp(ix.entry(cursor_), keyLow_.data(), kb) < 0)) {
    return 0;
  }
  cursorVersion_ = ix.version();
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::nextCandidate() {
  if (indexes_.empty()) {
    uint32_t r = recno_ + 1;
    return r <= count_ && r <= recnoBounds_.high.value_or(count_) ? r : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.next(cursor_) ||
      (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0)) {
    cursorRecno_ = 0;
    return 0;
  }
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

uint32_t Table::prevCandidate() {
  if (indexes_.empty()) {
    return recno_ > 1 && recno_ - 1 >= recnoBounds_.low.value_or(1) ? recno_ - 1 : 0;
  }
  Index& ix = *indexes_[0].index;
  const std::size_t kb = ix.layout().keyBytes;
  if (!locate() || !ix.prev(cursor_) ||
      (!keyLow_.empty() && std::memcmp(ix.entry(cursor_), keyLow_.data(), kb) < 0)) {
    cursorRecno_ = 0;
    return 0;
  }
  return cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
}

// The walks below move recno_ onto each candidate they look at; the callers
// save and restore the position where a walk finds nothing.
uint32_t Table::firstVisible() {
  for (uint32_t r = firstCandidate(); r != 0; r = nextCandidate()) {
    if (r > count_) {
      return 0;  // an entry for a record that does not exist
    }
    recno_ = r;
    eof_ = false;
    if (visible(r)) {
      return r;
    }
  }
  return 0;
}

uint32_t Table::lastVisible() {
  for (uint32_t r = lastCandidate(); r != 0; r = prevCandidate()) {
    if (r > count_) {
      return 0;
    }
    recno_ = r;
    eof_ = false;
    if (visible(r)) {
      return r;
    }
  }
  return 0;
}

template <typename Op>
void Table::navigate(Op op) {
  lastStatus_ = Status::ok();
  const uint32_t recno = recno_;
  const bool eof = eof_, bof = bof_;
  op();
  bool damaged = std::any_of(indexes_.begin(), indexes_.end(),
                             [](const OpenIndex& ix) { return ix.index->damaged(); });
  if (!damaged) {
    return;
  }
  recno_ = recno;
  eof_ = eof;
  bof_ = bof;
  if (Status st = repairIndexes(); !st) {
    lastStatus_ = st;
  }
  op();
  if (std::any_of(indexes_.begin(), indexes_.end(),
                  [](const OpenIndex& ix) { return ix.index->damaged(); })) {
    placeAtEnd();
    lastStatus_ = Status::error(Code::kDamaged, "Ein Index ist nicht lesbar."_cp);
  }
}

void Table::goTop() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (firstVisible() == 0) {
      placeAtEnd();
      bof_ = true;
    }
  });
}

void Table::goBottom() {
  navigate([this] {
    found_ = false;
    bof_ = false;
    if (lastVisible() == 0) {
      placeAtEnd();
      bof_ = true;
    }
  });
}

void Table::goTo(uint32_t recno) {
  found_ = false;
  bof_ = false;
  if (recno >= 1 && recno <= count_) {
    recno_ = recno;
    eof_ = false;
  } else {
    placeAtEnd();
  }
}

long Table::skip(long n) {
  long moved = 0;
  navigate([this, n, &moved] {
    moved = 0;
    found_ = false;
    bof_ = false;
    if (n == 0) {
      return;
    }
    if (count_ == 0) {
      placeAtEnd();
      bof_ = true;
      return;
    }
    if (n > 0) {
      if (eof_) {
        return;
      }
      while (moved < n) {
        uint32_t r = nextCandidate();
        while (r != 0 && r <= count_) {
          recno_ = r;
          if (visible(r)) {
            break;
          }
          r = nextCandidate();
        }
        if (r == 0 || r > count_) {
          placeAtEnd();
          return;
        }
        ++moved;
      }
      return;
    }
    if (eof_) {
      if (lastVisible() == 0) {
        placeAtEnd();
        bof_ = true;
        return;
      }
      moved = -1;
    }
    while (moved > n) {
      uint32_t from = recno_;
      uint32_t r = prevCandidate();
      while (r != 0 && r <= count_) {
        recno_ = r;
        if (visible(r)) {
          break;
        }
        r = prevCandidate();
      }
      if (r == 0 || r > count_) {
        // Past the first visible record: back onto it.
        recno_ = from;
        cursorRecno_ = 0;
        if (!visible(from)) {
          if (firstVisible() == 0) {
            placeAtEnd();
          }
        }
        bof_ = true;
        return;
      }
      --moved;
    }
  });
  return moved;
}

bool Table::seek(const Value& key) {
  navigate([this, &key] {
    found_ = false;
    bof_ = false;
    if (indexes_.empty()) {
      placeAtEnd();
      return;
    }
    Index& ix = *indexes_[0].index;
    const Index::Layout& l = ix.layout();
    // The key is cut or blank-filled to the key's width and compared in the
    // key order; found means the landed key begins with it.
    std::string target(l.keyBytes, '\0');
    std::string prefix;
    if (l.type == Index::KeyType::kText) {
      if (!key.isText()) {
        placeAtEnd();
        return;
      }
      std::string_view text(key.text());
      text = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(l.width)));
      textSortKey(text, static_cast<std::size_t>(l.width), target.data());
      prefix = primaryWeights(text);
    } else {
      if (!key.isNumber()) {
        placeAtEnd();
        return;
      }
      numberSortKey(key.number(), target.data());
      prefix = target;
    }
    const std::size_t kb = l.keyBytes;
    auto before = [this, &target, kb](const char* x) {
      return std::memcmp(x, target.data(), kb) < 0 ||
             (!keyLow_.empty() && std::memcmp(x, keyLow_.data(), kb) < 0);
    };
    if (!ix.lowerBound(before, cursor_)) {
      placeAtEnd();
      return;
    }
    cursorVersion_ = ix.version();
    uint32_t r = cursorRecno_ = checkedRecno(ix, ix.recno(cursor_), count_);
    if (!keyHigh_.empty() && std::memcmp(ix.entry(cursor_), keyHigh_.data(), kb) > 0) {
      r = 0;
    }
    while (r != 0 && r <= count_) {
      recno_ = r;
      eof_ = false;
      if (visible(r)) {
        break;
      }
      r = nextCandidate();
    }
    if (r == 0 || r > count_) {
      placeAtEnd();
      return;
    }
    found_ = std::memcmp(ix.entry(cursor_), prefix.data(), prefix.size()) == 0;
  });
  return found_;
}

// ---------------------------------------------------------------------------
// Copies and bulk operations

Status Table::copyRecordTo(const std::string& path) {
  std::string out = resolveName(files_, path);
  if (out == path_) {
    return Status::error(Code::kInUse, "Die Datenbank "_cp + Text::fromUtf8(path) + " ist offen."_cp);
  }
  std::vector<char> rec;
  uint32_t n = 0;
  if (!eof_ && recno_ <= count_) {
    const char* r = record(recno_);
    rec.assign(r, r + header_.recordLength);
    n = 1;
  }
  return writeNewTable(files_, out, header_.structure, options_, rec, n);
}

Status Table::appendFrom(const std::string& path) {
  if (options_.readOnly) {
    return readOnlyError(path_);
  }
  if (resolveName(files_, path) == path_) {
    return Status::error(Code::kInUse, "Die Datenbank "_cp + Text::fromUtf8(path) + " ist offen."_cp);
  }
  auto src = Table::open(files_, path, TableOptions{true, {}});
  if (!src) {
    return src.status();
  }
  Table& s = *src.value();
  if (static_cast<uint64_t>(count_) + s.count_ > kMaxRecords) {
    return fullError();
  }
  const Structure& mine = header_.structure;
  const std::size_t len = header_.recordLength;
  // Everything is converted before anything is appended: all or nothing.
  std::vector<char> records(static_cast<std::size_t>(s.count_) * len, ' ');
  for (uint32_t r = 1; r <= s.count_; ++r) {
    const char* from = s.record(r);
    char* to = &records[(r - 1) * len];
    to[0] = from[0] == dbf::kDeleted ? dbf::kDeleted : dbf::kActive;
    for (int i = 1; i <= mine.count(); ++i) {
      int j = s.structure().find(mine.field(i).name);
      if (j == 0) {
        continue;
      }
      const FieldDesc& fi = mine.field(i);
      const FieldDesc& fj = s.structure().field(j);
      const char* bytes = from + s.structure().offset(j);
      if (fi == fj) {
        std::memcpy(to + mine.offset(i), bytes, static_cast<std::size_t>(fi.length));
      } else if (Status st = encodeField(fi, decodeField(fj, bytes), to + mine.offset(i)); !st) {
        return st;
      }
    }
  }
  if (s.count_ == 0) {
    return Status::ok();
  }
  if (Status st = beginChange(); !st) {
    return st;
  }
  for (uint32_t r = 1; r <= s.count_; ++r) {
    ++count_;
    char* rec = writableRecord(count_);
    std::memcpy(rec, &records[(r - 1) * len], len);
    for (auto& ix : indexes_) {
      std::vector<char> e(ix.index->layout().entrySize());
      entryFor(ix, rec, count_, e.data());
      ix.index->insert(e.data());
    }
  }
  recno_ = count_;
  eof_ = bof_ = found_ = false;
  return repairIndexes();
}

Status Table::sortedCopyTo(const std::string& path, const std::vector<std::string>& fields) {
  std::string out = resolveName(files_, path);
  if (out == path_) {
    return Status::error(Code::kInUse, "Die Datenbank "_cp + Text::fromUtf8(path) + " ist offen."_cp);
  }
  const Structure& s = header_.structure;
  std::vector<int> pos;
  std::size_t keyLen = 0;
  for (const auto& name : fields) {
    int p = s.find(name);
    if (p == 0) {
      return Status::error(Code::kNoSuchField, "Das Feld "_cp + TextView::ofBytes(name) + " gibt es nicht."_cp);
    }
    pos.push_back(p);
    const FieldDesc& f = s.field(p);
    keyLen += f.type == kNumber ? kNumberSortKeyLength
              : f.type == kText ? textSortKeyLength(static_cast<std::size_t>(f.length))
                                : static_cast<std::size_t>(f.length);
  }
  std::vector<uint32_t> kept;
  std::vector<char> keys;
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* rec = record(r);
    if (rec[0] == dbf::kDeleted) {
      continue;
    }
    kept.push_back(r);
    std::size_t at = keys.size();
    keys.resize(at + keyLen);
    for (int p : pos) {
      const FieldDesc& f = s.field(p);
      const char* b = rec + s.offset(p);
      if (f.type == kNumber) {
        numberSortKey(
            parseNumber(std::string_view(b, static_cast<std::size_t>(f.length))).value_or(0.0),
            &keys[at]);
        at += kNumberSortKeyLength;
      } else if (f.type == kText) {
        textSortKey(std::string_view(b, static_cast<std::size_t>(f.length)),
                    static_cast<std::size_t>(f.length), &keys[at]);
        at += textSortKeyLength(static_cast<std::size_t>(f.length));
      } else {
        std::memcpy(&keys[at], b, static_cast<std::size_t>(f.length));
        at += static_cast<std::size_t>(f.length);
      }
    }
  }
  std::vector<uint32_t> order =
      keyLen == 0 ? [&] {
        std::vector<uint32_t> o(kept.size());
        std::iota(o.begin(), o.end(), 0u);
        return o;
      }()
                  : sortedOrder(keys, keyLen);
  const std::size_t len = header_.recordLength;
  std::vector<char> records(order.size() * len);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::memcpy(&records[i * len], record(kept[order[i]]), len);
  }
  return writeNewTable(files_, out, s, options_, records, static_cast<uint32_t>(order.size()));
}

Status Table::forEach(const std::function<Status(Table&)>& action) {
  const uint32_t n = count_;
  for (uint32_t r = 1; r <= n; ++r) {
    goTo(r);
    if (Status st = action(*this); !st) {
      return st;
    }
  }
  placeAtEnd();
  return Status::ok();
}

Status Table::check(const std::function<void(TextView)>& report) {
  int problems = 0;
  const Structure& s = header_.structure;
  for (uint32_t r = 1; r <= count_; ++r) {
    const char* rec = record(r);
    if (rec[0] != dbf::kActive && rec[0] != dbf::kDeleted) {
      report("Satz "_cp + Text::number(r) + ": unbekannte Löschmarke."_cp);
      ++problems;
    }
    for (int i = 1; i <= s.count(); ++i) {
      if (!fieldIsValid(s.field(i), rec + s.offset(i))) {
        report("Satz "_cp + Text::number(r) + ": Feld "_cp + TextView::ofBytes(s.field(i).name) +
               " enthält keinen gültigen Wert."_cp);
        ++problems;
      }
    }
  }
  if (!lastStatus_) {
    report(lastStatus_.message());
    ++problems;
  }
  if (Status st = flush(); !st) {
    return st;
  }
  for (auto& ix : indexes_) {
    const std::size_t e = ix.index->layout().entrySize();
    std::vector<char> expected(static_cast<std::size_t>(count_) * e);
    for (uint32_t r = 1; r <= count_; ++r) {
      entryFor(ix, record(r), r, &expected[(r - 1) * e]);
    }
    std::vector<uint32_t> order = sortedOrder(expected, e);
    std::size_t at = 0;
    bool same = true;
    Status st = ix.index->verify([&](const char* x) {
      if (at >= order.size() || std::memcmp(x, &expected[order[at] * e], e) != 0) {
        same = false;
      }
      ++at;
    });
    if (st && same && at == order.size()) {
      continue;
    }
    ++problems;
    report("Index "_cp + Text::fromUtf8(ix.index->path()) +
           (st ? " passt nicht zur Datenbank"_cp : " ist beschädigt"_cp) + ": wird neu aufgebaut."_cp);
    std::string path = ix.index->path();
    ix.index.reset();
    auto rebuilt = build(path, ix.key);
    if (!rebuilt) {
      return rebuilt.status();
    }
    ix.index = std::move(rebuilt->index);
  }
  cursorRecno_ = 0;
  if (problems > 0) {
    return Status::error(Code::kDamaged, Text::number(problems) + " Fehler gefunden."_cp);
  }
  return Status::ok();
}

}  // namespace vok::store
