// Fuzzes the Anki package reader. The first byte chooses how the rest is
// taken: as the package itself, or as the collection of a legacy package
// (collection.anki2) or of a latest one (collection.anki21b, taken as it
// is, so the zstd reader sees it), packed here into a stored zip, so that
// the SQLite and JSON reading is reached without the fuzzer having to find
// the zip format first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "word_list_checks.h"

namespace {

uint32_t crc32(std::string_view s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) {
      c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
  }
  return ~c;
}

void put(std::string& out, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) {
    out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
}

// A zip of stored (uncompressed) members.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, central;
  for (const auto& member : members) {
    const std::string& name = member.first;
    const std::string& data = member.second;
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crc32(data);
    auto header = [&](std::string& to, bool isCentral) {
      put(to, isCentral ? 0x02014b50u : 0x04034b50u, 4);
      if (isCentral) {
        put(to, 20, 2);
      }
      put(to, 20, 2);  // version needed
      put(to, 0, 2);   // flags
      put(to, 0, 2);   // stored
      put(to, 0, 4);   // time, date
      put(to, crc, 4);
      put(to, static_cast<uint32_t>(data.size()), 4);
      put(to, static_cast<uint32_t>(data.size()), 4);
      put(to, static_cast<uint32_t>(name.size()), 2);
      put(to, 0, 2);  // extra
      if (isCentral) {
        put(to, 0, 2);  // comment
        put(to, 0, 2);  // disk
        put(to, 0, 2);  // internal attributes
        put(to, 0, 4);  // external attributes
        put(to, offset, 4);
      }
      to += name;
    };
    header(out, false);
    out += data;
    header(central, true);
  }
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += central;
  put(out, 0x06054b50u, 4);
  put(out, 0, 4);
  put(out, static_cast<uint32_t>(members.size()), 2);
  put(out, static_cast<uint32_t>(members.size()), 2);
  put(out, static_cast<uint32_t>(central.size()), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vok::exchange;
  if (size == 0) {
    return 0;
  }
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string package;
  switch (data[0] % 3) {
    case 0:
      package = rest;
      break;
    case 1:
      package = storedZip({{"collection.anki2", rest}});
      break;
    default:
      package = storedZip({{"collection.anki21b", rest}, {"meta", std::string("\x08\x03", 2)}});
      break;
  }
  // Field texts come from SQLite as they are: not checked for UTF-8.
  fuzzing::checkResult(readAnkiPackage(package, {}), false);
  return 0;
}
