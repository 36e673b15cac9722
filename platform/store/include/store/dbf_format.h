// The dBASE III table file (.DBF): layout, and reading and writing its header.
//
//   offset                       size  content
//   0                            32    table header (offsets below)
//   32 + 32*i                    32    descriptor of field i (offsets below)
//   32 + 32*n                    1     0x0D, end of the descriptors
//   headerLength                       the records, recordLength bytes each:
//                                      byte 0 ' ' (active) or '*' (deleted),
//                                      then the fields in order, as text
//   headerLength + count*recordLength  0x1A, end of file
//
// All numbers are little-endian. The header length may count padding after the
// 0x0D (some programs write one 0x00 there). Bytes 16-19, reserved for
// multi-user use in dBASE III, hold our change generation: it grows with
// every change session and lets an index tell that the table was changed
// while the index was not open (other programs leave it alone or zero it).
// Bytes 20-23 hold "APND" while an append of ours is not committed: records
// beyond the count are then our own unfinished ones and go at the next open
// for writing. Records beyond the count without that mark were put there by
// someone else and are never cut silently. The records of an append are
// written behind the old end mark, which the first byte of the first new
// record replaces only just before the count: a reader that reads up to the
// end mark instead of the count sees no unfinished record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value.h"
#include "store/status.h"
#include "store/structure.h"

namespace vok::store::dbf {

// Table header.
inline constexpr std::size_t kVersion = 0;        // uint8: 0x03 for dBASE III without memo
inline constexpr std::size_t kUpdateYear = 1;     // uint8: year - 1900 of the last change
inline constexpr std::size_t kUpdateMonth = 2;    // uint8
inline constexpr std::size_t kUpdateDay = 3;      // uint8
inline constexpr std::size_t kRecordCount = 4;    // uint32
inline constexpr std::size_t kHeaderLength = 8;   // uint16
inline constexpr std::size_t kRecordLength = 10;  // uint16
inline constexpr std::size_t kGeneration = 16;    // uint32 (ours, see above)
inline constexpr std::size_t kAppendMark = 20;    // 4 bytes "APND" (ours, see above)
inline constexpr std::size_t kLanguage = 29;      // uint8: code page (code_page.h):
                                                  // 0x01 437, 0x02 850, 0x03 1252
inline constexpr std::size_t kHeaderSize = 32;

// Field descriptor.
inline constexpr std::size_t kFieldName = 0;       // 11 bytes, name padded with 0x00
inline constexpr std::size_t kFieldType = 11;      // 'C', 'N', 'D', 'L'
inline constexpr std::size_t kFieldLength = 16;    // uint8
inline constexpr std::size_t kFieldDecimals = 17;  // uint8
inline constexpr std::size_t kDescriptorSize = 32;

inline constexpr uint8_t kVersionDbase3 = 0x03;
inline constexpr uint8_t kLanguageCp437 = 0x01;
inline constexpr char kTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kActive = ' ';
inline constexpr char kDeleted = '*';

struct Header {
  uint32_t recordCount = 0;
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  uint32_t generation = 0;
  bool appending = false;  // the append mark is set
  uint8_t language = kLanguageCp437;
  Date updated;
  Structure structure;
};

// Reads the header from the first bytes of a file of `fileSize` bytes
// (`bytes` holds at least min(fileSize, 32 + 32 * 130) bytes). `name` is used
// in the messages. Fails with kNotATable, kForeign or kDamaged; never reads
// outside `bytes`.
Result<Header> parseHeader(std::string_view bytes, uint64_t fileSize, const std::string& name);

// The whole header of a new table: 32 bytes, descriptors, 0x0D.
std::string encodeHeader(const Header& h);
// Only the first 32 bytes (what changes while a table is in use).
std::string encodeFixedHeader(const Header& h);

// How many bytes parseHeader() may need at most.
inline constexpr std::size_t kMaxHeaderBytes = kHeaderSize + kDescriptorSize * 130;

}  // namespace vok::store::dbf
