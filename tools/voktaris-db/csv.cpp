#include "csv.h"

#include "platform/cp437.h"

namespace vok::dbtool {

using namespace vok::literals;

CsvResult parseCsv(std::string_view text) {
  CsvResult out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRow row;
    row.line = line;
    std::string field;
    bool rowDone = false;
    while (!rowDone) {
      if (i < text.size() && text[i] == '"') {
        // Quoted field.
        ++i;
        int started = line;
        while (true) {
          if (i >= text.size()) {
            out.errorLine = started;
            out.error = "Anführungszeichen nicht geschlossen"_cp;
            return out;
          }
          char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field.push_back('"');
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') {
            ++line;
          }
          field.push_back(c);
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          out.errorLine = line;
          out.error = "Text nach dem schließenden Anführungszeichen"_cp;
          return out;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          field.push_back(text[i++]);
        }
      }
      row.fields.push_back(std::move(field));
      field.clear();
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') {
        ++i;
      }
      if (i < text.size() && text[i] == '\n') {
        ++i;
      }
      ++line;
      rowDone = true;
    }
    bool blank =
        row.fields.size() == 1 && row.fields[0].find_first_not_of(" \t") == std::string::npos;
    if (!blank) {
      out.rows.push_back(std::move(row));
    }
  }
  return out;
}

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
