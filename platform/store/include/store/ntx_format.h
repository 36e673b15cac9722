// The index file (.NTX): the store's own format, a B+-tree in 4096-byte pages.
//
// Page 0 is the header, every other page a leaf or an inner node. The last four
// bytes of every page are the CRC-32C of the bytes before them; a page whose
// CRC, kind, count or links do not fit is damaged, and the index is then
// rebuilt from its table, never trusted. Whole numbers in the header and the
// page heads are little-endian.
//
// Entries are byte strings compared with memcmp: the key's sort key
// (key_order.h; 3 bytes a character for a text key, 8 bytes for a number key)
// followed by the record number as 4 bytes big-endian, so equal keys stay in
// record number order and every entry is unique.
//
// Header page:
//   0    8  magic "VOKNTX01" (a Clipper NTX or any other file does not match)
//   8    2  format version (1)
//   10   2  page size (4096)
//   12   1  key type 'C' (text) or 'N' (number)
//   13   1  clean: 1 when the pages match the stamp below, 0 while the table
//           is being changed (a crash then leaves 0, and the index is rebuilt)
//   14   2  key width in characters (text keys; 0 for numbers)
//   16   2  entry size in bytes
//   18   2  height: levels of the tree, 1 when the root is a leaf
//   20   4  root page
//   24   4  page count, the header included
//   28   4  entry count
//   32   4  stamp: the table's change generation (dbf_format.h)
//   36   4  stamp: the table's record count
//   40   8  stamp: the table file's size in bytes
//   48   8  stamp: the table file's modification time, nanoseconds since 1970
//   56   2  length of the key expression text
//   58 255  the key expression text, as given when the index was created
//   316  4  stamp: CRC-32C of the table's counted record bytes
//   320  1  1 when the checksum above is there (0 in files of earlier
//           versions, which are judged by the rest of the stamp alone)
// Leaf and inner pages:
//   0    1  kind: 1 leaf, 2 inner
//   2    2  entry count
//   4    4  leaf: next leaf page (0 = none)
//   8    4  leaf: previous leaf page (0 = none)
//   16      leaf: the entries, in order
//           inner: child page 0, then per entry: the entry, its right child;
//           the entry is the first entry of the subtree of that child.
//
// The stamp names the table state the pages were written for; an index whose
// stamp differs from its table (the table was changed by another program, or
// by this one while the index was not open) is rebuilt. The time only saves
// reading the table: when it alone differs (the file was touched or copied),
// the checksum of the records decides. Deleting an entry
// never merges pages: emptied leaves stay in the chain until the next rebuild.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::store::ntx {

inline constexpr char kMagic[8] = {'V', 'O', 'K', 'N', 'T', 'X', '0', '1'};
inline constexpr uint16_t kFormatVersion = 1;
inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::size_t kCrcOffset = kPageSize - 4;

// Header page.
inline constexpr std::size_t kHdrMagic = 0;
inline constexpr std::size_t kHdrVersion = 8;
inline constexpr std::size_t kHdrPageSize = 10;
inline constexpr std::size_t kHdrKeyType = 12;
inline constexpr std::size_t kHdrClean = 13;
inline constexpr std::size_t kHdrKeyWidth = 14;
inline constexpr std::size_t kHdrEntrySize = 16;
inline constexpr std::size_t kHdrHeight = 18;
inline constexpr std::size_t kHdrRoot = 20;
inline constexpr std::size_t kHdrPageCount = 24;
inline constexpr std::size_t kHdrEntryCount = 28;
inline constexpr std::size_t kHdrStampGeneration = 32;
inline constexpr std::size_t kHdrStampRecords = 36;
inline constexpr std::size_t kHdrStampSize = 40;
inline constexpr std::size_t kHdrStampTime = 48;
inline constexpr std::size_t kHdrKeyTextLength = 56;
inline constexpr std::size_t kHdrKeyText = 58;
inline constexpr std::size_t kMaxKeyText = 255;
inline constexpr std::size_t kHdrStampChecksum = 316;
inline constexpr std::size_t kHdrStampHasChecksum = 320;

// Leaf and inner pages.
inline constexpr std::size_t kPageKind = 0;
inline constexpr std::size_t kPageCount = 2;
inline constexpr std::size_t kPageNext = 4;
inline constexpr std::size_t kPagePrev = 8;
inline constexpr std::size_t kPageData = 16;
inline constexpr uint8_t kLeaf = 1;
inline constexpr uint8_t kInner = 2;

inline constexpr std::size_t kMaxHeight = 16;
// Room for at least four entries a page even for the widest text key.
inline constexpr std::size_t kMaxKeyWidth = 254;

constexpr std::size_t leafCapacity(std::size_t entrySize) {
  return (kCrcOffset - kPageData) / entrySize;
}
constexpr std::size_t innerCapacity(std::size_t entrySize) {
  return (kCrcOffset - kPageData - 4) / (entrySize + 4);
}

}  // namespace vok::store::ntx
