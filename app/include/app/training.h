// The training: the unit menu EINHEIT (declared with the other screens in
// screens.h), the prompt for a single unit AUSWAHL, and SELEKTION, one run
// over a range of units with judged answers, spoken remarks, a running
// score and the result window with a verdict.
//
// A run reads the direction (NSPRACHE), the question order (NMODUS), the
// speech choice (NVOICE), the colours and the help file once at its start;
// it opens VOKTARIS.DBF with UNIT.NTX and closes it before the result
// window. Every way out restores the screen areas, the colour and the rows
// it changed. The comments come from the help file's MELDUNGEN section, six
// fields a line: remark and phonetic string for a right, a partly right and
// a wrong answer.
#pragma once

#include "app/session.h"
#include "platform/context.h"

namespace vok {

// NSPRACHE of a dictation: the English word is spoken, not shown, and
// written down; F2 says it again. An answer spoken like the solution but
// written otherwise (their, there) is partly right.
inline constexpr int kDictationDirection = 2;

// Whether a dictation can be heard: a speech engine and a sound device.
bool dictationPossible(Context& ctx, const Session& s);
// Says that a dictation cannot be heard here; the caller offers the others.
void showNoDictation(Context& ctx, const Session& s);

// Asks for a unit number (1 to start with) and trains that unit.
void AUSWAHL(Context& ctx, Session& s);

// One run over the units nAnfang to nEnde, both included. The last key read
// before the call counts: after Esc no question is asked.
void SELEKTION(Context& ctx, Session& s, int nAnfang, int nEnde);

}  // namespace vok
