// The framed boxes around the vocabulary table: the new-table question, the
// missing-table message, the message for a file that is no vocabulary and
// the one for a table that cannot be opened now.
// Each restores the screen and colour it found.
#pragma once

#include "app/session.h"
#include "platform/context.h"
#include "platform/text.h"
#include "store/status.h"

namespace vok {

// The new-table dialogue: true when the user answers "J".
bool askNewTable(Context& ctx, const Session& s);
// The message for a missing table, shown up to 4 seconds.
void showMissingTable(Context& ctx, const Session& s);
// VOKTARIS.DBF is there but cannot be used: names the file and why (on up
// to two rows), up to 30 seconds.
void showBadTable(Context& ctx, const Session& s, const Text& why);
// The table opened, but an index file cannot be opened or built (one that
// is a directory, a full disk): why names the index file; up to 30 seconds.
void showIndexProblem(Context& ctx, const Session& s, const Text& why);
// VOKTARIS.DBF is sound but cannot be opened now: another program has it
// open for writing (voktaris-db, a second trainer), or the file or its
// directory cannot be read or written. Names the file and why, and only for
// a table in use says to try later; up to 30 seconds.
void showTableUnavailable(Context& ctx, const Session& s, const store::Status& why);

// Asks for the number of one learning unit: digits only, 1 offered. The
// number typed, or 1 when the entry was left with Esc (lastKey() tells).
int askUnit(Context& ctx, const Session& s);

}  // namespace vok
