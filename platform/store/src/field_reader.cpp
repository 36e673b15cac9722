#include "store/field_reader.h"

#include <endian.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "io_error.h"
#include "platform/parallel.h"
#include "store/dbf_format.h"
#include "store/field_value.h"
#include "store/table.h"

namespace vok::store {

namespace {

// Whole numbers of up to 15 digits and their powers of ten are exact in a
// double, so one division gives the nearest double to the decimal.
constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Days from 1970-01-01 to a civil date (proleptic Gregorian, year >= 1).
long daysOfCivil(long y, long m, long d) {
  y -= m <= 2 ? 1 : 0;
  const long era = y / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Eight decimal digits at `p` as one number, all at once (a state's
// stability and difficulty have ten decimals each); false, and nothing
// read, when any of the eight is no digit.
bool eightDigits(const char* p, uint64_t& value) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  v = le64toh(v);  // the first digit in the lowest byte
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  if ((v & kHigh) != kZeros || ((v + 0x0606060606060606ULL) & kHigh) != kZeros) {
    return false;
  }
  v -= kZeros;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  value = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
  return true;
}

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

uint32_t blockCount(const Table& table) {
  const uint32_t count = table.recordCount();
  return count == 0 ? 0 : (count - 1) / table.scanBlockRecords() + 1;
}

Status forEachBlock(const Table& table, const std::function<void(const RecordBlock& block)>& each,
                    const std::function<void()>& alongside) {
  const auto length = static_cast<std::size_t>(table.structure().recordLength());
  const uint32_t per = table.scanBlockRecords();
  return table.scanBlocks(
      helperThreads(),
      [&](uint32_t first, uint32_t n, const char* bytes) {
        each(RecordBlock((first - 1) / per, first, n, length, bytes));
      },
      alongside);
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
    decimals_ = static_cast<std::size_t>(structure.field(pos).decimals);
  }
}

TextView FieldReader::text(RecordView record) const { return TextView::ofBytes(bytes(record)); }

double FieldReader::number(RecordView record) const {
  if (type_ != kNumber) {
    return 0.0;
  }
  // The form the store writes a number in, blanks and digits with the
  // field's decimals after the point, read at once; anything else (a sign,
  // trailing blanks, junk, more than 15 digits) by the general parser. Both
  // give the double nearest to the digits.
  const std::string_view b = bytes(record);
  const std::size_t whole =
      decimals_ == 0 ? b.size() : (decimals_ < b.size() ? b.size() - decimals_ - 1 : 0);
  if (decimals_ < b.size() && (decimals_ == 0 || b[whole] == '.')) {
    std::size_t i = 0;
    while (i < whole && b[i] == ' ') {
      ++i;
    }
    uint64_t n = 0;
    unsigned bad = 0;
    auto digitsOf = [&](std::size_t from, std::size_t to) {
      std::size_t k = from;
      for (uint64_t eight = 0; k + 8 <= to && eightDigits(b.data() + k, eight); k += 8) {
        n = n * 100000000 + eight;
      }
      for (; k < to; ++k) {
        const unsigned d = static_cast<unsigned char>(b[k]) - unsigned{'0'};
        bad |= d > 9 ? 1U : 0U;
        n = n * 10 + d;
      }
    };
    digitsOf(i, whole);
    digitsOf(whole + 1, b.size());  // the decimals, if any
    const std::size_t digits = whole - i + decimals_;
    if (bad == 0 && i < whole && digits < std::size(kTens)) {
      return static_cast<double>(n) / kTens[decimals_];
    }
  }
  return parseNumber(b).value_or(0.0);
}

Date FieldReader::date(RecordView record) const {
  return type_ == kDate ? parseDate(bytes(record)).value_or(Date{}) : Date{};
}

long FieldReader::day(RecordView record) const {
  if (type_ != kDate || length_ < 8) {
    return 0;
  }
  // The eight digits at once; anything unusual (a blank, a 29 February)
  // by the date parser, which decides what a valid date is.
  const char* b = record.bytes_ + offset_;
  int v[8];
  unsigned bad = 0;
  for (int k = 0; k < 8; ++k) {
    v[k] = static_cast<unsigned char>(b[k]) - '0';
    bad |= static_cast<unsigned>(v[k]) > 9 ? 1U : 0U;
  }
  long y = ((v[0] * 10 + v[1]) * 10 + v[2]) * 10 + v[3];
  const long m = v[4] * 10 + v[5];
  const long d = v[6] * 10 + v[7];
  if (bad != 0 || y < 1 || m < 1 || m > 12 || d < 1 || d > 28) {
    const Date full = date(record);
    if (full.empty()) {
      return 0;
    }
    return daysOfCivil(full.year, full.month, full.day);
  }
  return daysOfCivil(y, m, d);
}

}  // namespace vok::store
