// CSV: the vocabulary exchange format of voktaris-db.
//
// UTF-8 text, one record a line, fields separated by commas; a field holding
// a comma, a quote or a line break is enclosed in double quotes, a quote inside
// doubled. An optional byte order mark at the start is skipped. Lines end in
// LF or CRLF. The reader works on bytes and takes any input; whether the
// fields are UTF-8 is for the caller to check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace vok::dbtool {

struct CsvRow {
  int line = 0;  // where the row starts, from 1
  std::vector<std::string> fields;
};

struct CsvResult {
  std::vector<CsvRow> rows;
  // Line and reason of a quoting fault, which ends the reading.
  int errorLine = 0;
  Text error;
};

CsvResult parseCsv(std::string_view text);

// The same rows one at a time, so that a large file is never held as rows.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text);
  // The next row that is not blank into `row`; false at the end, or at a
  // quoting fault, which error() then names (a fault ends the reading).
  bool next(CsvRow& row);
  int errorLine() const { return errorLine_; }
  const Text& error() const { return error_; }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
  int line_ = 1;
  int errorLine_ = 0;
  Text error_;
};
// One line of CSV (without the line end) for the fields.
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace vok::dbtool
