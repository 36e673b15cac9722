// Table options whose date of last change is today's date of a clock, for
// every table the program writes (the vocabulary, the learning tables).
#pragma once

#include "platform/clock.h"
#include "store/table.h"

namespace vok::store {

// REQUIRES: `clock` outlives the tables opened with these options.
TableOptions optionsDatedBy(Clock& clock);

}  // namespace vok::store
