// The help file's section directory: its layout, and how entries are read
// and written.
//
// VOKTARIS.HLP starts with a directory of named sections; each section is a
// byte range of the file. The directory is a run of 24-byte entries from
// byte 0, ended by the first "$" of the file, which must lie in the first
// kDirectoryLimit bytes. Entry k starts at byte 24 * k:
//
//   bytes  0- 6  offset of the section's first byte, decimal, right-aligned
//   bytes  7-11  length of the section in bytes, decimal, right-aligned
//   bytes 12-21  section name, left-aligned, blank-filled, case-sensitive
//   bytes 22-23  not interpreted (CR LF keeps the directory readable)
//
// An entry counts only when its name field begins before the "$"; an offset
// that reads as 0 marks an absent section. Sections are lines ended by
// CR LF, anywhere behind the directory; text behind a section's last CR LF
// is never read. Record lines are described in record.h.
//
// Nothing here touches a file: these functions work on the bytes read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::helpfile {

inline constexpr std::size_t kEntrySize = 24;
inline constexpr std::size_t kOffsetPos = 0;
inline constexpr std::size_t kOffsetWidth = 7;
inline constexpr std::size_t kLengthPos = 7;
inline constexpr std::size_t kLengthWidth = 5;
inline constexpr std::size_t kNamePos = 12;
inline constexpr std::size_t kNameWidth = 10;
inline constexpr std::size_t kTailPos = 22;
inline constexpr std::size_t kDirectoryLimit = 4096;
inline constexpr char kDirectoryEnd = '$';
inline constexpr long kMaxOffset = 9'999'999;
inline constexpr long kMaxLength = 99'999;
// With the "$" directly behind the last entry.
inline constexpr std::size_t kMaxEntries = (kDirectoryLimit - 1) / kEntrySize;
inline constexpr std::string_view kLineEnd = "\r\n";

struct DirectoryEntry {
  long offset = 0;
  long length = 0;
  std::string name;  // the 10-character name field as stored
};

// The entries that count, in file order. `head` is what a read of up to
// kDirectoryLimit bytes from offset 0 gave; without a "$" in it no entry
// counts. Bytes of a name field that `head` does not hold read as blanks.
std::vector<DirectoryEntry> readDirectory(std::string_view head);

// True when `name`, filled with blanks to 10 characters, equals the name
// field. A name longer than 10 characters matches nothing, and neither does
// an empty or all-blank one (no section is named so).
bool nameMatches(std::string_view field, std::string_view name);

// The first counting entry named `name`, or nullopt.
std::optional<DirectoryEntry> findSection(std::string_view head, std::string_view name);

// The help file's one number format, in directory fields and in N record
// fields alike: leading blanks, an optional sign, digits with at most one
// decimal point, up to the first other character. No digits, or a number
// too large for a double, read as 0.
double readNumber(std::string_view text);

// A directory field: readNumber's whole part (held within +-999,999,999).
long readDecimal(std::string_view field);

// One directory entry with CR LF as its last two bytes.
// REQUIRES: 0 <= offset <= kMaxOffset, 0 <= length <= kMaxLength,
//           name.size() <= kNameWidth.
std::string formatEntry(long offset, long length, std::string_view name);

}  // namespace vok::helpfile
