#include "store/field_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "io_error.h"
#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/table.h"

namespace vok::store {

namespace {

// Whole numbers of up to 15 digits are exact in a double.
constexpr std::size_t kPlainDigits = 15;
// Bytes read at a time by a pass over a table file.
constexpr uint64_t kScanChunk = 65536;

}  // namespace

bool RecordView::deleted() const { return bytes_[0] == dbf::kDeleted; }

RecordView recordOf(const Table& table, uint32_t recno) {
  return RecordView(table.recordBytes(recno));
}

Status forEachRecord(const Table& table,
                     const std::function<bool(uint32_t recno, RecordView record)>& each) {
  const auto length = static_cast<std::size_t>(table.structure().recordLength());
  return table.scanRecords([&](uint32_t first, uint32_t n, const char* bytes) {
    for (uint32_t k = 0; k < n; ++k) {
      if (!each(first + k, RecordView(bytes + static_cast<std::size_t>(k) * length))) {
        return false;
      }
    }
    return true;
  });
}

Status forEachRecordInFile(Files& files, const std::string& path,
                           const std::function<bool(const Structure& structure)>& start,
                           const std::function<bool(uint32_t recno, RecordView record)>& each) {
  const std::string resolved = resolveName(files, path);
  std::unique_ptr<File> file = files.open(resolved, OpenMode::kRead);
  if (!file) {
    return ioFailure(IoStep::kOpen, resolved, files.lastErrno());
  }
  const int64_t size = file->size();
  if (size < 0) {
    return ioFailure(IoStep::kRead, resolved, file->lastErrno());
  }
  std::string head(std::min<uint64_t>(static_cast<uint64_t>(size), dbf::kMaxHeaderBytes), '\0');
  if (file->readAt(0, head.data(), head.size()) != static_cast<long>(head.size())) {
    return ioFailure(IoStep::kRead, resolved, file->lastErrno());
  }
  auto header = dbf::parseHeader(head, static_cast<uint64_t>(size), resolved);
  if (!header) {
    return header.status();
  }
  if (!start(header->structure)) {
    return Status::ok();
  }
  // The records in chunks (the header has promised that the file holds
  // them all; a read that falls short ends the pass).
  const uint64_t len = header->recordLength;
  const uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(kScanChunk / len));
  std::string chunk;
  for (uint32_t first = 1; first <= header->recordCount; first += perChunk) {
    const uint32_t n = std::min(perChunk, header->recordCount - first + 1);
    chunk.resize(n * len);
    const long got =
        file->readAt(header->headerLength + (first - 1) * len, chunk.data(), chunk.size());
    if (got < 0) {
      return ioFailure(IoStep::kRead, resolved, file->lastErrno());
    }
    const auto whole = static_cast<uint32_t>(static_cast<uint64_t>(got) / len);
    for (uint32_t k = 0; k < whole; ++k) {
      if (!each(first + k, RecordView(chunk.data() + k * len))) {
        return Status::ok();
      }
    }
    if (whole < n) {
      break;
    }
  }
  return Status::ok();
}

FieldReader::FieldReader(const Structure& structure, std::string_view name) {
  const int pos = structure.find(name);
  if (pos > 0) {
    offset_ = structure.offset(pos);
    length_ = structure.field(pos).length;
    type_ = structure.field(pos).type;
  }
}

TextView FieldReader::text(RecordView record) const { return TextView::ofBytes(bytes(record)); }

double FieldReader::number(RecordView record) const {
  if (type_ != kNumber) {
    return 0.0;
  }
  // The form the store writes a whole number in, right-aligned digits, read
  // at once; anything else (a sign, decimals, junk) by the general parser,
  // whose result this is too.
  const std::string_view b = bytes(record);
  std::size_t i = 0;
  while (i < b.size() && b[i] == ' ') {
    ++i;
  }
  if (b.size() - i <= kPlainDigits) {
    uint64_t n = 0;
    for (; i < b.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(b[i]) - unsigned{'0'};
      if (d > 9) {
        break;
      }
      n = n * 10 + d;
    }
    if (i == b.size()) {
      return static_cast<double>(n);
    }
  }
  return parseNumber(b).value_or(0.0);
}

Date FieldReader::date(RecordView record) const {
  return type_ == kDate ? parseDate(bytes(record)).value_or(Date{}) : Date{};
}

}  // namespace vok::store
