/*
 * Looks sections up in a help file's directory, reads them as raw text or typed values, and
 * rewrites one in place. The section readers and H_ARTEXT share readSection, which loads the
 * directory with readHead, finds the entry and fetches its bytes. readRecordSection builds lists
 * from that text with the record functions, and H_ARTEXT turns a list back into records filled up
 * to the old length, so the directory stays valid. The directory is read afresh on each call;
 * nothing is cached here.
 */
#include "helpfile/sections.h"

#include <algorithm>
#include <utility>

#include "dos/heimat.h"
#include "helpfile/format.h"
#include "helpfile/record.h"
#include "platform/files.h"

namespace vok {
namespace {

// The first bytes of the file, where the directory is; nullopt when the
// read fails or yields nothing. The directory ends at the first "$", so
// the file is read in steps until the name field of an entry that starts
// before it is held too (never more than kDirectoryLimit bytes).
std::optional<std::string> readHead(File* f) {
  if (f == nullptr) {
    return std::nullopt;
  }
  constexpr std::size_t kStep = 1024;
  constexpr std::size_t kBehindEnd = helpfile::kNamePos + helpfile::kNameWidth;
  std::string head;
  std::size_t need = helpfile::kDirectoryLimit;
  while (head.size() < need) {
    std::size_t old = head.size();
    std::size_t want = std::min(need, old + kStep) - old;
    head.resize(old + want);
    long n = f->readAt(old, head.data() + old, want);
    head.resize(old + static_cast<std::size_t>(std::max(n, 0L)));
    if (n <= 0 || static_cast<std::size_t>(n) < want) {
      break;  // the end of the file
    }
    if (need == helpfile::kDirectoryLimit) {
      // Earlier bytes were searched in the rounds before, so only the new ones are looked at. A
      // hit lowers need, which either ends the loop or asks for one more read.
      auto end = head.find(helpfile::kDirectoryEnd, old);
      if (end != std::string::npos) {
        need = std::min(need, end + kBehindEnd);
      }
    }
  }
  if (head.empty()) {
    return std::nullopt;
  }
  return head;
}

Date today(Context& ctx) {
  std::tm t = ctx.clock.localTime();
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// Reads section `name`. With `pad` the text is exactly the section's length,
// blanks past the end of the file; without, it is only the bytes the file
// holds (enough for the record reader, which never looks past the last
// CR LF, and for the rewrite, which needs the length alone).
int readSection(File* f, std::string_view name, Text& text, long* offset, bool pad) {
  auto head = readHead(f);
  if (!head) {
    return kHelpReadError;
  }
  auto entry = helpfile::findSection(*head, name);
  if (!entry || entry->offset == 0) {
    return kHelpNoSection;
  }
  if (entry->offset < 0 || entry->length <= 0) {
    return kHelpReadError;
  }
  auto want = static_cast<std::size_t>(entry->length);
  // Cutting the request to what the file holds keeps an oversized length in the directory from
  // allocating that much memory. A negative size leaves the length as it is.
  if (!pad) {
    int64_t size = f->size();
    if (size >= 0) {
      int64_t held = std::max<int64_t>(size - entry->offset, 1);  // one byte tells a failed read
      want = std::min(want, static_cast<std::size_t>(held));
    }
  }
  // With pad, the blanks set here remain wherever the read comes up short.
  std::string bytes(want, ' ');
  long n = f->readAt(static_cast<uint64_t>(entry->offset), bytes.data(), bytes.size());
  if (n <= 0) {
    return kHelpReadError;
  }
  if (!pad) {
    bytes.resize(static_cast<std::size_t>(n));
  }
  text = Text::ofBytes(std::move(bytes));
  if (offset != nullptr) {
    *offset = entry->offset;
  }
  // This is the length from the directory even when fewer bytes were read, because H_ARTEXT takes
  // it as the space to fill.
  return static_cast<int>(entry->length);
}

bool isSafeFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> fileBesideProgram(Files& files, std::string_view programPath,
                                             std::string_view fileName) {
  fileName = fileName.substr(0, 12);
  if (!isSafeFileName(fileName)) {
    return std::nullopt;
  }
  std::string wanted = siblingPath(programPath, fileName);
  // DOS names know no case: "voktaris.hlp" is the same file.
  auto slash = wanted.rfind('/');
  // A slash at position 0 is kept as the directory "/", since the empty string stands for a path
  // without a slash. "/opt/a.hlp" splits into "/opt" and "a.hlp".
  std::string dir = slash == std::string::npos ? std::string()
                    : slash == 0               ? std::string(1, '/')
                                               : wanted.substr(0, slash);
  std::string base = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  return findIgnoringCase(files, dir, base);
}

// Mode 2 opens for reading and writing, as H_ARTEXT needs; another mode, or none, opens for
// reading. A refused name and a file that is not found both give kHelpNotPresent.
int H_OPENP(Context& ctx, std::string_view fileName, std::optional<int> mode) {
  std::optional<std::string> path = fileBesideProgram(ctx.files, H_HEIMAT(ctx), fileName);
  if (!path) {
    return kHelpNotPresent;
  }
  OpenMode how = mode.value_or(0) == 2 ? OpenMode::kReadWrite : OpenMode::kRead;
  int handle = ctx.handles.open(ctx.files, *path, how);
  return handle < 0 ? kHelpOpenFailed : handle;
}

int XTEXTBLOCK(Context& ctx, int handle, std::string_view name, Text& text) {
  return readSection(ctx.handles.get(handle), name, text, nullptr, true);
}

int XTEXTBLOCK(Context& ctx, int handle, std::string_view name, Text& text, long& offset) {
  return readSection(ctx.handles.get(handle), name, text, &offset, true);
}

int H_TEXTAR(Context& ctx, int handle, std::string_view name, Value& target,
             std::optional<std::string_view> delimiter, std::optional<bool> transpose,
             std::optional<bool> expand) {
  File* f = ctx.handles.get(handle);
  if (f == nullptr) {
    return target.isList() ? kHelpReadError : kHelpNotAList;
  }
  return readRecordSection(*f, name, target, today(ctx), delimiter, transpose, expand);
}

// The shape of target on entry chooses the result: its leading elements that are lists count as
// columns. With two or more, they are replaced by one list per column, and elements behind them
// survive unless transposed. With fewer, target becomes a flat list of the lines' first fields. On
// an error target is left as it was.
int readRecordSection(File& file, std::string_view name, Value& target, const Date& now,
                      std::optional<std::string_view> delimiter, std::optional<bool> transpose,
                      std::optional<bool> expand) {
  if (!target.isList()) {
    return kHelpNotAList;
  }
  Text text;
  int r = readSection(&file, name, text, nullptr, false);
  if (r < 0) {
    return r;
  }
  char delim = delimiter && !delimiter->empty() ? delimiter->front() : helpfile::kDefaultDelimiter;
  bool expanding = expand.value_or(false);

  List& list = target.list();
  std::size_t columns = 0;
  while (columns < list.size() && list[columns].isList()) {
    ++columns;
  }
  auto lines = helpfile::recordLines(text.bytes());
  if (columns < 2) {
    List flat;
    flat.reserve(lines.size());
    for (auto line : lines) {
      // parseLine with one column, without its list.
      flat.push_back(helpfile::parseField(line.substr(0, line.find(delim)), expanding, now));
    }
    target = Value(std::move(flat));
    return 0;
  }
  std::vector<List> cols(columns);
  for (List& col : cols) {
    col.reserve(lines.size());
  }
  for (auto line : lines) {
    auto values = helpfile::parseLine(line, columns, delim, expanding, now);
    for (std::size_t c = 0; c < columns; ++c) {
      cols[c].push_back(std::move(values[c]));
    }
  }
  // Three lines of two columns become three lists of two values. parseLine returns a value for
  // each column, so the columns are equally long and cols[0] gives the number of rows.
  if (transpose.value_or(false)) {
    List rows;
    rows.reserve(lines.size());
    for (std::size_t r2 = 0; r2 < cols[0].size(); ++r2) {
      List row;
      row.reserve(columns);
      for (std::size_t c = 0; c < columns; ++c) {
        row.push_back(std::move(cols[c][r2]));
      }
      rows.push_back(Value(std::move(row)));
    }
    target = Value(std::move(rows));
    return 0;
  }
  for (std::size_t c = 0; c < columns; ++c) {
    list[c] = Value(std::move(cols[c]));
  }
  return 0;
}

// Builds the whole section in memory before writing, so a list that does not fit leaves the file
// untouched. Values without a line form are skipped and do not come back when the section is read
// again.
int H_ARTEXT(Context& ctx, int handle, std::string_view name, const Value& source) {
  if (!source.isList()) {
    return kHelpNotAList;
  }
  Text old;
  long offset = 0;
  File* f = ctx.handles.get(handle);
  int n = readSection(f, name, old, &offset, false);
  if (n < 0) {
    return n;
  }
  const List& values = source.list();
  std::string content;
  // The last value is left out because the filler line takes its place: a section written here
  // reads back with that filler as its last value. An empty list writes filler alone.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    auto line = helpfile::formatLine(values[i]);
    if (!line) {
      continue;
    }
    // A line break inside a text would be read back as two records.
    if (line->bytes().find_first_of("\r\n") != std::string::npos) {
      return kHelpTooLong;
    }
    content += line->bytes();
    content += helpfile::kLineEnd;
    if (content.size() + 3 > static_cast<std::size_t>(n)) {
      return kHelpTooLong;
    }
  }
  // This test matters when the loop added nothing: a section under three bytes cannot hold the C
  // and the line end, and the subtraction below would wrap around.
  if (content.size() + 3 > static_cast<std::size_t>(n)) {
    return kHelpTooLong;
  }
  content += 'C';
  // With n = 20 and 10 bytes of records, the C makes 11, so 7 dots and the two-byte line end fill
  // the section exactly.
  content.append(static_cast<std::size_t>(n) - content.size() - 2, '.');
  content += helpfile::kLineEnd;
  if (f->writeAt(static_cast<uint64_t>(offset), content.data(), content.size()) !=
      static_cast<long>(content.size())) {
    return kHelpReadError;
  }
  f->sync();
  return 0;
}

// Takes the first candidate, in list order, that the directory holds, and hands back the name as
// stored there. No match also returns 0, with found empty; after an error found is unchanged.
int H_TEXTKO(Context& ctx, int handle, const Value& candidates, Text& found) {
  if (!candidates.isList()) {
    return kHelpNoCandidates;
  }
  auto head = readHead(ctx.handles.get(handle));
  if (!head) {
    return kHelpReadError;
  }
  for (const Value& c : candidates.list()) {
    if (!c.isText()) {
      continue;
    }
    if (auto e = helpfile::findSection(*head, c.text())) {
      found = Text::ofBytes(std::move(e->name));
      return 0;
    }
  }
  found = Text();
  return 0;
}

}  // namespace vok
