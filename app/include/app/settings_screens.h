// The colour and speech-speed screens of the settings menu.
//
// FARBEN (in screens.h) lets the user pick, element by element, one of the
// ready-made colour settings of the help file; it refuses on a monochrome
// display. DELAY (in screens.h) tunes the speech speed by ear. Both change
// only the settings in force (Session::settings and, for the speed, the
// run's speechDelay), so the configuration counts as changed exactly while
// a value differs from the stored one; a changed colour shows on the next
// screen drawn, a new logo background at once.
#pragma once

#include <string_view>

#include "app/session.h"
#include "platform/context.h"

namespace vok {

// The phrase the speed dialogue speaks after every step: the program's name.
inline constexpr std::string_view kSpeedTestPhrase = "V-OH-K-T-AH-R-IH-S";

// After a setting screen changed a value: when the change cannot be kept
// beyond this run (Session::settingsStorable), says so, once a run.
void settingChanged(Context& ctx, Session& s);

// Chooses colour entry `entry` (1 to 7, as AFARBE counts) from MFARBEN.
void FARBENWAHL(Context& ctx, Session& s, int entry);
// Chooses the logo background, entry 8, from MFARBEH.
void FARBEHWAHL(Context& ctx, Session& s, int entry);

}  // namespace vok
