// Fuzz target: any bytes as a table file. Opening must fail cleanly or give a
// table whose every record, field, step, index and check works without
// reading outside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory_files.h"
#include "store/table.h"

using namespace vok;
using namespace vok::store;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  MemoryFiles files;
  files.bytes("T.DBF").assign(reinterpret_cast<const char*>(data), size);
  auto t = Table::open(files, "T.DBF");
  if (!t) {
    return 0;
  }
  Table& x = *t.value();
  const Structure& s = x.structure();
  int seen = 0;
  for (x.goTop(); !x.eof() && seen < 2000; x.skip(), ++seen) {
    for (int i = 1; i <= s.count(); ++i) {
      (void)x.get(i);
    }
    (void)x.deleted();
  }
  x.goBottom();
  x.skip(-3);
  (void)x.setFilter("! deleted()");
  // An index over the first text or number field, walked both ways.
  for (int i = 1; i <= s.count(); ++i) {
    const FieldDesc& f = s.field(i);
    if (f.type == kText || f.type == kNumber) {
      std::string key = f.type == kText ? "upper(substr(" + f.name + ",1,10))" : f.name;
      if (x.createIndex("T.NTX", key)) {
        seen = 0;
        for (x.goTop(); !x.eof() && seen < 2000; x.skip(), ++seen) {
        }
        for (x.goBottom(); !x.bof() && !x.eof() && seen < 4000; x.skip(-1), ++seen) {
        }
        (void)x.seek(f.type == kText ? Value("M") : Value(1.0));
        if (!x.eof()) {
          (void)x.put(i, f.type == kText ? Value("zz") : Value(7.0));
        }
        (void)x.appendBlank();
        (void)x.check([](TextView) {});
      }
      break;
    }
  }
  (void)x.flush();
  return 0;
}
