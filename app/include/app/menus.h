// The main menu and its submenus: the program's home screen and the tree
// through which every screen is reached.
#pragma once

#include "app/settings.h"
#include "platform/context.h"

namespace vok {

void HAUPTMENUE(Context& ctx, Settings& s);
void TRAINING(Context& ctx, Settings& s);
void SUCHE(Context& ctx, Settings& s);
void DATENVERWA(Context& ctx, Settings& s);
void EINSTELLUN(Context& ctx, Settings& s);
void DATENSTRUK(Context& ctx, Settings& s);
void LERNMODUS(Context& ctx, Settings& s);
void SPRUECHE(Context& ctx, Settings& s);
void INFORMATIO(Context& ctx, Settings& s);

}  // namespace vok
