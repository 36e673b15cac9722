// Fuzzes the CSV reader and what voktaris-db makes of its rows.
//
// Beyond not crashing, it holds the reader to what import and export rely
// on: rows start on increasing lines inside the text; what csvLine() writes
// reads back as the same fields; an escaped message is UTF-8 without a
// control character; words come only from a file without problems, and fit
// their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "message.h"
#include "utf8.h"
#include "words.h"

namespace {

using namespace vok::dbtool;

void require(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// Fit for a terminal: UTF-8 without a control character.
void requireClean(std::string_view out) {
  require(!firstInvalidUtf8(out).has_value());
  for (std::size_t i = 0; i < out.size();) {
    Utf8Char c = decodeUtf8Strict(out, i);
    require(c.length > 0 && !isControl(c.code));
    i += c.length;
  }
}

void checkEscaped(std::string_view input) {
  std::string out = escaped(input);
  requireClean(out);
  bool plain = !firstInvalidUtf8(input).has_value() && input.find('\\') == std::string_view::npos;
  for (std::size_t i = 0; plain && i < input.size();) {
    Utf8Char c = decodeUtf8Strict(input, i);
    plain = !isControl(c.code);
    i += c.length;
  }
  require(!plain || out == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkEscaped(text);

  CsvResult csv = parseCsv(text);
  int lines = 1;
  for (char c : text) {
    lines += c == '\n' || c == '\r' ? 1 : 0;
  }
  int last = 0;
  for (const CsvRow& row : csv.rows) {
    require(row.line > last && row.line <= lines);
    require(!row.fields.empty());
    last = row.line;
  }
  if (csv.error.empty()) {
    std::string written;
    for (const CsvRow& row : csv.rows) {
      written += csvLine(row.fields);
      written += '\n';
    }
    CsvResult again = parseCsv(written);
    require(again.error.empty() && again.rows.size() == csv.rows.size());
    for (std::size_t r = 0; r < csv.rows.size(); ++r) {
      require(again.rows[r].fields == csv.rows[r].fields);
    }
  } else {
    require(csv.errorLine >= 1 && csv.errorLine <= lines);
  }

  const int width = size > 0 ? 1 + data[0] % 60 : 40;
  WordsResult words = readWords("in.csv", text, width, 40);
  require(!words.fileRefused || (words.words.empty() && words.problems.size() == 1));
  for (const Message& m : words.problems) {
    requireClean(m.utf8());
  }
  if (words.problems.empty()) {
    for (const Word& w : words.words) {
      require(w.unit >= 0 && w.unit <= 9999);
      require(!w.english.empty() && static_cast<int>(w.english.size()) <= width);
      require(!w.german.empty() && w.german.size() <= 40);
    }
  }
  return 0;
}
