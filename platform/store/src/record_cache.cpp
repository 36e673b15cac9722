#include "record_cache.h"

#include <algorithm>

namespace vok::store {

Table::RecordCache::RecordCache(File& file, uint64_t dataStart, uint32_t recordLength,
                                uint32_t onDisk)
    : file_(file),
      dataStart_(dataStart),
      length_(recordLength),
      perChunk_(std::max<uint32_t>(1, 16384 / recordLength)),
      onDisk_(onDisk) {}

Table::RecordCache::Chunk& Table::RecordCache::chunk(uint32_t c, bool& readFailed) {
  if (c >= chunks_.size()) {
    chunks_.resize(c + 1);
  }
  if (!chunks_[c]) {
    auto chunk = std::make_unique<Chunk>();
    const std::size_t size = static_cast<std::size_t>(perChunk_) * length_;
    chunk->bytes = std::make_unique_for_overwrite<char[]>(size);  // filled below
    const uint32_t first = c * perChunk_ + 1;
    const uint32_t held = onDisk_ >= first ? std::min(perChunk_, onDisk_ - first + 1) : 0;
    const std::size_t want = static_cast<std::size_t>(held) * length_;
    long got = want == 0 ? 0
                         : file_.readAt(dataStart_ + static_cast<uint64_t>(first - 1) * length_,
                                        chunk->bytes.get(), want);
    if (got != static_cast<long>(want)) {
      readFailed = true;
      got = std::max(got, 0L);
    }
    std::fill(chunk->bytes.get() + got, chunk->bytes.get() + size, ' ');
    chunks_[c] = std::move(chunk);
  }
  return *chunks_[c];
}

const char* Table::RecordCache::get(uint32_t recno, bool& readFailed) {
  Chunk& c = chunk((recno - 1) / perChunk_, readFailed);
  return c.bytes.get() + static_cast<std::size_t>((recno - 1) % perChunk_) * length_;
}

char* Table::RecordCache::change(uint32_t recno, bool& readFailed) {
  Chunk& c = chunk((recno - 1) / perChunk_, readFailed);
  c.dirty = true;
  return c.bytes.get() + static_cast<std::size_t>((recno - 1) % perChunk_) * length_;
}

bool Table::RecordCache::writeChanged(Journal& journal, uint32_t count) {
  for (uint32_t c = 0; c < chunks_.size(); ++c) {
    Chunk* chunk = chunks_[c].get();
    const uint32_t first = c * perChunk_ + 1;
    if (!chunk || !chunk->dirty || first > count) {
      continue;
    }
    const uint32_t n = std::min(perChunk_, count - first + 1);
    if (!journal.write(file_, dataStart_ + static_cast<uint64_t>(first - 1) * length_,
                       chunk->bytes.get(), static_cast<std::size_t>(n) * length_)) {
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
  onDisk_ = count;
}

void Table::RecordCache::reset(uint32_t onDisk) {
  chunks_.clear();
  onDisk_ = onDisk;
}

}  // namespace vok::store
