/*
 * Keeps a table's keys in a B+ tree of fixed-size, checksummed pages, with page 0 as header and
 * the leaves chained in key order. create() sorts all entries and builds the tree bottom up into a
 * temporary file that publish() renames into place; open() reads just the header, and page() loads
 * nodes on demand and checks them. Lookups go through descend() to a Cursor, which the settle
 * functions move onto an existing entry. insert() and erase() change pages in memory only: call
 * markChanging() before them and flush() after, so that the header on disk is marked clean only
 * around complete pages.
 */
#include "store/index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "crc32.h"
#include "io_error.h"
#include "journal.h"
#include "platform/cp437.h"
#include "platform/little_endian.h"
#include "store/key_order.h"
#include "store/ntx_format.h"
#include "table_private.h"

namespace vok::store {

using namespace vok::literals;
using namespace ntx;

namespace {

using le::get16;
using le::get32;
using le::get64;
using le::put16;
using le::put32;
using le::put64;

// The checksum covers the bytes before kCrcOffset, so sealing has to be the last step after any
// change to them; page() and open() refuse a page whose seal does not match.
void sealPage(char* p) { put32(p + kCrcOffset, crc32c(p, kCrcOffset)); }
bool sealed(const char* p) { return get32(p + kCrcOffset) == crc32c(p, kCrcOffset); }

Status damagedIndex(const std::string& path) {
  return Status::error(Code::kDamaged,
                       "Die Indexdatei "_cp + Text::fromUtf8(path) + " ist beschädigt."_cp);
}
// Used by open() as long as the magic has not been recognised; once it has, a bad header counts as
// damaged instead.
Status foreignIndex(const std::string& path) {
  return Status::error(Code::kForeign, "Die Datei "_cp + Text::fromUtf8(path) +
                                           " ist keine Indexdatei dieses Programms."_cp);
}
using detail::directoryOf;

}  // namespace

// One page as it lies on disk, read and written through offsets. The setters leave `dirty` alone:
// whoever changes a loaded page must set it, or flush() passes the page over.
struct Index::Page {
  std::array<char, kPageSize> b{};
  bool dirty = false;

  uint8_t kind() const { return static_cast<uint8_t>(b[kPageKind]); }
  int count() const { return get16(&b[kPageCount]); }
  void setCount(int n) { put16(&b[kPageCount], static_cast<uint16_t>(n)); }
  // Page number of the following leaf; 0 ends the chain, which is unambiguous because page 0 is
  // the header. prev() works the same way.
  uint32_t next() const { return get32(&b[kPageNext]); }
  uint32_t prev() const { return get32(&b[kPagePrev]); }
  void setNext(uint32_t v) { put32(&b[kPageNext], v); }
  void setPrev(uint32_t v) { put32(&b[kPagePrev], v); }
  // Leaf entries.
  char* leafEntry(int i, std::size_t e) { return &b[kPageData + static_cast<std::size_t>(i) * e]; }
  // Inner: child 0, then (entry, child) pairs.
  char* innerEntry(int i, std::size_t e) {
    return &b[kPageData + 4 + static_cast<std::size_t>(i) * (e + 4)];
  }
  // Each child after the first is stored right behind the entry that separates it from its left
  // neighbour. With e = 14, child 0 is at kPageData, entry 0 at +4, child 1 at +18 and entry 1 at
  // +22. A node with count() entries therefore has count() + 1 children.
  uint32_t child(int i, std::size_t e) {
    return i == 0 ? get32(&b[kPageData]) : get32(innerEntry(i - 1, e) + e);
  }
  void setChild(int i, std::size_t e, uint32_t v) {
    put32(i == 0 ? &b[kPageData] : innerEntry(i - 1, e) + e, v);
  }
};

// Defined here because pages_ owns Page objects, and Page is complete only in this file. Nothing
// is flushed: changes not yet written by flush() are lost.
Index::~Index() = default;

// Only text keys have a width of their own; for numbers it is stored as 0 and the sort key has a
// fixed length.
Index::Layout Index::layoutFor(KeyType type, int width) {
  Layout l;
  l.type = type;
  l.width = type == KeyType::kText ? width : 0;
  l.keyBytes = type == KeyType::kText ? textSortKeyLength(static_cast<std::size_t>(width))
                                      : kNumberSortKeyLength;
  return l;
}

// Reads and checks the header only. The tree pages stay unread until page() asks for them, so a
// damaged node shows up later, at its first use.
Result<std::unique_ptr<Index>> Index::open(Files& files, const std::string& path, OpenMode mode) {
  auto file = files.open(path, mode);
  if (!file) {
    // Taken before exists() is asked, so that the error reported is the one of the failed open.
    int err = files.lastErrno();
    if (!files.exists(path)) {
      return Status::error(Code::kNotFound,
                           "Die Indexdatei "_cp + Text::fromUtf8(path) + " gibt es nicht."_cp);
    }
    return ioFailure(IoStep::kOpen, path, err);
  }
  int64_t size = file->size();
  std::array<char, kPageSize> h{};
  if (size < static_cast<int64_t>(kPageSize) ||
      file->readAt(0, h.data(), kPageSize) != static_cast<long>(kPageSize)) {
    return foreignIndex(path);
  }
  // The magic comes before the checksum: a file of another kind is reported as foreign, and only
  // one that carries the magic can be reported as damaged.
  if (std::memcmp(h.data() + kHdrMagic, kMagic, sizeof kMagic) != 0) {
    return foreignIndex(path);
  }
  if (!sealed(h.data()) || get16(&h[kHdrVersion]) != kFormatVersion ||
      get16(&h[kHdrPageSize]) != kPageSize) {
    return damagedIndex(path);
  }
  std::unique_ptr<Index> ix(new Index());
  char type = h[kHdrKeyType];
  int width = get16(&h[kHdrKeyWidth]);
  if ((type != 'C' && type != 'N') || (type == 'C' && (width < 1 || width > int{kMaxKeyWidth}))) {
    return damagedIndex(path);
  }
  ix->layout_ = layoutFor(static_cast<KeyType>(type), width);
  ix->clean_ = ix->cleanOnDisk_ = h[kHdrClean] == 1;
  ix->height_ = get16(&h[kHdrHeight]);
  ix->root_ = get32(&h[kHdrRoot]);
  ix->pageCount_ = get32(&h[kHdrPageCount]);
  ix->entryCount_ = get32(&h[kHdrEntryCount]);
  ix->stamp_.generation = get32(&h[kHdrStampGeneration]);
  ix->stamp_.recordCount = get32(&h[kHdrStampRecords]);
  ix->stamp_.fileSize = get64(&h[kHdrStampSize]);
  ix->stamp_.modified = static_cast<int64_t>(get64(&h[kHdrStampTime]));
  // Without the flag the stamp keeps no checksum at all, which is different from a checksum of 0.
  if (h[kHdrStampHasChecksum] == 1) {
    ix->stamp_.checksum = get32(&h[kHdrStampChecksum]);
  }
  std::size_t keyLen = get16(&h[kHdrKeyTextLength]);
  // Later code relies on these bounds: at least the header and one leaf, a root inside the file,
  // and an entry size equal to the one the layout gives, since all offsets in a page follow from
  // it. The file may be longer than pageCount_ pages, but not shorter.
  if (get16(&h[kHdrEntrySize]) != ix->layout_.entrySize() || ix->height_ < 1 ||
      ix->height_ > kMaxHeight || ix->pageCount_ < 2 || ix->root_ < 1 ||
      ix->root_ >= ix->pageCount_ ||
      static_cast<uint64_t>(ix->pageCount_) * kPageSize > static_cast<uint64_t>(size) ||
      keyLen == 0 || keyLen > kMaxKeyText) {
    return damagedIndex(path);
  }
  ix->keyText_.assign(&h[kHdrKeyText], keyLen);
  ix->files_ = &files;
  ix->path_ = path;
  ix->file_ = std::move(file);
  // One empty slot per page; page() fills a slot when its page is first needed.
  ix->pages_.resize(ix->pageCount_);
  return ix;
}

namespace {

// The entries in key order: an eight-byte prefix decides most comparisons
// without memcmp.
std::vector<const char*> sortedEntries(const std::vector<char>& entries, std::size_t e) {
  const std::size_t n = entries.size() / e;
  struct Item {
    uint64_t prefix;
    uint32_t at;
  };
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    uint64_t p = 0;
    const char* x = &entries[i * e];
    for (std::size_t k = 0; k < 8; ++k) {
      // Packed with the first byte highest, so comparing two prefixes as integers gives the same
      // order as memcmp on those bytes: "AB" starts 0x4142 and sorts before "B", 0x42. Entries
      // shorter than eight bytes are filled up with zeros.
      p = p << 8 | static_cast<uint8_t>(k < e ? x[k] : 0);
    }
    items[i] = {p, static_cast<uint32_t>(i)};
  }
  const char* base = entries.data();
  std::sort(items.begin(), items.end(), [base, e](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) {
      return a.prefix < b.prefix;
    }
    // Reached with equal prefixes only, so the comparison goes on at byte 8. An entry of eight
    // bytes or less has been compared in full, and equal items must yield false for std::sort.
    return e > 8 && std::memcmp(base + a.at * e + 8, base + b.at * e + 8, e - 8) < 0;
  });
  std::vector<const char*> sorted(n);
  for (std::size_t i = 0; i < n; ++i) {
    sorted[i] = base + static_cast<std::size_t>(items[i].at) * e;
  }
  return sorted;
}

}  // namespace

// The leaves are pages 1 to L, full but for the last, chained in order;
// they are made only as they are written (writeNew()): the levels above
// need no more of them than their first entries.
std::vector<Index::Subtree> Index::planLeaves(const std::vector<const char*>& sorted) {
  const std::size_t n = sorted.size();
  const std::size_t leafCap = leafCapacity(layout_.entrySize());
  // Rounds up: with 50 entries to a leaf, 100 entries give 2 leaves and 101 give 3.
  const std::size_t leaves = n == 0 ? 1 : (n - 1) / leafCap + 1;  // one even without entries
  std::vector<Subtree> level(leaves);
  for (std::size_t l = 0; l < leaves; ++l) {
    // The null pointer occurs only for the single leaf of an empty index; buildInnerLevels() then
    // has no level to build and never copies from it.
    level[l] = {static_cast<uint32_t>(l + 1), l * leafCap < n ? sorted[l * leafCap] : nullptr};
  }
  // Slot 0 is the header. The leaf slots stay empty, and the inner pages that newPage() appends
  // get the numbers after the last leaf.
  pages_.resize(leaves + 1);
  pageCount_ = static_cast<uint32_t>(leaves + 1);
  leafCount_ = pageCount_ - 1;
  height_ = 1;
  return level;
}

// Groups the nodes of one level under parents until a single node is left, which becomes the root.
// A separator is the first entry of the subtree to its right; the first entry of a node's leftmost
// subtree is not stored in the node but handed up, for the level above to use as its separator.
void Index::buildInnerLevels(std::vector<Subtree> level) {
  const std::size_t e = layout_.entrySize();
  const std::size_t innerCap = innerCapacity(e);
  while (level.size() > 1) {
    std::vector<Subtree> up;
    for (std::size_t i = 0; i < level.size();) {
      Page* p = newPage(kInner);
      uint32_t no = pageCount_ - 1;
      std::size_t take = std::min(innerCap + 1, level.size() - i);
      // With room for 4 children, 9 nodes are split 4, 3, 2 instead of 4, 4, 1: a parent with one
      // child would have no separator.
      if (level.size() - i - take == 1) {
        --take;  // never leave a single child for the last node
      }
      p->setChild(0, e, level[i].page);
      for (std::size_t k = 1; k < take; ++k) {
        std::memcpy(p->innerEntry(static_cast<int>(k - 1), e), level[i + k].first, e);
        p->setChild(static_cast<int>(k), e, level[i + k].page);
      }
      p->setCount(static_cast<int>(take - 1));
      up.push_back({no, level[i].first});
      i += take;
    }
    level = std::move(up);
    ++height_;
  }
  root_ = level[0].page;
}

// Writes the header, then the leaves straight from `sorted`, then the inner pages made before.
// root_, height_ and pageCount_ must be final by now, because the header goes out in the first
// block.
Status Index::writeNew(bool clean, const std::vector<const char*>& sorted) {
  const std::string tmp = temporaryPath(path_);
  auto file = files_->create(tmp);
  if (!file) {
    return ioFailure(IoStep::kCreate, tmp, files_->lastErrno());
  }
  clean_ = clean;
  // Drops the file before removing its temporary name. The error number comes in as an argument,
  // since it has to be read from the file while that still exists.
  auto fail = [&](IoStep step, int err) {
    file.reset();
    (void)files_->remove(tmp);
    return ioFailure(step, tmp, err);
  };
  const std::size_t e = layout_.entrySize();
  const std::size_t leafCap = leafCapacity(e);
  // In blocks of pages: each is let go once written, so that the new index
  // holds no more in memory than one just opened.
  constexpr uint32_t kPagesPerWrite = 64;
  std::vector<char> block(kPagesPerWrite * kPageSize);
  for (uint32_t first = 0; first < pageCount_; first += kPagesPerWrite) {
    const uint32_t end = std::min(pageCount_, first + kPagesPerWrite);
    // The buffer is used again for each block; without this, a leaf that is not full would carry
    // bytes of an earlier page behind its entries.
    std::fill(block.begin(), block.end(), 0);
    for (uint32_t i = first; i < end; ++i) {
      char* to = &block[static_cast<std::size_t>(i - first) * kPageSize];
      if (i == 0) {
        const std::string header = encodeHeader();
        std::memcpy(to, header.data(), kPageSize);
        continue;
      }
      if (i <= leafCount_) {
        const std::size_t from = (i - 1) * leafCap;
        // The inner min keeps the subtraction from wrapping below zero. With 50 entries to a leaf
        // and 120 in all, page 3 starts at entry 100 and takes 20; the single leaf of an empty
        // index takes 0.
        const std::size_t take = std::min(leafCap, sorted.size() - std::min(from, sorted.size()));
        to[kPageKind] = static_cast<char>(kLeaf);
        put16(to + kPageCount, static_cast<uint16_t>(take));
        put32(to + kPagePrev, i > 1 ? i - 1 : 0);
        put32(to + kPageNext, i < leafCount_ ? i + 1 : 0);
        for (std::size_t k = 0; k < take; ++k) {
          std::memcpy(to + kPageData + k * e, sorted[from + k], e);
        }
      } else {
        std::memcpy(to, pages_[i]->b.data(), kPageSize);
        // Its content is in the block now; if the page is needed later, page() reads it back from
        // the file.
        pages_[i].reset();
      }
      sealPage(to);
    }
    const std::size_t bytes = static_cast<std::size_t>(end - first) * kPageSize;
    if (file->writeAt(static_cast<uint64_t>(first) * kPageSize, block.data(), bytes) !=
        static_cast<long>(bytes)) {
      return fail(IoStep::kWrite, file->lastErrno());
    }
  }
  if (!file->sync()) {
    return fail(IoStep::kSync, file->lastErrno());
  }
  // From here on pages are read through the handle of the temporary file, before as well as after
  // publish() renames it. Until then the file at path_ is untouched.
  file_ = std::move(file);
  cleanOnDisk_ = clean;
  unpublished_ = true;
  return Status::ok();
}

// With `publish` false the new index can be used at once but lies under its temporary name; the
// caller then has to end with publish() or discard(). `entries` must hold whole entries of
// layout.entrySize() bytes, in any order.
Result<std::unique_ptr<Index>> Index::create(Files& files, const std::string& path,
                                             const std::string& keyText, const Layout& layout,
                                             const std::vector<char>& entries,
                                             const TableStamp& stamp, bool clean, bool publish) {
  if (keyText.empty() || keyText.size() > kMaxKeyText ||
      (layout.type == KeyType::kText && (layout.width < 1 || layout.width > int{kMaxKeyWidth}))) {
    return Status::error(Code::kBadExpression, "Der Schlüssel \""_cp + TextView::ofBytes(keyText) +
                                                   "\" lässt sich nicht indizieren."_cp);
  }
  const std::vector<const char*> sorted = sortedEntries(entries, layout.entrySize());

  std::unique_ptr<Index> ix(new Index());
  ix->files_ = &files;
  ix->path_ = path;
  ix->keyText_ = keyText;
  ix->layout_ = layout;
  ix->stamp_ = stamp;
  ix->entryCount_ = static_cast<uint32_t>(sorted.size());
  ix->pages_.resize(1);  // the header
  ix->pageCount_ = 1;
  // Full leaves, chained, then the inner levels bottom up; header and pages
  // written in blocks under the temporary name, synced, then renamed over
  // the old file.
  ix->buildInnerLevels(ix->planLeaves(sorted));
  if (Status st = ix->writeNew(clean, sorted); !st) {
    return st;
  }
  if (publish) {
    if (Status st = ix->publish(); !st) {
      // Removes the temporary file if the rename failed. If only the directory sync failed, the
      // rename has already taken place, discard() does nothing and the new file stays at its path.
      ix->discard();
      return st;
    }
  }
  return ix;
}

Status Index::publish() {
  if (!unpublished_) {
    return Status::ok();
  }
  if (!files_->rename(temporaryPath(path_), path_)) {
    return ioFailure(IoStep::kRename, path_, files_->lastErrno());
  }
  // Cleared before the directory is synced: the temporary name is gone with the rename, so a later
  // discard() must not act on it.
  unpublished_ = false;
  if (!files_->syncDirectory(directoryOf(path_))) {
    return ioFailure(IoStep::kSync, directoryOf(path_), files_->lastErrno());
  }
  return Status::ok();
}

// Gives up an index that was not published. The file is let go as well, so afterwards page() can
// return only pages already in memory and treats any other as damage.
void Index::discard() {
  if (unpublished_) {
    file_.reset();
    (void)files_->remove(temporaryPath(path_));
    unpublished_ = false;
  }
}

// Appends a page, whose number is then pageCount_ - 1. Pages are held by pointer, so Page pointers
// the caller already has stay valid when pages_ grows.
Index::Page* Index::newPage(uint8_t kind) {
  auto p = std::make_unique<Page>();
  p->b[kPageKind] = static_cast<char>(kind);
  p->dirty = true;
  pages_.push_back(std::move(p));
  ++pageCount_;
  return pages_.back().get();
}

// The one way to a tree page. A page is read at its first use, checked and then kept. Null means
// that the index is now marked damaged, and from then on every call returns null, so callers only
// have to pass the failure on.
Index::Page* Index::page(uint32_t n, uint8_t kind) {
  if (damaged_ || n == 0 || n >= pageCount_) {
    setDamaged();
    return nullptr;
  }
  if (!pages_[n]) {
    auto p = std::make_unique<Page>();
    if (!file_ ||
        file_->readAt(static_cast<uint64_t>(n) * kPageSize, p->b.data(), kPageSize) !=
            static_cast<long>(kPageSize) ||
        !sealed(p->b.data())) {
      setDamaged();
      return nullptr;
    }
    const std::size_t e = layout_.entrySize();
    uint8_t k = p->kind();
    int count = p->count();
    bool ok = false;
    if (k == kLeaf) {
      // The count is checked before any entry is looked at, since a wrong one would lead the loops
      // below outside the page. Entries must rise strictly: two equal ones cannot occur, as each
      // ends in its record number.
      ok = static_cast<std::size_t>(count) <= leafCapacity(e) && p->next() < pageCount_ &&
           p->prev() < pageCount_ && p->next() != n && p->prev() != n;
      for (int i = 1; ok && i < count; ++i) {
        ok = std::memcmp(p->leafEntry(i - 1, e), p->leafEntry(i, e), e) < 0;
      }
    } else if (k == kInner) {
      ok = static_cast<std::size_t>(count) <= innerCapacity(e);
      for (int i = 0; ok && i <= count; ++i) {
        uint32_t c = p->child(i, e);
        ok = c >= 1 && c < pageCount_ && c != n;
      }
      for (int i = 1; ok && i < count; ++i) {
        ok = std::memcmp(p->innerEntry(i - 1, e), p->innerEntry(i, e), e) < 0;
      }
    }
    if (!ok) {
      setDamaged();
      return nullptr;
    }
    pages_[n] = std::move(p);
  }
  Page* p = pages_[n].get();
  // Checked at every call, not just on loading: a child number that leads to the wrong level would
  // otherwise have a leaf read as an inner node.
  if (p->kind() != kind) {
    setDamaged();
    return nullptr;
  }
  return p;
}

// Finds the first entry for which `before` is false, by binary search in every node. `before` must
// be true for a leading run of the key order and false from there on. The slot may equal the
// leaf's count: with leaves 1 3 and 5 7 and separator 5, a search for 5 goes left and stops behind
// 3, and settleForward() then moves on to the 5. `path` and `slots` are given together or not at
// all.
bool Index::descend(const std::function<bool(const char*)>& before, std::vector<uint32_t>* path,
                    std::vector<int>* slots, Cursor& c) {
  const std::size_t e = layout_.entrySize();
  uint32_t n = root_;
  for (uint32_t level = 0; level + 1 < height_; ++level) {
    Page* p = page(n, kInner);
    if (!p) {
      return false;
    }
    int lo = 0, hi = p->count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (before(p->innerEntry(mid, e))) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // Keeps the node and the index of the child taken, which is where insertIntoParent() puts a
    // new separator if that child splits.
    if (path) {
      path->push_back(n);
      slots->push_back(lo);
    }
    n = p->child(lo, e);
  }
  Page* leaf = page(n, kLeaf);
  if (!leaf) {
    return false;
  }
  int lo = 0, hi = leaf->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (before(leaf->leafEntry(mid, e))) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  c = {n, lo};
  return true;
}

// Moves a cursor that stands behind the last entry of its leaf to the next entry, passing over
// leaves that erase() has emptied. false means either the end of the chain or damage; only damage
// marks the index.
bool Index::settleForward(Cursor& c) {
  for (uint32_t guard = 0; guard <= pageCount_; ++guard) {
    Page* p = page(c.page, kLeaf);
    if (!p) {
      return false;
    }
    if (c.slot < p->count()) {
      return true;
    }
    if (p->next() == 0) {
      return false;
    }
    c = {p->next(), 0};
  }
  setDamaged();  // a loop in the leaf chain
  return false;
}

// The counterpart towards the front. A slot behind the end is first drawn back to the last entry;
// an empty leaf gives slot -1 and so leads on to the one before it.
bool Index::settleBackward(Cursor& c) {
  for (uint32_t guard = 0; guard <= pageCount_; ++guard) {
    Page* p = page(c.page, kLeaf);
    if (!p) {
      return false;
    }
    if (c.slot >= p->count()) {
      c.slot = p->count() - 1;
    }
    if (c.slot >= 0) {
      return true;
    }
    if (p->prev() == 0) {
      return false;
    }
    Page* q = page(p->prev(), kLeaf);
    if (!q) {
      return false;
    }
    c = {p->prev(), q->count() - 1};
  }
  setDamaged();
  return false;
}

bool Index::first(Cursor& c) {
  return descend([](const char*) { return false; }, nullptr, nullptr, c) && settleForward(c);
}

bool Index::last(Cursor& c) {
  // Always true takes the rightmost child at each level and ends behind the last entry, hence the
  // step back below.
  if (!descend([](const char*) { return true; }, nullptr, nullptr, c)) {
    return false;
  }
  c.slot -= 1;
  return settleBackward(c);
}

bool Index::next(Cursor& c) {
  ++c.slot;
  return settleForward(c);
}

bool Index::prev(Cursor& c) {
  --c.slot;
  return settleBackward(c);
}

// Passes on record numbers from the cursor to the end, or until `each` returns false. The page and
// its count are fetched once per leaf, so `each` must not insert or erase.
void Index::forEachRecno(Cursor c, const std::function<bool(uint32_t recno)>& each) {
  const std::size_t e = layout_.entrySize();
  for (uint32_t guard = 0; guard <= pageCount_ && settleForward(c); ++guard) {
    Page* p = page(c.page, kLeaf);  // settled on it: held
    // Ends with the slot equal to the count, which makes the next settleForward() go on to the
    // following leaf.
    for (const int n = p->count(); c.slot < n; ++c.slot) {
      const auto* x = reinterpret_cast<const uint8_t*>(p->leafEntry(c.slot, e) + layout_.keyBytes);
      if (!each(static_cast<uint32_t>(x[0]) << 24 | static_cast<uint32_t>(x[1]) << 16 |
                static_cast<uint32_t>(x[2]) << 8 | static_cast<uint32_t>(x[3]))) {
        return;
      }
    }
  }
}

bool Index::lowerBound(const std::function<bool(const char*)>& before, Cursor& c) {
  return descend(before, nullptr, nullptr, c) && settleForward(c);
}

// Points into the page itself, so an insert or erase there can change what it shows. For an
// invalid cursor the index is marked damaged and a block of zeros returned, so that callers can
// compare and read without a null check.
const char* Index::entry(const Cursor& c) {
  Page* p = page(c.page, kLeaf);
  if (!p || c.slot < 0 || c.slot >= p->count()) {
    setDamaged();
    static const std::array<char, kPageSize> kZero{};
    return kZero.data();
  }
  return p->leafEntry(c.slot, layout_.entrySize());
}

// The record number follows the key with its highest byte first, so memcmp on whole entries sorts
// equal keys by record number. The bytes 00 00 01 2C give 300.
uint32_t Index::recno(const Cursor& c) {
  const char* x = entry(c) + layout_.keyBytes;
  return static_cast<uint32_t>(static_cast<uint8_t>(x[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(x[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(x[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(x[3]));
}

// Changes pages in memory only; flush() writes them. A full leaf is split, and the split goes up
// through insertIntoParent() as far as the parents are full too.
Status Index::insert(const char* entry) {
  const std::size_t e = layout_.entrySize();
  std::vector<uint32_t> path;
  std::vector<int> slots;
  Cursor c;
  auto before = [entry, e](const char* x) { return std::memcmp(x, entry, e) < 0; };
  if (!descend(before, &path, &slots, c)) {
    return damagedIndex(path_);
  }
  Page* leaf = page(c.page, kLeaf);
  int count = leaf->count();
  int pos = c.slot;
  if (pos < count && std::memcmp(leaf->leafEntry(pos, e), entry, e) == 0) {
    setDamaged();  // the record is in the index twice
    return damagedIndex(path_);
  }
  ++version_;
  ++entryCount_;
  leaf->dirty = true;
  if (static_cast<std::size_t>(count) < leafCapacity(e)) {
    std::memmove(leaf->leafEntry(pos + 1, e), leaf->leafEntry(pos, e),
                 static_cast<std::size_t>(count - pos) * e);
    std::memcpy(leaf->leafEntry(pos, e), entry, e);
    leaf->setCount(count + 1);
    return Status::ok();
  }
  // Split. Appending at the end of a leaf starts a new one instead of halving,
  // so entries that arrive in order fill their leaves.
  uint32_t leafNo = c.page;
  Page* right = newPage(kLeaf);
  uint32_t rightNo = pageCount_ - 1;
  if (pos == count) {
    std::memcpy(right->leafEntry(0, e), entry, e);
    right->setCount(1);
  } else {
    // A full leaf of 5 keeps 2 and moves 3. An entry for slot 2 then goes to the end of the left
    // leaf, one for slot 4 to slot 2 of the right.
    int half = count / 2;
    int moved = count - half;
    std::memcpy(right->leafEntry(0, e), leaf->leafEntry(half, e),
                static_cast<std::size_t>(moved) * e);
    leaf->setCount(half);
    right->setCount(moved);
    Page* into = pos <= half ? leaf : right;
    int at = pos <= half ? pos : pos - half;
    int n = into->count();
    std::memmove(into->leafEntry(at + 1, e), into->leafEntry(at, e),
                 static_cast<std::size_t>(n - at) * e);
    std::memcpy(into->leafEntry(at, e), entry, e);
    into->setCount(n + 1);
  }
  // The new leaf goes between the old one and its successor, so up to four links change, the last
  // of them in a third page. If that page cannot be had, page() has marked the index damaged, and
  // flush() will not write the half-made chain.
  uint32_t oldNext = leaf->next();
  right->setNext(oldNext);
  right->setPrev(leafNo);
  leaf->setNext(rightNo);
  if (oldNext != 0) {
    Page* after = page(oldNext, kLeaf);
    if (!after) {
      return damagedIndex(path_);
    }
    after->setPrev(rightNo);
    after->dirty = true;
  }
  std::array<char, kPageSize> sep{};
  std::memcpy(sep.data(), right->leafEntry(0, e), e);
  return insertIntoParent(path, slots, static_cast<int>(path.size()) - 1, sep.data(), rightNo);
}

// Enters the new page `rightNo` to the right of the child that was split, with `sep` between them.
// `level` counts down from the lowest inner node; below 0 the root itself was split, and a new
// root is put over the two halves.
Status Index::insertIntoParent(std::vector<uint32_t>& path, std::vector<int>& slots, int level,
                               const char* sep, uint32_t rightNo) {
  const std::size_t e = layout_.entrySize();
  if (level < 0) {
    if (height_ >= kMaxHeight) {
      setDamaged();
      return damagedIndex(path_);
    }
    uint32_t oldRoot = root_;
    Page* r = newPage(kInner);
    r->setChild(0, e, oldRoot);
    std::memcpy(r->innerEntry(0, e), sep, e);
    r->setChild(1, e, rightNo);
    r->setCount(1);
    root_ = pageCount_ - 1;
    ++height_;
    return Status::ok();
  }
  Page* p = page(path[level], kInner);
  if (!p) {
    return damagedIndex(path_);
  }
  p->dirty = true;
  int idx = slots[level];
  int count = p->count();
  if (static_cast<std::size_t>(count) < innerCapacity(e)) {
    // Moves (entry, child) pairs. The child that was split belongs to the entry before idx and
    // stays where it is: children A B C with B split into B and R become A B R C.
    std::memmove(p->innerEntry(idx + 1, e), p->innerEntry(idx, e),
                 static_cast<std::size_t>(count - idx) * (e + 4));
    std::memcpy(p->innerEntry(idx, e), sep, e);
    p->setChild(idx + 1, e, rightNo);
    p->setCount(count + 1);
    return Status::ok();
  }
  // Split the inner node around its middle entry, which moves up.
  std::vector<char> seps;
  std::vector<uint32_t> children;
  for (int i = 0; i < count; ++i) {
    if (i == idx) {
      seps.insert(seps.end(), sep, sep + e);
    }
    seps.insert(seps.end(), p->innerEntry(i, e), p->innerEntry(i, e) + e);
  }
  if (idx == count) {
    seps.insert(seps.end(), sep, sep + e);
  }
  for (int i = 0; i <= count; ++i) {
    children.push_back(p->child(i, e));
    if (i == idx) {
      children.push_back(rightNo);
    }
  }
  // With 5 separators and 6 children, mid is 2: the left node keeps separators 0 and 1 with
  // children 0 to 2, separator 2 moves up, and the right node gets separators 3 and 4 with
  // children 3 to 5.
  int m = count + 1;  // separators now
  int mid = m / 2;
  Page* r = newPage(kInner);
  uint32_t newNo = pageCount_ - 1;
  p = page(path[level], kInner);
  p->setChild(0, e, children[0]);
  for (int i = 0; i < mid; ++i) {
    std::memcpy(p->innerEntry(i, e), &seps[static_cast<std::size_t>(i) * e], e);
    p->setChild(i + 1, e, children[i + 1]);
  }
  p->setCount(mid);
  r->setChild(0, e, children[mid + 1]);
  for (int i = mid + 1; i < m; ++i) {
    std::memcpy(r->innerEntry(i - mid - 1, e), &seps[static_cast<std::size_t>(i) * e], e);
    r->setChild(i - mid, e, children[i + 1]);
  }
  r->setCount(m - mid - 1);
  std::vector<char> up(&seps[static_cast<std::size_t>(mid) * e],
                       &seps[static_cast<std::size_t>(mid) * e] + e);
  return insertIntoParent(path, slots, level - 1, up.data(), newNo);
}

// Removes exactly this entry, key and record number; one that is not there counts as damage.
// Leaves are never merged: an emptied one stays in the tree and the chain, and its separator stays
// valid as a bound.
Status Index::erase(const char* entry) {
  const std::size_t e = layout_.entrySize();
  Cursor c;
  auto before = [entry, e](const char* x) { return std::memcmp(x, entry, e) < 0; };
  if (!lowerBound(before, c) || std::memcmp(this->entry(c), entry, e) != 0) {
    setDamaged();
    return damagedIndex(path_);
  }
  Page* leaf = page(c.page, kLeaf);
  int count = leaf->count();
  std::memmove(leaf->leafEntry(c.slot, e), leaf->leafEntry(c.slot + 1, e),
               static_cast<std::size_t>(count - c.slot - 1) * e);
  leaf->setCount(count - 1);
  leaf->dirty = true;
  --entryCount_;
  ++version_;
  return Status::ok();
}

// Takes clean_, root_ and the counts as they are at this moment, so they must be set before the
// call. The rest of the page is zero, and the seal comes last because it covers the fields.
std::string Index::encodeHeader() const {
  std::string h(kPageSize, '\0');
  std::memcpy(&h[kHdrMagic], kMagic, sizeof kMagic);
  put16(&h[kHdrVersion], kFormatVersion);
  put16(&h[kHdrPageSize], static_cast<uint16_t>(kPageSize));
  h[kHdrKeyType] = static_cast<char>(layout_.type);
  h[kHdrClean] = clean_ ? 1 : 0;
  put16(&h[kHdrKeyWidth], static_cast<uint16_t>(layout_.width));
  put16(&h[kHdrEntrySize], static_cast<uint16_t>(layout_.entrySize()));
  put16(&h[kHdrHeight], static_cast<uint16_t>(height_));
  put32(&h[kHdrRoot], root_);
  put32(&h[kHdrPageCount], pageCount_);
  put32(&h[kHdrEntryCount], entryCount_);
  put32(&h[kHdrStampGeneration], stamp_.generation);
  put32(&h[kHdrStampRecords], stamp_.recordCount);
  put64(&h[kHdrStampSize], stamp_.fileSize);
  put64(&h[kHdrStampTime], static_cast<uint64_t>(stamp_.modified));
  if (stamp_.checksum) {
    put32(&h[kHdrStampChecksum], *stamp_.checksum);
    h[kHdrStampHasChecksum] = 1;
  }
  put16(&h[kHdrKeyTextLength], static_cast<uint16_t>(keyText_.size()));
  std::memcpy(&h[kHdrKeyText], keyText_.data(), keyText_.size());
  sealPage(h.data());
  return h;
}

Status Index::writeHeader(Journal& journal) {
  std::string h = encodeHeader();
  if (!journal.write(*file_, 0, h.data(), kPageSize)) {
    return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
  }
  if (!file_->sync()) {
    return ioFailure(IoStep::kSync, path_, file_->lastErrno());
  }
  return Status::ok();
}

// Has to run before the first change: the header it writes should still describe the pages on
// disk, and a flush that breaks off must not leave one marked clean. Further calls write nothing
// until a flush has made the header clean again.
Status Index::markChanging(Journal& journal) {
  clean_ = false;
  if (!cleanOnDisk_) {
    return Status::ok();
  }
  if (Status st = writeHeader(journal); !st) {
    return st;
  }
  cleanOnDisk_ = false;
  return Status::ok();
}

// Writes the changed pages, syncs them and only then writes the header with the clean mark and the
// new stamp. In the reverse order a crash could leave a clean header over pages that never
// arrived.
Status Index::flush(const TableStamp& stamp, Journal& journal) {
  if (damaged_) {
    return damagedIndex(path_);
  }
  bool any = false;
  for (uint32_t i = 1; i < pageCount_; ++i) {
    Page* p = pages_[i].get();
    if (p && p->dirty) {
      sealPage(p->b.data());
      if (!journal.write(*file_, static_cast<uint64_t>(i) * kPageSize, p->b.data(), kPageSize)) {
        return ioFailure(IoStep::kWrite, path_, file_->lastErrno());
      }
      p->dirty = false;
      any = true;
    }
  }
  // An unchanged tree still needs its header written if the table's stamp differs, or if
  // markChanging() ran and no page was changed after it.
  if (!any && cleanOnDisk_ && stamp == stamp_) {
    return Status::ok();
  }
  if (any && !file_->sync()) {
    return ioFailure(IoStep::kSync, path_, file_->lastErrno());
  }
  stamp_ = stamp;
  clean_ = true;
  if (Status st = writeHeader(journal); !st) {
    return st;
  }
  cleanOnDisk_ = true;
  return Status::ok();
}

// Checks the whole tree and passes each entry to `each` in key order. The calls are made during
// the walk, so `each` may have seen entries before an error is returned.
Status Index::verify(const std::function<void(const char*)>& each) {
  const std::size_t e = layout_.entrySize();
  std::vector<char> seen(pageCount_, 0);
  std::vector<uint32_t> leaves;
  // Walk the tree: every page once, levels consistent, children within their
  // separators.
  struct Frame {
    uint32_t page;
    uint32_t level;
    std::vector<char> low, high;  // empty: unbounded
  };
  std::vector<Frame> stack{{root_, 0, {}, {}}};
  while (!stack.empty()) {
    Frame f = std::move(stack.back());
    stack.pop_back();
    // A page met twice means two parents or a loop; refusing it also makes sure that the walk
    // ends.
    if (f.page == 0 || f.page >= pageCount_ || seen[f.page]) {
      return damagedIndex(path_);
    }
    seen[f.page] = 1;
    bool leafLevel = f.level + 1 == height_;
    Page* p = page(f.page, leafLevel ? kLeaf : kInner);
    if (!p) {
      return damagedIndex(path_);
    }
    auto within = [&](const char* x) {
      return (f.low.empty() || std::memcmp(x, f.low.data(), e) >= 0) &&
             (f.high.empty() || std::memcmp(x, f.high.data(), e) <= 0);
    };
    if (leafLevel) {
      for (int i = 0; i < p->count(); ++i) {
        if (!within(p->leafEntry(i, e))) {
          return damagedIndex(path_);
        }
      }
      leaves.push_back(f.page);
      continue;
    }
    // Children pushed right to left, so leaves come out left to right.
    for (int i = p->count(); i >= 0; --i) {
      // Starts with the parent's bounds and narrows them by the separators on either side: with
      // separators 10 and 20, child 1 gets 10 to 20, while child 0 keeps the parent's lower bound
      // and gets 10 as its upper one.
      Frame c{p->child(i, e), f.level + 1, f.low, f.high};
      if (i > 0) {
        if (!within(p->innerEntry(i - 1, e))) {
          return damagedIndex(path_);
        }
        c.low.assign(p->innerEntry(i - 1, e), p->innerEntry(i - 1, e) + e);
      }
      if (i < p->count()) {
        c.high.assign(p->innerEntry(i, e), p->innerEntry(i, e) + e);
      }
      stack.push_back(std::move(c));
    }
  }
  // The leaf chain must run through the same leaves in the same order.
  std::vector<char> last;
  uint32_t count = 0;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    Page* p = page(leaves[i], kLeaf);
    uint32_t prev = i == 0 ? 0 : leaves[i - 1];
    uint32_t next = i + 1 == leaves.size() ? 0 : leaves[i + 1];
    if (!p || p->prev() != prev || p->next() != next) {
      return damagedIndex(path_);
    }
    for (int k = 0; k < p->count(); ++k) {
      const char* x = p->leafEntry(k, e);
      // `last` is carried from leaf to leaf, so the order is checked across page borders too,
      // which page() cannot do for a single page.
      if (!last.empty() && std::memcmp(last.data(), x, e) >= 0) {
        return damagedIndex(path_);
      }
      last.assign(x, x + e);
      ++count;
      each(x);
    }
  }
  if (count != entryCount_) {
    return damagedIndex(path_);
  }
  return Status::ok();
}

}  // namespace vok::store
