// The entry of one cell of H_TBROWS: the platform's field entry opened over
// the current cell, the new record made when the cell is on the blank row,
// the value stored, the caller's edit hooks around it, a record that moved
// in the index order found again, and the key that ended the entry
// translated for the key loop. Also the engine's Right, Left and F3
// handlers that act inside the entry.
#include <algorithm>

#include "engine.h"
#include "platform/keys.h"
#include "platform/trace.h"

namespace vok::browse_engine {

namespace {

// The field entry's variable name: the engine's handlers act only on keys
// read by the entry it opened.
constexpr const char* kGetVar = "xGetVar";

bool isTrue(const Value& v) { return v.isLogical() && v.logical(); }

}  // namespace

void Engine::EINGEBEN() {
  // F1 inside the entry finds the chapter on editing a cell first.
  ActiveFunction active(ctx.keyboard.trace(), "EINGEBEN");
  BrowseView& view = *OBROWSE;
  Keyboard& kb = ctx.keyboard;
  view.setHitTop(false);
  STABILISIE();

  EntrySettings oldSettings = kb.entry();
  kb.entry().statusLine = false;
  kb.entry().exitOnUpDown = true;
  KeyHandler oldIns = kb.takeHandler(key::kIns);
  kb.setHandler(key::kIns, [this](const HandlerCall&) { binsToggle(); });
  auto restoreSettings = [&] {
    kb.setHandler(key::kIns, std::move(oldIns));
    kb.entry().statusLine = oldSettings.statusLine;
    kb.entry().exitOnUpDown = oldSettings.exitOnUpDown;
  };

  Value before;  // the before-edit hook's result, then the after-edit hook's
  Value after;   // the last after-edit result; empty: none yet
  bool stored = false;
  while (true) {
    const std::string keyText = table.keyText();
    const Value keyBefore = keyText.empty() ? Value() : table.keyValue();
    int column = std::clamp(view.colPos(), 1, NANZ);
    bool keyChanged = false;
    Value working = field(column);
    before = EXTERNFUNC(BBLOCKV, 1);
    if (before.isNumber() && OBROWSE->colPos() != column) {
      // The hook chose another column: that one is edited, not the one
      // whose value was read.
      column = std::clamp(view.colPos(), 1, NANZ);
      working = field(column);
    }

    // The entry lies over the cell: a hint shown by a hook moved the cursor.
    STABILISIE();
    CursorShape shape =
        ctx.screen.setCursorShape(kb.entry().insert ? CursorShape::kInsert : CursorShape::kNormal);
    const Value& picture = list(kPictures)[static_cast<std::size_t>(NI - 1)];
    FieldEntry entry(ctx, ctx.screen.cursorRow(), ctx.screen.cursorCol(), working,
                     picture.isText() ? picture.text() : "@K", colorTable, kGetVar);
    // A field wider than its cell scrolls inside it instead of covering the
    // next columns.
    entry.setVisibleWidth(std::min(view.column(NI).width, frame.right - ctx.screen.cursorCol()));
    EntryResult result;
    bool changed = false;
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
      changed = changed || result.changed;
      // A mandatory field of a stored record is not left empty but with Esc.
    } while (emptyValue(working) && mandatory(NI) && !LISAPPEND && result.lastKey != key::kEsc);
    ctx.screen.setCursorShape(shape);
    NKEY = result.lastKey;

    // Esc discards the typing, until an after-edit hook has answered.
    if (NKEY != key::kEsc || !after.isEmpty()) {
      if ((changed || !emptyValue(working)) && LAPPEND && onBlankRow()) {
        if (store::Status st = appendWithDefaults(); !st) {
          NKEY = 0;
          writeFailed(st);
          restoreSettings();
          return;
        }
      }
      if (!onBlankRow()) {
        if (store::Status st = table.put(AFELDI[static_cast<std::size_t>(column - 1)], working);
            !st) {
          NKEY = 0;
          writeFailed(st);
          restoreSettings();
          return;
        }
        stored = true;
        after = before = EXTERNFUNC(BBLOCKN, 2);
        if (!keyText.empty() && !LAPPEND && !(table.keyValue() == keyBefore)) {
          keyChanged = true;  // the record moved in the index order
        }
      }
    }
    if (!isTrue(before)) {
      if (keyChanged) {
        AUFFRISCHE();
        if (!LINSERT) {
          NKEY = 0;  // the cursor stays on the moved record
        }
      } else {
        view.refreshCurrent();
      }
    }
    if (LAPPEND) {
      view.colorRect(view.rowPos(), 1, view.rowPos(), NANZ, {2, 2});
    }
    if (BBLOCKN == nullptr || !isTrue(before)) {
      if (!onBlankRow()) {
        LISAPPEND = false;  // the new record is confirmed
      }
      break;
    }
  }
  EXITKEY(stored);
  restoreSettings();
}

Value Engine::EXTERNFUNC(const BrowseFunction* hook, int mode) {
  if (hook == nullptr) {
    return Value();
  }
  Value result;
  {
    ColorGuard colour(ctx.screen, lineColor);
    const Value& name = list(kNames)[static_cast<std::size_t>(NI - 1)];
    result = (*hook)({name.isText() ? name : Value(""), NI, LISAPPEND, LINSERT});
  }
  if (result.isNumber()) {
    OBROWSE->refreshCurrent();
    if (NKEY == key::kReturn || NKEY == key::kTab || NKEY == key::kCtrlEnd ||
        key::isCharacter(NKEY)) {
      NKEY = 0;  // the cursor stays on the column the hook chose
    }
    FELDWECHSE(static_cast<int>(result.number()));
    NI = std::clamp(OBROWSE->colPos(), 1, NANZ);
  }
  if (!isTrue(result) && (mode == 2 || (result.isNumber() && result.number() > 0))) {
    HINWEIS(NI);
  }
  STABILISIE();
  return result;
}

void Engine::EXITKEY(bool stored) {
  // With option 9 every stored value is committed before the next key, not
  // only when the entry leaves the record: Return in the last column with
  // wrap, or a move in the grid after Return, leave it too.
  bool leaves = LSPEICH || stored;
  switch (NKEY) {
    case key::kEsc:
    case key::kUp:
    case key::kDown:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
      leaves = true;
      break;
    default:
      break;
  }
  if (leaves) {
    const int k = NKEY;
    NKEY = 0;  // a refused commit leaves the cursor where it is
    if (!commit()) {
      return;
    }
    NKEY = k;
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
    case key::kCtrlEnd:  // Ctrl+W, also sent by XBROWSE at the left end
      NKEY = key::kLeft;
      break;
    default:
      if (key::isCharacter(NKEY)) {
        tone(2200, 1);  // the field is full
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
