// The main menu and its submenus: the program's home screen and the tree
// through which every screen is reached.
#pragma once

#include "app/session.h"
#include "platform/context.h"

namespace vok {

void HAUPTMENUE(Context& ctx, Session& s);
void TRAINING(Context& ctx, Session& s);
void SUCHE(Context& ctx, Session& s);
void DATENVERWA(Context& ctx, Session& s);
void EINSTELLUN(Context& ctx, Session& s);
void DATENSTRUK(Context& ctx, Session& s);
void LERNMODUS(Context& ctx, Session& s);
void SPRUECHE(Context& ctx, Session& s);
// The judging of answers (Settings::NBEWERT), a setting menu like SPRUECHE.
void BEWERTUNG(Context& ctx, Session& s);
// The voice (Settings::NSTIMME), a setting menu like SPRUECHE; in effect
// at once.
void STIMME(Context& ctx, Session& s);
// Where the learning files live (Settings::NLERNORT) and the desired
// retention (Settings::NBEHALTEN), setting menus like BEWERTUNG.
void LERNORT(Context& ctx, Session& s);
void BEHALTEN(Context& ctx, Session& s);
void INFORMATIO(Context& ctx, Session& s);

}  // namespace vok
