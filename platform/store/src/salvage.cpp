/*
 * Recovers what records it can from a table file by working on its raw bytes, without opening it
 * as a table. The whole file is read into memory, its header is parsed without holding it against
 * the real file length, and the records behind it are decoded one by one. Active records whose
 * fields are all valid become rows. No result means that the file could not be opened or sized, or
 * its header not parsed; a result without rows still carries the structure.
 */
#include "store/salvage.h"

#include <limits>

#include "store/dbf_format.h"
#include "store/field_value.h"

namespace vok::store {

namespace {

std::optional<std::string> bytesOf(Files& files, const std::string& path) {
  auto f = files.open(path, OpenMode::kRead);
  if (!f) {
    return std::nullopt;
  }
  const int64_t size = f->size();
  if (size < 0) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t at = 0;
  while (at < bytes.size()) {
    const long got = f->readAt(at, bytes.data() + at, bytes.size() - at);
    // A failed or early ending read keeps the bytes got so far, so the readable front of a file
    // can still be used.
    if (got <= 0) {
      bytes.resize(at);
      break;
    }
    at += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace

std::optional<Salvage> salvageRecords(Files& files, const std::string& path) {
  const std::optional<std::string> bytes = bytesOf(files, path);
  if (!bytes) {
    return std::nullopt;
  }
  // The header as it stands, whatever the file's length.
  auto header = dbf::parseHeader(*bytes, std::numeric_limits<uint64_t>::max(), path);
  if (!header) {
    return std::nullopt;
  }
  const dbf::Header& h = *header;
  Salvage out{h.structure, {}};
  if (bytes->size() <= h.headerLength) {
    return out;
  }
  // Only complete records that the header also counts are visited: 100 bytes behind the header at
  // 30 bytes a record make 3, even if the header says 5.
  const std::size_t whole = (bytes->size() - h.headerLength) / h.recordLength;
  const std::size_t count = std::min<std::size_t>(whole, h.recordCount);
  for (std::size_t i = 0; i < count; ++i) {
    const char* rec = bytes->data() + h.headerLength + i * h.recordLength;
    if (rec[0] != dbf::kActive) {
      continue;  // deleted, or no record at all
    }
    std::vector<Value> row;
    bool sound = true;
    for (int pos = 1; pos <= h.structure.count() && sound; ++pos) {
      const FieldDesc& f = h.structure.field(pos);
      const char* field = rec + h.structure.offset(pos);
      sound = fieldIsValid(f, field);
      row.push_back(decodeField(f, field));
    }
    if (sound) {
      out.rows.push_back(std::move(row));
    }
  }
  return out;
}

}  // namespace vok::store
