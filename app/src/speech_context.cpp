/*
 * Derives `ctx_` from the given context and `files_`, which the same context supplies.
 */
#include "app/speech_context.h"

#include "speech/engine.h"

namespace vok {

SpeechContext::SpeechContext(Context& ctx)
    : files_(ctx.files, speech::kSampleFileName, ctx.programPath, kSamplesFileName),
      ctx_(withFiles(ctx, files_)) {}

}  // namespace vok
