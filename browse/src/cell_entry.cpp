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

namespace {

// The field entry's settings for the engine's entries, put back when it
// ends: no status indicators, Up and Down end the entry, Ins toggles the
// insert mode with the cursor shape.
class EntryKeys {
 public:
  EntryKeys(Keyboard& kb, KeyHandler ins)
      : kb_(kb), old_(kb.entry()), oldIns_(kb.takeHandler(key::kIns)) {
    kb_.entry().statusLine = false;
    kb_.entry().exitOnUpDown = true;
    kb_.setHandler(key::kIns, std::move(ins));
  }
  ~EntryKeys() {
    kb_.setHandler(key::kIns, std::move(oldIns_));
    kb_.entry().statusLine = old_.statusLine;
    kb_.entry().exitOnUpDown = old_.exitOnUpDown;
  }
  EntryKeys(const EntryKeys&) = delete;
  EntryKeys& operator=(const EntryKeys&) = delete;

 private:
  Keyboard& kb_;
  EntrySettings old_;
  KeyHandler oldIns_;
};

}  // namespace

void Engine::EINGEBEN() {
  // F1 inside the entry finds the chapter on editing a cell first.
  ActiveFunction active(ctx.keyboard.trace(), "EINGEBEN");
  OBROWSE->setHitTop(false);
  STABILISIE();
  EntryKeys keys(ctx.keyboard, [this](const HandlerCall&) { binsToggle(); });

  Value before;  // the before-edit hook's result, then the after-edit hook's
  Value after;   // the last after-edit result; empty: none yet
  bool stored = false;
  while (true) {
    CellEdit edit = beginCellEdit(before);
    NKEY = runFieldEntry(edit);
    // Esc discards the typing, until an after-edit hook has answered.
    if ((NKEY != key::kEsc || !after.isEmpty()) && !storeCellEdit(edit, before, after, stored)) {
      return;
    }
    redrawAfterEdit(edit, before);
    if (BBLOCKN == nullptr || !isTrue(before)) {
      if (!onBlankRow()) {
        LISAPPEND = false;  // the new record is confirmed
      }
      break;
    }
  }
  EXITKEY(stored);
}

Engine::CellEdit Engine::beginCellEdit(Value& before) {
  BrowseView& view = *OBROWSE;
  CellEdit edit;
  edit.keyText = table.keyText();
  edit.keyBefore = edit.keyText.empty() ? Value() : table.keyValue();
  edit.column = std::clamp(view.colPos(), 1, NANZ);
  edit.working = field(edit.column);
  before = EXTERNFUNC(BBLOCKV, 1);
  if (before.isNumber() && view.colPos() != edit.column) {
    // The hook chose another column: that one is edited, not the one
    // whose value was read.
    edit.column = std::clamp(view.colPos(), 1, NANZ);
    edit.working = field(edit.column);
  }
  return edit;
}

int Engine::runFieldEntry(CellEdit& edit) {
  Keyboard& kb = ctx.keyboard;
  // The entry lies over the cell: a hint shown by a hook moved the cursor.
  STABILISIE();
  CursorShape shape =
      ctx.screen.setCursorShape(kb.entry().insert ? CursorShape::kInsert : CursorShape::kNormal);
  const Value& picture = list(kPictures)[static_cast<std::size_t>(NI - 1)];
  FieldEntry entry(ctx, ctx.screen.cursorRow(), ctx.screen.cursorCol(), edit.working,
                   picture.isText() ? picture.text() : "@K", colorTable, kGetVar);
  // A field wider than its cell scrolls inside it instead of covering the
  // next columns.
  entry.setVisibleWidth(std::min(OBROWSE->column(NI).width, frame.right - ctx.screen.cursorCol()));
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
    edit.working = result.value;
    edit.changed = edit.changed || result.changed;
    // A mandatory field of a stored record is not left empty but with Esc.
  } while (emptyValue(edit.working) && mandatory(NI) && !LISAPPEND && result.lastKey != key::kEsc);
  ctx.screen.setCursorShape(shape);
  return result.lastKey;
}

bool Engine::storeCellEdit(CellEdit& edit, Value& before, Value& after, bool& stored) {
  auto refused = [this](const store::Status& st) {
    NKEY = 0;
    writeFailed(st);
    return false;
  };
  if ((edit.changed || !emptyValue(edit.working)) && LAPPEND && onBlankRow()) {
    if (store::Status st = appendWithDefaults(); !st) {
      return refused(st);
    }
  }
  if (!onBlankRow()) {
    if (store::Status st =
            table.put(AFELDI[static_cast<std::size_t>(edit.column - 1)], edit.working);
        !st) {
      return refused(st);
    }
    stored = true;
    after = before = EXTERNFUNC(BBLOCKN, 2);
    if (!edit.keyText.empty() && !LAPPEND && !(table.keyValue() == edit.keyBefore)) {
      edit.keyChanged = true;  // the record moved in the index order
    }
  }
  return true;
}

void Engine::redrawAfterEdit(const CellEdit& edit, const Value& before) {
  BrowseView& view = *OBROWSE;
  if (!isTrue(before)) {
    if (edit.keyChanged) {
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
  if (commitOnLeaving(stored)) {
    translateExitKey();
  }
}

bool Engine::commitOnLeaving(bool stored) {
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
      return false;
    }
    NKEY = k;
  }
  return true;
}

void Engine::translateExitKey() {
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
