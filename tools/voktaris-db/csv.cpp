/*
 * Turns CSV text into rows and fields back into CSV lines. CsvReader::next() walks the text byte
 * by byte with a position and a line counter that carry over from call to call, and parseCsv()
 * just collects its rows. Once a quoting fault has set the error, each further next() returns
 * false. The reader keeps only a view, so the text must outlive it.
 */
#include "csv.h"

#include "platform/cp437.h"

namespace vok::dbtool {

using namespace vok::literals;

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
    text_.remove_prefix(3);
  }
}

bool CsvReader::next(CsvRow& row) {
  while (error_.empty() && i_ < text_.size()) {
    // Noted before the fields are read: a quoted line break moves line_ on, but the row keeps the
    // line it starts on.
    row.line = line_;
    // The row's strings are used again, row after row: no new memory for
    // each field.
    std::size_t count = 0;
    bool rowDone = false;
    while (!rowDone) {
      if (count == row.fields.size()) {
        row.fields.emplace_back();
      }
      std::string& field = row.fields[count++];
      field.clear();
      // A quote opens a quoted field only as its first byte; in a"b it is ordinary text.
      if (i_ < text_.size() && text_[i_] == '"') {
        // Quoted field.
        ++i_;
        // An unclosed quote swallows the rest of the text, so the fault is reported where the
        // quote opened.
        int started = line_;
        while (true) {
          if (i_ >= text_.size()) {
            errorLine_ = started;
            error_ = "Anführungszeichen nicht geschlossen"_cp;
            return false;
          }
          char c = text_[i_++];
          if (c == '"') {
            // Two quotes stand for one: "a""b" yields a"b. A single one closes the field.
            if (i_ < text_.size() && text_[i_] == '"') {
              field.push_back('"');
              ++i_;
              continue;
            }
            break;
          }
          if (c == '\n') {
            ++line_;
          }
          field.push_back(c);
        }
        if (i_ < text_.size() && text_[i_] != ',' && text_[i_] != '\n' && text_[i_] != '\r') {
          errorLine_ = line_;
          error_ = "Text nach dem schließenden Anführungszeichen"_cp;
          return false;
        }
      } else {
        const std::size_t start = i_;
        while (i_ < text_.size() && text_[i_] != ',' && text_[i_] != '\n' && text_[i_] != '\r') {
          ++i_;
        }
        field.append(text_, start, i_ - start);
      }
      // Going round again without testing for the end gives "a," its second, empty field.
      if (i_ < text_.size() && text_[i_] == ',') {
        ++i_;
        continue;
      }
      // CR and LF are each optional here, so CRLF counts as one line end and the last row needs
      // none.
      if (i_ < text_.size() && text_[i_] == '\r') {
        ++i_;
      }
      if (i_ < text_.size() && text_[i_] == '\n') {
        ++i_;
      }
      ++line_;
      rowDone = true;
    }
    // Drops what a longer earlier row left behind: after five fields, a row of three must not show
    // the old two.
    row.fields.resize(count);
    // A lone quoted empty field counts as blank too, while "," has two fields and is returned.
    bool blank =
        row.fields.size() == 1 && row.fields[0].find_first_not_of(" \t") == std::string::npos;
    if (!blank) {
      return true;
    }
  }
  return false;
}

CsvResult parseCsv(std::string_view text) {
  CsvResult out;
  CsvReader reader(text);
  CsvRow row;
  while (reader.next(row)) {
    out.rows.push_back(std::move(row));
    // The moved-from row has no defined contents, so the next one starts fresh. Rows read before a
    // fault stay in the result beside the error.
    row = CsvRow{};
  }
  if (!reader.error().empty()) {
    out.errorLine = reader.errorLine();
    out.error = reader.error();
  }
  return out;
}

// Doubles inner quotes as next() expects: a"b becomes "a""b".
std::string csvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) {
      out.push_back(',');
    }
    const std::string& f = fields[k];
    // A field that starts like a byte order mark is quoted too: at the start
    // of a file the reader would skip those bytes.
    bool quote = f.find_first_of(",\"\r\n") != std::string::npos ||
                 (!f.empty() && (f.front() == ' ' || f.back() == ' ')) ||
                 f.starts_with("\xEF\xBB\xBF");
    if (!quote) {
      out += f;
      continue;
    }
    out.push_back('"');
    for (char c : f) {
      if (c == '"') {
        out.push_back('"');
      }
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

}  // namespace vok::dbtool
