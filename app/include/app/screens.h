// The screens the menus call.
#pragma once

#include <optional>
#include <string>

#include "app/session.h"
#include "platform/context.h"

namespace vok {

void AUFNAHME(Context& ctx, Session& s, int mode);  // 0 new words, 1 edit
void EINHEIT(Context& ctx, Session& s);             // unit menu of the training
void SUCHEN(Context& ctx, Session& s);
void DRUCKWAHL(Context& ctx, Session& s);
void REORGANISI(Context& ctx, Session& s);
void FARBEN(Context& ctx, Session& s);
void DELAY(Context& ctx, Session& s);
void VERZEICHNI(Context& ctx, Session& s);
void LAUFWERK(Context& ctx, Session& s);
void DATEIEN(Context& ctx, Session& s);
// The file list of DATEIEN as a choice: the name of the file chosen, none
// on Esc or a heading line. `hint` stands on the hint row.
std::optional<std::string> DATEIWAHL(Context& ctx, Session& s, const std::string& hint);
void IMPORTIERE(Context& ctx, Session& s);  // a file of another program into the vocabulary

}  // namespace vok
