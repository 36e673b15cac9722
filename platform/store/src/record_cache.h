// The record cache of an open table: record bytes by record number, read
// from the file in chunks when first needed and kept; changed records stay
// here until the commit writes them (through the journal).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "code_page.h"
#include "journal.h"
#include "platform/files.h"
#include "store/table.h"

namespace vok::store {

class Table::RecordCache {
 public:
  // `codePage`: the file's, to map its bytes to the program's and back
  // (nullptr: code page 437, nothing to map).
  RecordCache(File& file, uint64_t dataStart, uint32_t recordLength, uint32_t onDisk,
              const CodePage* codePage = nullptr);

  // The bytes of a record; records the file does not hold (yet) read as
  // blanks. `readFailed` is set when the file could not be read.
  const char* get(uint32_t recno, bool& readFailed);
  // The same, to be changed: written at the next commit.
  char* change(uint32_t recno, bool& readFailed);
  // Hands records 1..count to `each` in runs (see Table::scanRecords()):
  // cached chunks as they are, the others read in blocks through one
  // buffer. false when the file could not be read.
  bool scan(uint32_t count,
            const std::function<bool(uint32_t first, uint32_t n, const char* bytes)>& each);
  // Hands records 1..count to `each` in blocks of blockRecords() records
  // (block b begins at record b * blockRecords() + 1; the last may be
  // shorter), each whole in a buffer of its own: cached chunks copied, the
  // others read. This thread and up to `workers` others each take the next
  // block, read it (one at a time) and run `each` on it, in any order;
  // with no workers all here, in order. false when the file could not be
  // read (the records it did not give read as blanks).
  // `alongside` (if any) runs on this thread first, while the others take
  // blocks, and this thread then takes blocks too.
  bool scanBlocks(uint32_t count, unsigned workers,
                  const std::function<void(uint32_t first, uint32_t n, const char* bytes)>& each,
                  const std::function<void()>& alongside = {});
  uint32_t blockRecords() const { return perChunk_ * kChunksPerBlock; }
  // Reads up to `chunks` of the chunks of records 1..count it does not hold
  // yet, from the start on, while those records are at most kWarmBytes;
  // true while some are left to read. A chunk whose read fails is not kept.
  bool warm(uint32_t count, uint32_t chunks);
  // Writes the changed records 1..count, but for the first byte (the
  // deleted mark) of record `holdBack` (0: none), which the caller writes
  // itself; false on a failed write (the file's lastErrno() tells why).
  bool writeChanged(Journal& journal, uint32_t count, uint32_t holdBack = 0);
  // After a commit: the file holds `count` records, nothing is pending.
  void committed(uint32_t count);
  // Forgets everything (after a rollback or an import): the next reads come
  // from the file, which holds `onDisk` records.
  void reset(uint32_t onDisk);

 private:
  // 256 KB a read: large enough that the calls cost nothing beside the
  // copying, small enough to stay in the processor's cache.
  static constexpr uint32_t kChunksPerBlock = 16;
  // A table larger than this is not read ahead whole.
  static constexpr uint64_t kWarmBytes = 32u << 20;
  struct Chunk {
    std::unique_ptr<char[]> bytes;  // perChunk_ records
    bool dirty = false;
  };
  Chunk& chunk(uint32_t index, bool& readFailed);
  // Records first..first+n-1 from the file into `into`, blanks for those it
  // does not hold or could not give; false on a failed read.
  bool read(uint32_t first, uint32_t n, char* into);

  File& file_;
  uint64_t dataStart_;
  uint32_t length_;
  uint32_t perChunk_;
  uint32_t onDisk_;
  const CodePage* codePage_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  uint32_t warmed_ = 0;  // warm() has looked at the chunks before this one
};

}  // namespace vok::store
