/*
 * Opens the help file and its configuration and checks the sample file's size before handing out
 * StartFiles. Each failing step sets `failure` and returns nothing, closing the handle if it was
 * open; on success the handle passes to the caller.
 */
#include "app/start_files.h"

#include "app/speech_context.h"
#include "dos/heimat.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "speech/playback.h"
#include "whole_help_file.h"

namespace vok {
using namespace vok::literals;

namespace {

bool samplesWhole(Context& ctx) {
  auto f = ctx.files.open(siblingPath(H_HEIMAT(ctx), kSamplesFileName), OpenMode::kRead);
  return f != nullptr &&
         f->size() == static_cast<int64_t>(speech::kBlockSize) * speech::kBlockCount;
}

}  // namespace

std::optional<StartFiles> openStartFiles(Context& ctx, const UserConfig& user, Text& failure) {
  bool writable = true;
  int handle = H_OPENP(ctx, "VOKTARIS.HLP", 2);
  // Only kHelpOpenFailed leads to the second, read-only attempt; another negative result goes
  // straight to the error.
  if (handle == kHelpOpenFailed) {
    writable = false;
    handle = H_OPENP(ctx, "VOKTARIS.HLP", 0);
  }
  if (handle < 0) {
    failure = "Fehler beim Öffnen der Datei VOKTARIS.HLP!"_cp;
    return std::nullopt;
  }
  std::optional<ConfigStore> config;
  if (holdsEverySection(ctx, handle)) {
    config = ConfigStore::open(ctx, handle, writable, user);
  }
  // Empty when a section is missing or when ConfigStore::open gave nothing; both share one
  // message.
  if (!config) {
    ctx.handles.close(handle);
    failure = "Fehler beim Lesen in der Datei VOKTARIS.HLP!"_cp;
    return std::nullopt;
  }
  if (!samplesWhole(ctx)) {
    ctx.handles.close(handle);
    failure = "Fehler beim Öffnen der Datei VOKTARIS.BIN!"_cp;
    return std::nullopt;
  }
  return StartFiles{.NHANDLE = handle, .helpWritable = writable, .config = std::move(*config)};
}

}  // namespace vok
