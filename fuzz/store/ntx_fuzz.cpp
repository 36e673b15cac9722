// Fuzz target: any bytes as the pages of an index file whose header matches
// its table (so the pages are read and trusted until they prove damaged), or,
// when the first byte is odd, as the whole index file. The index must be
// rebuilt or refused, never crash or read outside its pages. Everything
// lives in MemoryFiles, and the table is small (24 records: the input's own
// pages make the trees deep), so a run takes a fraction of a millisecond.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crc32.h"
#include "platform/little_endian.h"
#include "platform/memory_files.h"
#include "store/ntx_format.h"
#include "store/table.h"

using namespace vok;
using namespace vok::store;

namespace {

constexpr int kRecords = 24;
constexpr const char* kKeys[] = {"upper(substr(VOKTARIS,1,10))", "UNIT*100000+NUMMER"};

struct Setup {
  MemoryFiles files;
  std::string header[2];
  Setup() {
    auto s = Structure::make({{"VOKTARIS", kText, 40, 0},
                              {"DEUTSCH", kText, 40, 0},
                              {"UNIT", kNumber, 4, 0},
                              {"NUMMER", kNumber, 5, 0}});
    (void)Table::create(files, "V.DBF", s.value());
    auto t = Table::open(files, "V.DBF");
    Table& x = *t.value();
    for (int i = 1; i <= kRecords; ++i) {
      (void)x.appendBlank();
      (void)x.put("VOKTARIS", Value("w" + std::to_string(i * 7919 % 1000)));
      (void)x.put("UNIT", Value(i % 13));
      (void)x.put("NUMMER", Value(i));
    }
    (void)x.close();
    auto again = Table::open(files, "V.DBF");
    for (int k = 0; k < 2; ++k) {
      (void)again.value()->createIndex("I.NTX", kKeys[k]);
      header[k] = files.bytes("I.NTX").substr(0, ntx::kPageSize);
    }
  }
};

using le::put16;
using le::put32;
void seal(char* page) { put32(page + ntx::kCrcOffset, crc32c(page, ntx::kCrcOffset)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup();
  MemoryFiles files = setup->files;  // a fresh copy of the table
  if (size < 4) {
    return 0;
  }
  const int which = data[0] >> 1 & 1;
  std::string& ntx = files.bytes("I.NTX");
  if (data[0] & 1) {
    ntx.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    // Pages from the input, each sealed, under a header that fits the table.
    // Sixteen pages make trees of three levels; more only cost time.
    std::size_t pages = std::min<std::size_t>(16, (size - 4) / 64 + 1);
    ntx = setup->header[which];
    ntx.resize((pages + 1) * ntx::kPageSize, '\0');
    for (std::size_t p = 0; p < pages; ++p) {
      char* page = ntx.data() + (p + 1) * ntx::kPageSize;
      // Spread the input over the pages' heads and entries.
      for (std::size_t i = 0; i < 64 && 4 + p * 64 + i < size; ++i) {
        std::size_t at = i < 16 ? i : 16 + (i - 16) * 40;
        page[at % ntx::kCrcOffset] = static_cast<char>(data[4 + p * 64 + i]);
      }
      seal(page);
    }
    char* h = ntx.data();
    put32(h + ntx::kHdrRoot, 1 + data[1] % pages);
    put16(h + ntx::kHdrHeight, static_cast<uint16_t>(1 + data[2] % 4));
    put32(h + ntx::kHdrPageCount, static_cast<uint32_t>(pages + 1));
    seal(h);
  }
  auto t = Table::open(files, "V.DBF");
  if (!t) {
    return 0;
  }
  Table& x = *t.value();
  if (data[3] & 1) {
    (void)x.openIndexes({IndexSpec{"I.NTX"}});
  } else {
    (void)x.openIndexes({IndexSpec{"I.NTX", std::string(kKeys[which])}});
  }
  (void)x.setFilter("! deleted() .AND. UNIT >= nAnfang .AND. UNIT <= nEnde",
                    {{"nAnfang", data[3] % 13}, {"nEnde", data[3] % 13 + 2}});
  int n = 0;
  for (x.goTop(); !x.eof() && n < 2 * kRecords; x.skip(), ++n) {
  }
  for (x.goBottom(); !x.eof() && !x.bof() && n < 4 * kRecords; x.skip(-1), ++n) {
  }
  x.clearFilter();
  (void)x.seek(which == 0 ? Value("W5") : Value(500003.0));
  // Changes and the check only on some runs: a run that does less is
  // faster, and the fuzzer still reaches every part.
  if (data[2] & 0x80) {
    x.goTo(1 + data[1] % kRecords);
    (void)x.put("VOKTARIS", Value("changed"));
    (void)x.put("UNIT", Value(data[2] % 13));
    (void)x.appendBlank();
  }
  if (data[2] & 0x40) {
    (void)x.check([](TextView) {});
  }
  (void)x.close();
  return 0;
}
