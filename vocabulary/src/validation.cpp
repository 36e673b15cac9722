#include "vocabulary/validation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/cp437.h"
#include "store/dbf_format.h"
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
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == '\\') {
      out += '\\';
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

store::Status ioError(Files& files, const std::string& path) {
  Text why = files.lastError();
  return store::Status::error(store::Code::kIoError,
                              "Fehler beim Lesen von "_cp + Text::fromUtf8(path) +
                                  (why.empty() ? Text("."_cp) : ": "_cp + why));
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
  const std::string resolved = resolveName(files, path);
  std::unique_ptr<File> file = files.open(resolved, OpenMode::kRead);
  if (!file) {
    return ioError(files, resolved);
  }
  int64_t size = file->size();
  if (size < 0) {
    return ioError(files, resolved);
  }
  std::string head(std::min<uint64_t>(static_cast<uint64_t>(size), store::dbf::kMaxHeaderBytes),
                   '\0');
  if (file->readAt(0, head.data(), head.size()) != static_cast<long>(head.size())) {
    return ioError(files, resolved);
  }
  auto header = store::dbf::parseHeader(head, static_cast<uint64_t>(size), path);
  if (!header) {
    return header.status();
  }
  const store::Structure& s = header->structure;
  struct Check {
    int pos;
    TextView name;
    long low, high;
    TextView range;
  };
  const Check checks[] = {{s.find("UNIT"), "UNIT"_cp, 0, kMaxUnit, "0 und 9999"_cp},
                          {s.find("NUMMER"), "NUMMER"_cp, 1, kMaxNummer, "1 und 99.999"_cp}};
  for (const Check& c : checks) {
    if (c.pos == 0 || s.field(c.pos).type != store::kNumber) {
      return checkVocabularyStructure(s);
    }
  }

  // The records in chunks (the header has promised that the file holds
  // them all; a read that falls short stops the walk).
  const uint64_t len = header->recordLength;
  const uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(65536 / len));
  std::string chunk;
  long problems = 0;
  for (uint32_t first = 1; first <= header->recordCount; first += perChunk) {
    uint32_t n = std::min(perChunk, header->recordCount - first + 1);
    chunk.resize(n * len);
    long got = file->readAt(header->headerLength + (first - 1) * len, chunk.data(), chunk.size());
    if (got < 0) {
      return ioError(files, resolved);
    }
    uint32_t whole = static_cast<uint32_t>(static_cast<uint64_t>(got) / len);
    for (uint32_t k = 0; k < whole; ++k) {
      const char* rec = chunk.data() + k * len;
      for (const Check& c : checks) {
        std::string_view bytes(rec + s.offset(c.pos),
                               static_cast<std::size_t>(s.field(c.pos).length));
        std::optional<double> v = store::parseNumber(bytes);
        Text what;
        if (!v) {
          what = TextView(c.name) + " "_cp + quoted(bytes) + " ist keine Zahl."_cp;
        } else if (*v != std::floor(*v) || *v < c.low || *v > c.high) {
          std::string_view trimmed =
              bytes.substr(std::min(bytes.find_first_not_of(' '), bytes.size()));
          what = TextView(c.name) + " "_cp +
                 (trimmed.empty() ? Text("(leer)"_cp) : Text::ofBytes(std::string(trimmed))) +
                 " liegt nicht zwischen "_cp + c.range + "."_cp;
        } else {
          continue;
        }
        report("Satz "_cp + Text::number(first + k) + ": "_cp + what);
        ++problems;
      }
    }
    if (whole < n) {
      break;
    }
  }
  return problems;
}

}  // namespace vok::vocabulary
