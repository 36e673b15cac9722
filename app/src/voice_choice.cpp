/*
 * Gives the speech engine the clear voice if chosen and available, otherwise null.
 */
#include "app/session.h"

namespace vok {

void applyVoice(Session& s) {
  if (s.speech == nullptr) {
    return;
  }
  speech::ClearVoice* clear = nullptr;
  if (s.settings.NSTIMME == 2 && s.clearVoice) {
    clear = s.clearVoice();
  }
  s.speech->setClearVoice(clear);
}

}  // namespace vok
