// The structure of the vocabulary table VOKTARIS.DBF, and what any table
// must have to be used as one.
//
// vocabularyStructure() is the one definition in the code; the help file's
// DBSTRUKTUR section, from which the trainer creates a table, holds the same
// (a test keeps the two identical). A table made elsewhere is a vocabulary
// when checkVocabularyStructure() accepts it: VOKTARIS and DEUTSCH are the
// first two fields, both text; UNIT and NUMMER follow somewhere, whole
// numbers wide enough for 0 to 9999 and 1 to 99,999. Further fields are
// allowed and left alone.
#pragma once

#include "store/status.h"
#include "store/structure.h"

namespace vok::vocabulary {

// VOKTARIS C 40, DEUTSCH C 40, UNIT N 4, NUMMER N 5.
const store::Structure& vocabularyStructure();

// kForeign with a short German reason (at most 56 characters, for a framed
// box) naming the first field that does not fit.
store::Status checkVocabularyStructure(const store::Structure& structure);

}  // namespace vok::vocabulary
