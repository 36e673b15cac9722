// SpeechContext: the platform as the trainer's speech engine sees it.
//
// The engine loads its samples from "MV.BIN" in the current directory.
// Here that name is VOKTARIS.BIN beside the program, read where it lies:
// the start-up writes nothing, works from a read-only vocabulary directory
// and on a full disk, and a file the user keeps under the name MV.BIN is
// neither read nor touched. Everything else is the trainer's own platform.
#pragma once

#include <string>

#include "dos/file_beside_program.h"
#include "platform/context.h"

namespace vok {

// The phoneme sample file beside the program.
inline constexpr const char* kSamplesFileName = "VOKTARIS.BIN";

class SpeechContext {
 public:
  // `ctx` must outlive this.
  explicit SpeechContext(Context& ctx);
  SpeechContext(const SpeechContext&) = delete;
  SpeechContext& operator=(const SpeechContext&) = delete;

  // For the speech engine's constructor.
  Context& context() { return ctx_; }
  // The sample file the engine reads.
  const std::string& samplesPath() const { return files_.path(); }

 private:
  FileBesideProgram files_;
  Context ctx_;
};

}  // namespace vok
