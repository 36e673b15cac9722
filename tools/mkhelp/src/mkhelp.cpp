/*
 * Turns section sources into the bytes of one help file, collecting every problem as a message
 * instead of stopping at the first. Each source is split into lines, its first line sets the
 * limits, and the text or record compiler checks the other lines against them while appending
 * converted bytes to the section. Layout then gives the finished sections their offsets and puts
 * the directory in front. The order matters: layout works from final byte sizes, so it runs only
 * when no source has reported an error.
 */
#include "mkhelp/mkhelp.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "helpfile/format.h"
#include "helpfile/record.h"
#include "platform/cp437.h"

namespace vok::mkhelp {
namespace {

// The parsed first line of a source. An unset optional means that the check, or the filler line
// for `rewrite`, is left out. Entries of `widths` go by field position, whatever the field's type,
// so a number field before a checked text field needs a placeholder such as 0.
struct Header {
  bool record = false;
  std::size_t width = 80;
  std::optional<std::size_t> lines;
  std::optional<std::size_t> fields;
  std::string types;
  std::vector<std::size_t> widths;
  bool expand = false;
  std::optional<std::size_t> rewrite;
};

// Puts the origin and a line number counted from 1 in front of each message. It holds references
// only, so the source and the error list must outlive it.
class Reporter {
 public:
  Reporter(const Source& s, std::vector<std::string>& errors) : source_(s), errors_(errors) {}
  void at(std::size_t line, const std::string& message) {
    errors_.push_back(source_.origin + ":" + std::to_string(line) + ": " + message);
  }
  std::size_t count() const { return errors_.size(); }

 private:
  const Source& source_;
  std::vector<std::string>& errors_;
};

std::string hex(char32_t c) {
  char buf[16];
  // Pads to at least four digits and grows for larger codes: 0xE9 gives U+00E9, 0x1F600 gives
  // U+1F600. Even eight digits fit the buffer.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// UTF-8 to code page 437; nullopt (and a message) when a character has no
// printable place there.
std::optional<std::string> toCp437(std::string_view utf8, std::size_t lineNo, Reporter& r) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    // Moves `i` past the character just read, which is what advances the loop and lets `shown`
    // take exactly its bytes.
    char32_t c = cp437::decodeUtf8(utf8, i);
    std::string shown(utf8.substr(start, i - start));
    if (c == 0xFFFD) {
      r.at(lineNo, "invalid UTF-8 (byte offset " + std::to_string(start) + " in the line)");
      return std::nullopt;
    }
    if (c == '\t') {
      r.at(lineNo, "tab character: use blanks");
      return std::nullopt;
    }
    auto b = cp437::fromUnicode(c);
    if (!b) {
      r.at(lineNo, "character " + hex(c) + " '" + shown + "' is not in code page 437");
      return std::nullopt;
    }
    // Places below 0x20 have glyphs in code page 437, but the same bytes are control codes such as
    // CR and LF, which would break up the lines of the help file.
    if (*b < 0x20) {
      r.at(lineNo, "character " + hex(c) + " '" + shown +
                       "' would be a control byte in code page 437; choose another");
      return std::nullopt;
    }
    out += static_cast<char>(*b);
  }
  return out;
}

// The views point into `s`, so its text must stay alive while they are used. A final newline adds
// no extra line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and an empty one. Empty input
// gives no lines at all. One CR before the newline is dropped, so both line end styles read alike.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) {
      break;
    }
    s.remove_prefix(nl + 1);
  }
  return lines;
}

// Accepts digits only, without sign or blanks. The limit of six digits keeps the value at 999999
// or less, so the conversion cannot overflow or throw.
std::optional<std::size_t> number(std::string_view s) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoul(std::string(s)));
}

// Settings are words separated by blanks, so none may contain a blank. A key that belongs to the
// other kind of section, such as width= after @record, is rejected like an unknown one. The first
// bad setting ends the parse, and the section's lines are then not checked.
std::optional<Header> parseHeader(std::string_view line, Reporter& r) {
  Header h;
  std::istringstream in{std::string(line)};
  std::string word;
  in >> word;
  if (word == "@text") {
    h.record = false;
  } else if (word == "@record") {
    h.record = true;
  } else {
    r.at(1, "the first line must be \"@text ...\" or \"@record ...\"");
    return std::nullopt;
  }
  while (in >> word) {
    auto eq = word.find('=');
    std::string key = word.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    auto bad = [&] {
      r.at(1, "bad header setting \"" + word + "\"");
      return std::nullopt;
    };
    if (key == "expand" && eq == std::string::npos && h.record) {
      h.expand = true;
    } else if (key == "width" && !h.record) {
      auto n = number(value);
      if (!n || *n == 0) {
        return bad();
      }
      h.width = *n;
    } else if (key == "lines" && !h.record) {
      auto n = number(value);
      if (!n || *n == 0) {
        return bad();
      }
      h.lines = n;
    } else if (key == "fields" && h.record) {
      auto n = number(value);
      if (!n || *n == 0) {
        return bad();
      }
      h.fields = n;
    } else if (key == "types" && h.record) {
      if (value.empty() || value.find_first_not_of("CNDL") != std::string::npos) {
        return bad();
      }
      h.types = value;
    } else if (key == "widths" && h.record) {
      // Zero is allowed here, unlike in the other limits, because it switches off the check for
      // that field. An empty entry is an error, so "76,,78" and "76," are both refused.
      std::string_view rest = value;
      while (true) {
        auto comma = rest.find(',');
        auto n = number(rest.substr(0, comma));
        if (!n) {
          return bad();
        }
        h.widths.push_back(*n);
        if (comma == std::string_view::npos) {
          break;
        }
        rest.remove_prefix(comma + 1);
      }
    } else if (key == "rewrite" && h.record) {
      auto n = number(value);
      if (!n) {
        return bad();
      }
      h.rewrite = n;
    } else {
      return bad();
    }
  }
  // The letters also fix the field count: types=CCNN sets it to 4, and fields=3 beside it is an
  // error. compileRecord relies on this when it indexes `types` by field number.
  if (!h.types.empty()) {
    if (h.fields && *h.fields != h.types.size()) {
      r.at(1, "fields= and types= disagree");
      return std::nullopt;
    }
    h.fields = h.types.size();
  }
  return h;
}

bool validName(std::string_view name) {
  if (name.empty() || name.size() > helpfile::kNameWidth) {
    return false;
  }
  // The end mark is excluded because it closes the directory in which the names stand. Bytes of
  // 0x80 and above fail one of the two comparisons whether char is signed or not.
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c > ' ' && c < 0x7F && c != helpfile::kDirectoryEnd; });
}

// Takes leading blanks, one sign, then digits with at most one point: " -1.5", "1." and ".5" pass.
// A lone "-" or "." fails for want of a digit, and so does a blank after the number.
bool numberText(std::string_view v) {
  std::size_t i = v.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    return true;  // reads as 0
  }
  if (v[i] == '+' || v[i] == '-') {
    ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9') {
      digits = true;
    } else if (v[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

void compileText(const Header& h, const std::vector<std::string_view>& lines, Reporter& r,
                 Section& out) {
  // Leaves out the header line. compileSection has already returned for an empty file, so the
  // subtraction cannot wrap.
  std::size_t count = lines.size() - 1;
  if (count == 0) {
    r.at(1, "the section has no lines");
    return;
  }
  if (h.lines && count > *h.lines) {
    r.at(1 + *h.lines + 1, "too many lines: " + std::to_string(count) + ", at most " +
                               std::to_string(*h.lines) + " are shown");
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto text = toCp437(lines[i], i + 1, r);
    if (!text) {
      continue;
    }
    while (!text->empty() && text->back() == ' ') {
      text->pop_back();
    }
    // Measured after conversion, when each character is one byte, and after the trailing blanks
    // are gone, so neither multi-byte UTF-8 nor invisible blanks count against the width.
    if (text->size() > h.width) {
      r.at(i + 1, "line too long: " + std::to_string(text->size()) + " characters, at most " +
                      std::to_string(h.width) + " fit where it is shown");
    }
    out.bytes += *text;
    out.bytes += helpfile::kLineEnd;
  }
}

void compileRecord(const Header& h, const std::vector<std::string_view>& lines, Reporter& r,
                   Section& out) {
  std::size_t records = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::size_t lineNo = i + 1;
    std::string_view raw = lines[i];
    // Only a "#" in the first column makes a comment; after a blank it is read as record data.
    if (!raw.empty() && raw.front() == '#') {
      continue;
    }
    if (raw.find_first_not_of(' ') == std::string_view::npos) {
      r.at(lineNo, "empty line: in a record section it would end the record data");
      continue;
    }
    auto text = toCp437(raw, lineNo, r);
    if (!text) {
      continue;
    }
    auto fields = helpfile::splitFields(*text, helpfile::kDefaultDelimiter);
    // A wrong count skips the field checks, since positions would no longer match `types` and
    // `widths`.
    if (h.fields && fields.size() != *h.fields) {
      r.at(lineNo,
           std::to_string(fields.size()) + " fields, expected " + std::to_string(*h.fields));
      continue;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      std::string_view field = fields[f];
      std::size_t t = field.find_first_not_of(' ');
      std::string where = "field " + std::to_string(f + 1) + ": ";
      if (t == std::string_view::npos) {
        r.at(lineNo, where + "empty field (no type letter)");
        continue;
      }
      // Lower case type letters are accepted for the checks, but the line is written out as it was
      // typed.
      char type = static_cast<char>(cp437::upper(static_cast<uint8_t>(field[t])));
      std::string_view value = field.substr(t + 1);
      if (std::string_view("CNDL").find(type) == std::string_view::npos) {
        r.at(lineNo, where + "unknown type letter '" + std::string(1, field[t]) + "'");
        continue;
      }
      if (!h.types.empty() && type != h.types[f]) {
        r.at(lineNo,
             where + "type " + std::string(1, type) + ", expected " + std::string(1, h.types[f]));
        continue;
      }
      if (type == 'N' && !numberText(value)) {
        r.at(lineNo, where + "\"" + std::string(value) + "\" is not a number");
      }
      // A date field with nothing but blanks passes as having no date.
      if (type == 'D' && value.find_first_not_of(' ') != std::string_view::npos &&
          helpfile::parseDate(value).empty()) {
        r.at(lineNo, where + "\"" + std::string(value) + "\" is not a date dd.mm.yyyy");
      }
      if (type == 'C' && f < h.widths.size() && h.widths[f] > 0) {
        // Expansion can change the length, so the limit applies to the text as it will be shown,
        // not as it is stored.
        std::string shown = h.expand
                                ? helpfile::expandAmpersands(TextView::ofBytes(value)).release()
                                : std::string(value);
        if (shown.size() > h.widths[f]) {
          r.at(lineNo, where + "text too long: " + std::to_string(shown.size()) +
                           " characters, at most " + std::to_string(h.widths[f]) +
                           " fit where it is shown");
        }
      }
    }
    out.bytes += *text;
    out.bytes += helpfile::kLineEnd;
    ++records;
  }
  if (records == 0) {
    r.at(1, "the section has no record lines");
  }
  // The filler is added after the record count is checked, so it cannot stand in for a missing
  // record. With rewrite=3 it is "C..." and a line end.
  if (h.rewrite) {
    out.rewritable = true;
    out.bytes += 'C';
    out.bytes.append(*h.rewrite, '.');
    out.bytes += helpfile::kLineEnd;
  }
}

}  // namespace

Section compileSection(const Source& source, std::vector<std::string>& errors) {
  Reporter r(source, errors);
  Section out;
  out.name = source.name;
  // A bad name does not stop the work, so errors in the contents are reported in the same run.
  if (!validName(source.name)) {
    r.at(1, "section name \"" + source.name +
                "\" must be 1 to 10 printable characters without blanks or \"$\"");
  }
  std::string_view text = source.utf8;
  // Drops a UTF-8 byte order mark, which would otherwise stick to the first word and keep it from
  // matching "@text" or "@record".
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  auto lines = splitLines(text);
  if (lines.empty()) {
    r.at(1, "the file is empty");
    return out;
  }
  auto header = parseHeader(lines[0], r);
  if (!header) {
    return out;
  }
  out.record = header->record;
  if (header->record) {
    compileRecord(*header, lines, r, out);
  } else {
    compileText(*header, lines, r, out);
  }
  // The size includes the line ends and any filler line, as the directory entry will state it.
  if (out.bytes.size() > static_cast<std::size_t>(helpfile::kMaxLength)) {
    r.at(1, "section too long: " + std::to_string(out.bytes.size()) + " bytes, at most " +
                std::to_string(helpfile::kMaxLength));
  }
  return out;
}

Built layout(std::vector<Section> sections) {
  Built b;
  std::set<std::string> seen;
  for (const auto& s : sections) {
    if (!seen.insert(s.name).second) {
      b.errors.push_back("section " + s.name + " is given twice");
    }
  }
  if (sections.size() > helpfile::kMaxEntries) {
    b.errors.push_back("too many sections: " + std::to_string(sections.size()) + ", at most " +
                       std::to_string(helpfile::kMaxEntries));
  }
  if (!b.ok()) {
    return b;
  }
  std::string directory;
  std::string body;
  // The first section starts behind the whole directory, whose size is known beforehand because
  // every entry is counted at the same size: entries, one end mark, one line end. Each later
  // offset adds the size of the section before, so after a section of 100 bytes at offset 50 the
  // next starts at 150.
  long at =
      static_cast<long>(sections.size() * helpfile::kEntrySize + 1 + helpfile::kLineEnd.size());
  for (const auto& s : sections) {
    if (at > helpfile::kMaxOffset) {
      b.errors.push_back("section " + s.name + " would start beyond byte " +
                         std::to_string(helpfile::kMaxOffset));
      return b;
    }
    directory += helpfile::formatEntry(at, static_cast<long>(s.bytes.size()), s.name);
    b.offsets.push_back(at);
    body += s.bytes;
    at += static_cast<long>(s.bytes.size());
  }
  // The pieces must follow in just this order and with nothing between them, or the offsets
  // computed above would point to the wrong bytes.
  b.file = directory + helpfile::kDirectoryEnd + std::string(helpfile::kLineEnd) + body;
  b.sections = std::move(sections);
  return b;
}

Built build(const std::vector<Source>& sources) {
  std::vector<std::string> errors;
  std::vector<Section> sections;
  sections.reserve(sources.size());
  for (const auto& s : sources) {
    sections.push_back(compileSection(s, errors));
  }
  // Sections with errors may be incomplete, so none are laid out and the result carries only the
  // messages of all sources.
  if (!errors.empty()) {
    Built b;
    b.errors = std::move(errors);
    return b;
  }
  return layout(std::move(sections));
}

}  // namespace vok::mkhelp
