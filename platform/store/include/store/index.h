// Index: one index file, a B+-tree of entries (ntx_format.h).
//
// An Index knows entries only as byte strings (sort key + record number); the
// Table turns records into entries. Pages are read when first needed and kept;
// changes stay in memory until flush(), which writes them, syncs, and only
// then marks the header clean with the table's stamp. The writes of a change
// go through the table's journal, so a failed change can be undone. A new
// index file is written under a temporary name, synced and renamed over the
// old one: a crash leaves the old file or the new one, never half of it. A page that turns out
// damaged sets damaged(); from then on the index answers "nothing" and the
// owner rebuilds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "store/status.h"

namespace vok::store {

// The state of a table that an index was written for.
struct TableStamp {
  uint32_t generation = 0;
  uint32_t recordCount = 0;
  uint64_t fileSize = 0;
  int64_t modified = 0;  // nanoseconds since 1970
  // CRC-32C of the counted records' bytes: what the table holds, whatever
  // its file's time says (absent in index files of earlier versions).
  std::optional<uint32_t> checksum;
  friend bool operator==(const TableStamp&, const TableStamp&) = default;
};

class Journal;

class Index {
 public:
  enum class KeyType : char { kText = 'C', kNumber = 'N' };

  struct Layout {
    KeyType type = KeyType::kNumber;
    int width = 0;             // characters of a text key
    std::size_t keyBytes = 0;  // sort key bytes of an entry (without the record number)
    std::size_t entrySize() const { return keyBytes + 4; }
  };

  // A position on one entry.
  struct Cursor {
    uint32_t page = 0;
    int slot = 0;
  };

  // Layout of an index over keys of that type and width (0 for numbers).
  static Layout layoutFor(KeyType type, int width);

  // Reads and checks the header only. kNotFound, kIoError, kForeign for a
  // file that is not one of our index files, kDamaged for a broken header.
  static Result<std::unique_ptr<Index>> open(Files& files, const std::string& path,
                                             OpenMode mode = OpenMode::kReadWrite);

  // Writes a whole new index file from `entries` (count entries of
  // layout.entrySize() bytes each, any order; sorted here) and returns it
  // open, as open() would: its pages are read from the file when needed. The file is replaced
  // atomically (temporaryPath(), synced, renamed, directory synced). Not `clean`: the header says
  // "being changed" until flush() stamps it, for an index written before its table commits. With
  // `publish` false the file is left under temporaryPath() (synced) until publish() renames it: an
  // index written for a table state that is not committed yet. Its stamp should then hold modified
  // = 0, the table's time after the commit being unknown.
  static Result<std::unique_ptr<Index>> create(Files& files, const std::string& path,
                                               const std::string& keyText, const Layout& layout,
                                               const std::vector<char>& entries,
                                               const TableStamp& stamp, bool clean = true,
                                               bool publish = true);
  // Renames a file left under its temporary name over the index file and
  // syncs the directory; does nothing for a published one.
  Status publish();
  // Gives up a file left under its temporary name: it is removed.
  void discard();
  // Where create() writes before the rename; a leftover one is from an
  // interrupted rebuild and means nothing.
  static std::string temporaryPath(const std::string& path) { return path + ".tmp"; }

  const std::string& path() const { return path_; }
  const std::string& keyText() const { return keyText_; }
  const Layout& layout() const { return layout_; }
  bool clean() const { return clean_; }
  const TableStamp& stamp() const { return stamp_; }
  uint32_t entryCount() const { return entryCount_; }
  bool damaged() const { return damaged_; }
  // For an owner that finds an entry its table cannot have.
  void markDamaged() { damaged_ = true; }
  // Grows with every insert and erase: cursors taken before are stale.
  uint64_t version() const { return version_; }

  // Positioning; false when there is no such entry (or the index is damaged).
  bool first(Cursor& c);
  bool last(Cursor& c);
  bool next(Cursor& c);
  bool prev(Cursor& c);
  // The first entry e for which before(e) is false; before must be true for a
  // leading run of the entries and false after it.
  bool lowerBound(const std::function<bool(const char*)>& before, Cursor& c);
  // REQUIRES: the cursor is on an entry.
  const char* entry(const Cursor& c);
  uint32_t recno(const Cursor& c);
  // The record numbers from the entry at `c` on, in order, a leaf page at a
  // time, until `each` returns false (or the index proves damaged).
  void forEachRecno(Cursor c, const std::function<bool(uint32_t recno)>& each);

  // REQUIRES: entry has layout().entrySize() bytes.
  Status insert(const char* entry);
  // kDamaged when the entry is not there (the index does not match its table).
  Status erase(const char* entry);

  // Marks the file on disk as being changed (clean = 0) and syncs it.
  Status markChanging(Journal& journal);
  // Writes the changed pages, syncs, then writes the header with the stamp
  // and clean = 1, and syncs.
  Status flush(const TableStamp& stamp, Journal& journal);

  // Reads every page and checks links, order and counts; calls `each` for
  // every entry in order. kDamaged on the first fault.
  Status verify(const std::function<void(const char*)>& each);

  ~Index();

 private:
  struct Page;
  Index() = default;
  Page* page(uint32_t n, uint8_t kind);
  Page* newPage(uint8_t kind);
  void setDamaged() { damaged_ = true; }
  bool descend(const std::function<bool(const char*)>& before, std::vector<uint32_t>* path,
               std::vector<int>* slots, Cursor& c);
  bool settleForward(Cursor& c);
  bool settleBackward(Cursor& c);
  Status insertIntoParent(std::vector<uint32_t>& path, std::vector<int>& slots, int level,
                          const char* sep, uint32_t right);
  std::string encodeHeader() const;
  Status writeHeader(Journal& journal);
  // The steps of create(): the leaves over the sorted entries (numbered,
  // made only by writeNew()), the inner levels over a level of subtrees,
  // the new file under the temporary name.
  struct Subtree {
    uint32_t page;
    const char* first;  // first entry of the subtree (nullptr: empty)
  };
  std::vector<Subtree> planLeaves(const std::vector<const char*>& sorted);
  void buildInnerLevels(std::vector<Subtree> level);
  Status writeNew(bool clean, const std::vector<const char*>& sorted);

  Files* files_ = nullptr;
  std::string path_;
  bool unpublished_ = false;  // still under temporaryPath(path_)
  std::unique_ptr<File> file_;
  std::string keyText_;
  Layout layout_;
  bool clean_ = false;
  bool cleanOnDisk_ = false;
  TableStamp stamp_;
  uint32_t root_ = 0;
  uint32_t height_ = 0;
  uint32_t pageCount_ = 0;
  uint32_t entryCount_ = 0;
  uint32_t leafCount_ = 0;  // while create() writes the file
  bool damaged_ = false;
  uint64_t version_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace vok::store
