// libFuzzer target: the help file reader over arbitrary bytes.
//
// Input: byte 0 chooses the options (bit 0 transpose, bit 1 expansion,
// bit 2 a delimiter from byte 1, bits 3-5 the target's shape, bit 6 a
// rewrite), byte 1 the delimiter, the rest is the file. Every section the
// directory names, and a few fixed names, are read and parsed; a rewrite
// must leave every byte outside its section as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "helpfile/format.h"
#include "helpfile/record.h"
#include "helpfile/sections.h"
#include "platform/headless.h"
#include "platform/memory_files.h"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  // Built once: the platform, the in-memory file system and the buffers;
  // each input only replaces the file's bytes and opens it.
  static vok::HeadlessPlatform platform;
  static vok::MemoryFiles files;
  static std::string& bytes = files.bytes("/x/VOKTARIS.HLP");
  static std::string before;
  bytes.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  vok::Context ctx = vok::withFiles(platform.context(), files);
  ctx.programPath = "/x/voktaris";
  int handle = vok::H_OPENP(ctx, "VOKTARIS.HLP", 2);
  check(handle >= 0);

  const uint8_t flags = data[0];
  const bool transpose = flags & 1;
  const bool expand = flags & 2;
  std::optional<std::string_view> delimiter;
  const char delim = static_cast<char>(data[1]);
  if (flags & 4) {
    delimiter = std::string_view(&delim, 1);
  }
  const int shape = (flags >> 3) & 7;

  std::vector<std::string> names = {"CONFIG", "MHAUPT", "", "ABCDEFGHIJK"};
  std::string_view head(bytes.data(), std::min(bytes.size(), vok::helpfile::kDirectoryLimit));
  // Each section once: a name the list has (ignoring trailing blanks, as
  // the lookup does) would only repeat the same work.
  auto trimmed = [](std::string_view n) { return n.substr(0, n.find_last_not_of(' ') + 1); };
  for (const auto& e : vok::helpfile::readDirectory(head)) {
    if (names.size() >= 12) {
      break;
    }
    bool known = std::any_of(names.begin(), names.end(),
                             [&](const std::string& n) { return trimmed(n) == trimmed(e.name); });
    if (!known) {
      names.push_back(e.name);
    }
  }

  vok::List candidates = {vok::Value(3), vok::Value()};
  for (const auto& name : names) {
    candidates.push_back(vok::Value(name));
    vok::Text text;
    long offset = -1;
    int n = vok::XTEXTBLOCK(ctx, handle, name, text, offset);
    check(n < 0 || (static_cast<std::size_t>(n) == text.size() && offset > 0));

    vok::List shapeList;
    for (int c = 0; c < shape; ++c) {
      shapeList.push_back(vok::Value(vok::List{}));
    }
    if (shape == 7) {
      shapeList = {vok::Value("x"), vok::Value(vok::List{})};
    }
    vok::Value target(shapeList);
    int r = vok::H_TEXTAR(ctx, handle, name, target, delimiter, transpose, expand);
    check(r <= 0);
    if (r == 0 && !transpose && shape >= 2 && shape < 7) {
      const auto& cols = target.list();
      for (int c = 1; c < shape; ++c) {
        check(cols[c].list().size() == cols[0].list().size());
      }
    }

    if ((flags & 64) && n > 0 && offset + n <= static_cast<long>(bytes.size())) {
      vok::Value source{vok::List{}};
      if (vok::H_TEXTAR(ctx, handle, name, source) == 0) {
        source.list().insert(source.list().begin(), vok::Value(42.5));
        before.assign(bytes);
        int w = vok::H_ARTEXT(ctx, handle, name, source);
        check(w == 0 || w == vok::kHelpTooLong);
        check(bytes.size() == before.size());
        check(bytes.compare(0, offset, before, 0, offset) == 0);
        check(bytes.compare(offset + n, std::string::npos, before, offset + n, std::string::npos) ==
              0);
        if (w != 0) {
          check(bytes == before);
        }
      }
    }
  }
  vok::Text found = vok::Text::ofBytes("unchanged");
  int k = vok::H_TEXTKO(ctx, handle, vok::Value(candidates), found);
  check(k == 0 || k == vok::kHelpReadError);
  check(k != 0 || found.empty() || found.size() == vok::helpfile::kNameWidth);

  // The value rules on their own, with the file as one field.
  std::string_view field(bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
  (void)vok::helpfile::parseField(field, expand, {2026, 12, 22});
  check(vok::helpfile::expandAmpersands(vok::TextView::ofBytes(field)).size() <=
        field.size() + vok::helpfile::kMaxExpandedText);
  return 0;
}
