// The entry of one cell of H_TBROWS: the platform's field entry opened over
// the current cell, the key that ended it translated for the key loop, and
// the engine's Right, Left and F3 handlers that act inside it.
//
// So far the entry edits a copy of the cell's value and does not store it;
// storing, appending the new record and the caller's edit hooks come next.
#include <algorithm>

#include "engine.h"
#include "platform/keys.h"

namespace vok::browse_engine {

namespace {

// The field entry's variable name: the engine's handlers act only on keys
// read by the entry it opened.
constexpr const char* kGetVar = "xGetVar";

}  // namespace

void Engine::EINGEBEN() {
  BrowseView& view = *OBROWSE;
  Keyboard& kb = ctx.keyboard;
  view.setHitTop(false);
  STABILISIE();

  EntrySettings oldSettings = kb.entry();
  kb.entry().statusLine = false;
  kb.entry().exitOnUpDown = true;
  KeyHandler oldIns = kb.takeHandler(key::kIns);
  kb.setHandler(key::kIns, [this](const HandlerCall&) { binsToggle(); });

  int column = std::clamp(view.colPos(), 1, NANZ);
  Value working = field(column);
  CursorShape shape =
      ctx.screen.setCursorShape(kb.entry().insert ? CursorShape::kInsert : CursorShape::kNormal);
  const Value& picture = list(kPictures)[static_cast<std::size_t>(NI - 1)];
  FieldEntry entry(ctx, ctx.screen.cursorRow(), ctx.screen.cursorCol(), working,
                   picture.isText() ? picture.text() : "@K", colorTable, kGetVar);
  EntryResult result;
  do {
    const Value& name = list(kNames)[static_cast<std::size_t>(NI - 1)];
    CGETNAME = name.isText() ? name.text() : std::string();
    LINTERN = true;
    OGET = &entry;
    result = entry.run();
    OGET = nullptr;
    LINTERN = false;
    kb.discard();
    working = result.value;
  } while (mandatory(NI) && !LISAPPEND && result.lastKey != key::kEsc &&
           ((working.isText() && working.text().find_first_not_of(' ') == std::string::npos) ||
            (working.isNumber() && working.number() == 0)));
  ctx.screen.setCursorShape(shape);
  NKEY = result.lastKey;

  view.refreshCurrent();
  if (LAPPEND) {
    view.colorRect(view.rowPos(), 1, view.rowPos(), NANZ, {2, 2});
  }
  EXITKEY();

  kb.setHandler(key::kIns, std::move(oldIns));
  kb.entry().statusLine = oldSettings.statusLine;
  kb.entry().exitOnUpDown = oldSettings.exitOnUpDown;
}

void Engine::EXITKEY() {
  switch (NKEY) {
    case key::kEsc:
    case key::kUp:
    case key::kDown:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
      if (opt(9)) {
        (void)table.flush();
      }
      break;
    default:
      if (LSPEICH && opt(9)) {
        (void)table.flush();
      }
      break;
  }
  switch (NKEY) {
    case key::kPgDn:
      NKEY = LAPPEND ? 0 : key::kDown;
      break;
    case key::kPgUp:
      NKEY = LAPPEND ? 0 : key::kUp;
      break;
    case key::kEsc:
    case key::kUp:
    case key::kDown:
      break;
    case key::kReturn:
    case key::kTab:
      NKEY = key::kRight;
      break;
    case key::kCtrlEnd:
      NKEY = key::kLeft;
      break;
    default:
      if (key::isCharacter(NKEY)) {
        tone(2200, 1);
        NKEY = key::kRight;
      } else {
        NKEY = 0;
      }
      break;
  }
}

void Engine::XBROWSE(int k, const HandlerCall& call) {
  if (!LINTERN || OGET == nullptr || call.variable != kGetVar) {
    return;
  }
  int before = OGET->position();
  if (k == key::kRight) {
    OGET->moveRight();
    if (OGET->position() == before) {
      ctx.keyboard.putKey(key::kTab);
    }
  } else {
    OGET->moveLeft();
    if (OGET->position() == before) {
      ctx.keyboard.putKey(key::kCtrlEnd);
    }
  }
}

void Engine::YBROWSE(const HandlerCall& call) {
  if (!LINTERN || call.variable != kGetVar) {
    return;
  }
  LSPEICH = true;
  ctx.keyboard.putKey(key::kReturn);
}

}  // namespace vok::browse_engine
