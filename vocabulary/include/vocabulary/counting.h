// Counting the records of the vocabulary that the table's filter lets
// through, as the training and the search do before they start.
#pragma once

#include "store/table.h"

namespace vok::vocabulary {

// Walks from the first to the last visible record; leaves the table at the
// end position.
long countVisible(store::Table& table);

}  // namespace vok::vocabulary
