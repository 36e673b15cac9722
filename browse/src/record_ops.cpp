// F4, F5, F6 and Esc in H_TBROWS.
//
// So far: Esc ends the engine; the record operations (delete, reactivate,
// insert, copy) and the questions before them come next.
#include "engine.h"

namespace vok::browse_engine {

void Engine::SATZMANIPU() {}

bool Engine::ENDESCAPE() {
  LESCAPE = true;
  return true;
}

}  // namespace vok::browse_engine
