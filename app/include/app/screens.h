// The screens the menus call.
#pragma once

#include "app/settings.h"
#include "platform/context.h"

namespace vok {

void AUFNAHME(Context& ctx, Settings& s, int mode);  // 0 new words, 1 edit
void EINHEIT(Context& ctx, Settings& s);             // unit menu of the training
void SUCHEN(Context& ctx, Settings& s);
void DRUCKWAHL(Context& ctx, Settings& s);
void REORGANISI(Context& ctx, Settings& s);
void FARBEN(Context& ctx, Settings& s);
void DELAY(Context& ctx, Settings& s);
void VERZEICHNI(Context& ctx, Settings& s);
void LAUFWERK(Context& ctx, Settings& s);
void DATEIEN(Context& ctx, Settings& s);

}  // namespace vok
