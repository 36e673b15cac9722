/*
 * Keeps a table's records in chunks of perChunk_ records; chunks count from 0, record numbers from
 * 1. What comes from the file passes through read(), which maps the code page and fills gaps with
 * blanks. get() and change() load chunks through chunk() and keep them, while the scans use held
 * chunks and read the rest into passing buffers. writeChanged() hands dirty chunks to the journal;
 * committed() must follow once that has succeeded, or reset() to drop everything.
 */
#include "record_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/parallel.h"

namespace vok::store {

// A chunk is about 16 KB but at least one record: length 100 gives 163 records, length 20000 gives
// 1. The length must not be 0.
Table::RecordCache::RecordCache(File& file, uint64_t dataStart, uint32_t recordLength,
                                uint32_t onDisk, const CodePage* codePage)
    : file_(file),
      dataStart_(dataStart),
      length_(recordLength),
      perChunk_(std::max<uint32_t>(1, 16384 / recordLength)),
      onDisk_(onDisk),
      codePage_(codePage) {}

bool Table::RecordCache::read(uint32_t first, uint32_t n, char* into) {
  const std::size_t size = static_cast<std::size_t>(n) * length_;
  // With 100 records on disk, a read of 10 from record 98 asks the file for 3 and leaves 7 blank.
  const uint32_t held = onDisk_ >= first ? std::min(n, onDisk_ - first + 1) : 0;
  const std::size_t want = static_cast<std::size_t>(held) * length_;
  long got =
      want == 0 ? 0
                : file_.readAt(dataStart_ + static_cast<uint64_t>(first - 1) * length_, into, want);
  const bool ok = got == static_cast<long>(want);
  got = std::max(got, 0L);
  // Mapped before the blanks go in, and just for the bytes that arrived: the blanks are already in
  // the program's code page.
  if (codePage_ != nullptr) {
    codePage_->read(into, static_cast<std::size_t>(got));
  }
  std::fill(into + got, into + size, ' ');
  return ok;
}

Table::RecordCache::Chunk& Table::RecordCache::chunk(uint32_t c, bool& readFailed) {
  if (c >= chunks_.size()) {
    // Chunks sit behind pointers of their own, so growing the vector moves no record bytes, and
    // what get() and change() returned stays valid until reset().
    chunks_.resize(c + 1);
  }
  if (!chunks_[c]) {
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes = std::make_unique_for_overwrite<char[]>(  // filled by read()
        static_cast<std::size_t>(perChunk_) * length_);
    if (!read(c * perChunk_ + 1, perChunk_, chunk->bytes.get())) {
      // The flag is set but never cleared here, so one flag can serve several calls.
      readFailed = true;
    }
    chunks_[c] = std::move(chunk);
  }
  return *chunks_[c];
}

bool Table::RecordCache::warm(uint32_t count, uint32_t chunks) {
  if (static_cast<uint64_t>(count) * length_ > kWarmBytes) {
    return false;
  }
  // Rounds up: 400 records at 163 a chunk make 3 chunks.
  const uint32_t total = (count + perChunk_ - 1) / perChunk_;
  if (chunks_.size() < total) {
    chunks_.resize(total);
  }
  // warmed_ carries on where the last call stopped. Chunks already held don't count against the
  // limit; a failed read does, and warm() then passes that chunk by, leaving it to chunk().
  for (uint32_t loaded = 0; warmed_ < total && loaded < chunks; ++warmed_) {
    std::unique_ptr<Chunk>& slot = chunks_[warmed_];
    if (slot) {
      continue;
    }
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes =
        std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(perChunk_) * length_);
    ++loaded;
    if (read(warmed_ * perChunk_ + 1, perChunk_, chunk->bytes.get())) {
      slot = std::move(chunk);
    }
  }
  return warmed_ < total;
}

const char* Table::RecordCache::get(uint32_t recno, bool& readFailed) {
  Chunk& c = chunk((recno - 1) / perChunk_, readFailed);
  // With 163 records a chunk, record 200 is in chunk 1 at place 36.
  return c.bytes.get() + static_cast<std::size_t>((recno - 1) % perChunk_) * length_;
}

char* Table::RecordCache::change(uint32_t recno, bool& readFailed) {
  Chunk& c = chunk((recno - 1) / perChunk_, readFailed);
  // The mark covers the whole chunk, so the commit writes its unchanged neighbours as well.
  c.dirty = true;
  return c.bytes.get() + static_cast<std::size_t>((recno - 1) % perChunk_) * length_;
}

bool Table::RecordCache::scan(
    uint32_t count,
    const std::function<bool(uint32_t first, uint32_t n, const char* bytes)>& each) {
  constexpr uint32_t kChunksPerRead = kChunksPerBlock;
  // This form of rounding up can't overflow for a large count, as adding perChunk_ first could.
  const uint32_t chunks = count == 0 ? 0 : (count - 1) / perChunk_ + 1;
  auto cached = [this](uint32_t c) { return c < chunks_.size() && chunks_[c] != nullptr; };
  std::vector<char> buffer;
  bool ok = true;
  for (uint32_t c = 0; c < chunks;) {
    const uint32_t first = c * perChunk_ + 1;
    if (cached(c)) {
      if (!each(first, std::min(perChunk_, count - first + 1), chunks_[c]->bytes.get())) {
        // Stopping at the wish of `each` is no failure; the result still speaks of the reads
        // alone.
        return ok;
      }
      ++c;
      continue;
    }
    uint32_t end = c + 1;
    // The run stops before a held chunk, which may carry changes the file does not have yet.
    while (end < chunks && end - c < kChunksPerRead && !cached(end)) {
      ++end;
    }
    const uint32_t n = std::min(end * perChunk_, count) - first + 1;
    buffer.resize(static_cast<std::size_t>(n) * length_);
    if (!read(first, n, buffer.data())) {
      ok = false;
    }
    if (!each(first, n, buffer.data())) {
      return ok;
    }
    c = end;
  }
  return ok;
}

// The threads read chunks_ without a lock, which works because nothing here alters it. With
// workers running, neither `each` nor `alongside` may therefore call get(), change(), warm() or
// reset() on this cache.
bool Table::RecordCache::scanBlocks(
    uint32_t count, unsigned workers,
    const std::function<void(uint32_t first, uint32_t n, const char* bytes)>& each,
    const std::function<void()>& alongside) {
  const uint32_t per = blockRecords();
  const uint32_t blocks = count == 0 ? 0 : (count - 1) / per + 1;
  const std::size_t blockBytes = static_cast<std::size_t>(per) * length_;
  std::atomic<bool> ok = true;
  auto cached = [this](uint32_t c) { return c < chunks_.size() && chunks_[c] != nullptr; };
  // Block b's bytes into `into`: the chunks the cache holds as they are
  // there (with their changes), each run of the others read at once.
  auto fill = [&](uint32_t b, char* into) {
    const uint32_t first = b * per + 1;
    const uint32_t n = std::min(per, count - first + 1);
    const uint32_t last = first + n - 1;
    const uint32_t end = (last - 1) / perChunk_ + 1;
    // A block is a whole number of chunks, so its first chunk starts exactly at its first record:
    // at 163 records a chunk, block 1 begins with chunk 16 and record 2609.
    for (uint32_t c = b * kChunksPerBlock; c < end;) {
      const uint32_t from = c * perChunk_ + 1;
      char* at = into + static_cast<std::size_t>(from - first) * length_;
      if (cached(c)) {
        const uint32_t k = std::min(perChunk_, last - from + 1);
        std::memcpy(at, chunks_[c]->bytes.get(), static_cast<std::size_t>(k) * length_);
        ++c;
        continue;
      }
      uint32_t to = c + 1;
      while (to < end && !cached(to)) {
        ++to;
      }
      if (!read(from, std::min(to * perChunk_, last) - from + 1, at)) {
        ok = false;
      }
      c = to;
    }
    return n;
  };
  // This thread takes blocks too, so one worker fewer than there are blocks is enough, and a
  // single block needs none.
  workers = std::min<unsigned>(workers, blocks > 1 ? blocks - 1 : 0);
  // Every thread (this one too) takes the next block, reads it into a
  // buffer of its own and works on it: nothing waits for another.
  std::atomic<uint32_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto work = [&] {
    std::vector<char> buffer(blockBytes);
    while (true) {
      // The atomic step hands each block number to one thread only.
      const uint32_t b = next.fetch_add(1);
      if (b >= blocks) {
        return;
      }
      const uint32_t n = fill(b, buffer.data());
      try {
        each(b * per + 1, n, buffer.data());
      } catch (...) {
        std::lock_guard lock(failing);
        // Just the first exception from `each` is kept; it is rethrown below on the calling
        // thread.
        if (!failure) {
          failure = std::current_exception();
        }
        next = blocks;  // the others end after their block
      }
    }
  };
  if (workers == 0) {
    if (alongside) {
      alongside();
    }
    work();
  } else {
    runTasks(
        std::size_t{workers} + 1, [&](std::size_t) { work(); }, alongside);
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  return ok;
}

bool Table::RecordCache::writeChanged(Journal& journal, uint32_t count, uint32_t holdBack) {
  for (uint32_t c = 0; c < chunks_.size(); ++c) {
    Chunk* chunk = chunks_[c].get();
    const uint32_t first = c * perChunk_ + 1;
    // Records beyond count are not written. The dirty marks stay set here, so after a failed write
    // the changes still count as pending.
    if (!chunk || !chunk->dirty || first > count) {
      continue;
    }
    const uint32_t n = std::min(perChunk_, count - first + 1);
    const uint64_t at = dataStart_ + static_cast<uint64_t>(first - 1) * length_;
    const char* bytes = chunk->bytes.get();
    std::size_t size = static_cast<std::size_t>(n) * length_;
    std::vector<char> mapped;
    if (codePage_ != nullptr) {
      // Mapped into a copy, because the cached bytes must stay in the program's code page.
      mapped.resize(size);
      codePage_->write(bytes, size, mapped.data());
      bytes = mapped.data();
    }
    if (holdBack >= first && holdBack < first + n) {
      // Up to the held byte, then on after it.
      const std::size_t skip = static_cast<std::size_t>(holdBack - first) * length_;
      // With 100-byte records in a chunk from record 1, holding back record 3 writes bytes 0 to
      // 199 and then goes on at 201. If the held record is the chunk's first, there is nothing
      // before it to write.
      if (skip > 0 && !journal.write(file_, at, bytes, skip)) {
        return false;
      }
      if (!journal.write(file_, at + skip + 1, bytes + skip + 1, size - skip - 1)) {
        return false;
      }
      continue;
    }
    if (!journal.write(file_, at, bytes, size)) {
      return false;
    }
  }
  return true;
}

void Table::RecordCache::committed(uint32_t count) {
  for (auto& c : chunks_) {
    if (c) {
      c->dirty = false;
    }
  }
  // From now on read() also fetches the records this commit added instead of giving blanks.
  onDisk_ = count;
}

void Table::RecordCache::reset(uint32_t onDisk) {
  // Pending changes go too, and pointers from get() and change() become invalid.
  chunks_.clear();
  warmed_ = 0;
  onDisk_ = onDisk;
}

}  // namespace vok::store
