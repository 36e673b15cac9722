// Compacting the vocabulary table of the current directory: the work behind
// REORGANISI, without the screen.
//
// The unmarked records are written, in unit order (within a unit in NUMMER
// order) and with NUMMER renumbered to the new record number, to TEMP.DBF;
// that file is synced, read back and compared with what should be there;
// only then does it replace VOKTARIS.DBF in one rename, so at every moment
// VOKTARIS.DBF is either the old table or the complete new one. The three
// indexes are built anew afterwards. A TEMP.DBF found before the start may
// be the only copy of a vocabulary (left by an interrupted run of another
// program): it is neither used nor overwritten, and nothing is done.
#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok {

inline constexpr const char* kReorganiseWork = "TEMP.DBF";

struct ReorganiseOutcome {
  enum Kind {
    kDone,          // the new table and its indexes are in place
    kNoTable,       // VOKTARIS.DBF is missing
    kLeftover,      // TEMP.DBF was there already; nothing done
    kUnchanged,     // failed before the new table took the old one's place
    kIndexesLater,  // the new table is in place; its indexes are rebuilt at the next open
  };
  Kind kind = kDone;
  Text why;  // for the failures: the German reason
  long kept = 0;
  long dropped = 0;
};

// The memory states of removed pairs are dropped from the learning files in
// `learningDir` ("": beside the vocabulary).
ReorganiseOutcome reorganiseVocabulary(Files& files, Clock& clock,
                                       const std::string& learningDir = "");

}  // namespace vok
