/*
 * Checks a vocabulary at two depths. The quick check takes the structure first and the record
 * count second, and stops at the first failure. The full check reads the file through two
 * callbacks, `start` for the structure and `each` for a record, which share the list of checks, a
 * status and the count of problems. Bad values go to the caller's report while the reading goes
 * on.
 */
#include "vocabulary/validation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "store/field_reader.h"
#include "store/field_value.h"
#include "vocabulary/names.h"
#include "vocabulary/structure.h"

namespace vok::vocabulary {
using namespace vok::literals;

namespace {

// 99999 as "99.999".
Text grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in where the digits left are a multiple of three: 1234567 gets one at i = 1 (six
    // left) and at i = 4 (three left), giving 1.234.567.
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      out.push_back('.');
    }
    out.push_back(digits[i]);
  }
  return Text::ofBytes(out);
}

// Field bytes quoted for a message: control bytes as \xNN, so a report
// never carries them to a terminal.
Text quoted(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; the
    // cast keeps them as letters of the code page.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == '\\') {
      out += '\\';
      // The backslash is doubled so that a stored "\x0a" reads differently from an escaped byte
      // 0x0A.
      if (b == '\\') {
        out += '\\';
        continue;
      }
      out += 'x';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return "\""_cp + TextView::ofBytes(out) + "\""_cp;
}

}  // namespace

store::Status checkVocabularyCount(uint64_t records) {
  if (records > store::Table::kMaxRecords) {
    return store::Status::error(
        store::Code::kFull, grouped(records) + " Datensätze, höchstens 99.999 sind möglich."_cp);
  }
  return store::Status::ok();
}

store::Status validateVocabulary(const store::Table& table) {
  if (store::Status st = checkVocabularyStructure(table.structure()); !st) {
    return st;
  }
  return checkVocabularyCount(table.recordCount());
}

store::Result<long> checkVocabularyRecords(Files& files, const std::string& path,
                                           const std::function<void(TextView)>& report) {
  struct Check {
    const char* name;
    long low, high;
    TextView range;
    store::FieldReader field;
  };
  std::vector<Check> checks;
  // `start` can return no more than false to stop the reading, so the reason leaves through this
  // variable.
  store::Status wrong = store::Status::ok();
  long problems = 0;
  auto start = [&](const store::Structure& s) {
    checks = {{kUnitField, 0, kMaxUnit, "0 und 9999"_cp, {s, kUnitField}},
              {kNumberField, 1, kMaxNummer, "1 und 99.999"_cp, {s, kNumberField}}};
    for (const Check& c : checks) {
      if (c.field.type() != store::kNumber) {
        wrong = checkVocabularyStructure(s);
        return false;
      }
    }
    return true;
  };
  auto each = [&](uint32_t recno, store::RecordView rec) {
    // Both fields are checked even when the first is bad, so one record can add two to the count.
    for (const Check& c : checks) {
      const std::string_view bytes = c.field.text(rec);
      std::optional<double> v = store::parseNumber(bytes);
      Text what;
      const TextView name = TextView::ofBytes(c.name);
      if (!v) {
        what = name + " "_cp + quoted(bytes) + " ist keine Zahl."_cp;
      } else if (*v != std::floor(*v) || *v < c.low || *v > c.high) {
        // For a field of blanks find_first_not_of() gives npos, with which substr() would throw;
        // min() cuts it to the size, and the empty rest is shown as "(leer)".
        std::string_view trimmed =
            bytes.substr(std::min(bytes.find_first_not_of(' '), bytes.size()));
        what = name + " "_cp +
               (trimmed.empty() ? Text("(leer)"_cp) : Text::ofBytes(std::string(trimmed))) +
               " liegt nicht zwischen "_cp + c.range + "."_cp;
      } else {
        continue;
      }
      report("Satz "_cp + Text::number(recno) + ": "_cp + what);
      ++problems;
    }
    return true;
  };
  if (store::Status st = store::forEachRecordInFile(files, path, start, each); !st) {
    return st;
  }
  // Tested after the reading's own status, so that a structure refused in `start` is not returned
  // as a count of 0 problems.
  if (!wrong) {
    return wrong;
  }
  return problems;
}

}  // namespace vok::vocabulary
