// The key loop of H_TBROWS: one key a pass, moves through rows and columns,
// append mode, mandatory and skipped columns, the hint row, and the small
// navigation steps the other parts of the engine use.
#include <algorithm>

#include "engine.h"
#include "platform/keys.h"

namespace vok::browse_engine {

void Engine::run() {
  LESCAPE = LINSERT = LISAPPEND = LENDAPPEND = LAPPEND = false;
  if (table.eof()) {
    // An empty table, everything filtered out, or placed at the end: the
    // first pass moves down, the second opens the blank row.
    NKEY = key::kDown;
    // LGOTKEY makes the first pass use this Down instead of reading a key. LISAPPEND holds off the
    // mandatory checks, and LFIRST lets moveAllowed pass although a mandatory field is empty.
    LGOTKEY = LISAPPEND = LFIRST = true;
  } else {
    LGOTKEY = LFIRST = false;
  }
  HINWEIS(1);
  STABILISIE();

  while (true) {
    // 1. Redraw, stopped by a waiting key.
    if (opt(kFullRedrawOption)) {
      STABILISIE();
    } else if (!LGOTKEY) {
      redrawUntilKey();
    }
    // 2, 3.
    NI = NIALT = std::clamp(OBROWSE->colPos(), 1, NANZ);
    LEDIT = false;
    CRICHTUNG = ' ';
    typedKey = 0;
    callRecordHook(NI);
    // 4. The key.
    if (!LGOTKEY) {
      // False means a key handler has dealt with the key, so the pass starts over with a redraw.
      if (!readKey()) {
        continue;
      }
    } else {
      LGOTKEY = false;
    }
    // 5.
    if (LINSERT || (!LISAPPEND && editingAllowed())) {
      ZWANGSKONT();
    }
    // 6.
    Next next = actOnKey();
    if (next == Next::kEnd) {
      return;
    }
    if (next == Next::kNextPass) {
      continue;
    }
    // 7.
    if (LENDAPPEND && !table.bof()) {
      // Comes after the key was acted on, since moveUp and moveDown only request the end of append
      // mode through LENDAPPEND.
      leaveAppendMode();
    }
    // 8.
    NI = std::clamp(OBROWSE->colPos(), 1, NANZ);
    if (NI != NIALT) {
      HINWEIS(NI);
    }
    // 9.
    checkColumnRules();
    // 10.
    if (LEDIT) {
      editCell();
    }
  }
}

// The key that stops the drawing has been taken from the keyboard, so it is handed on in NKEY with
// LGOTKEY set, and run then skips readKey.
void Engine::redrawUntilKey() {
  while (!OBROWSE->stabilizeStep()) {
    int k = ctx.keyboard.inkey();
    if (k != 0) {
      NKEY = k;
      LGOTKEY = true;
      return;
    }
  }
}

bool Engine::readKey() {
  enterAppendMode();
  STABILISIE();
  // While nobody types, the table is read ahead into memory: paging on
  // then shows records already there.
  while (ctx.keyboard.nextKey() == 0 && table.readAhead()) {
  }
  NKEY = ctx.keyboard.waitKey();
  // These keys stay with the engine even if a handler is registered for them. 255 is the code
  // editOnKey queues behind a Return for the external key.
  bool own = NKEY == key::kRight || NKEY == key::kLeft || NKEY == key::kF3 || NKEY == 255 ||
             NKEY == key::kIns || (externKey && NKEY == *externKey);
  if (!own && ctx.keyboard.hasHandler(NKEY)) {
    ctx.keyboard.dispatch(NKEY, {ctx.keyboard.trace().innermost(), 0, ""});
    return false;
  }
  return true;
}

void Engine::leaveAppendMode() {
  // Read before LISAPPEND is cleared. If it was not set, the key that ended append mode is kept
  // and moves the cursor on the next pass; otherwise the key is used up by leaving.
  LGOTKEY = !LISAPPEND;
  LISAPPEND = LAPPEND = LENDAPPEND = false;
  AUFFRISCHE();
  ctx.screen.setCursorShape(CursorShape::kHidden);
}

void Engine::checkColumnRules() {
  // The skip rule is in the else branch, so outside LISAPPEND and LEDIT a mandatory column is not
  // jumped over, even when it is filled.
  if (!LISAPPEND && !LEDIT && mandatory(NI)) {
    if (fieldEmpty(NI)) {
      LEDIT = true;
      if (typedKey != 0) {
        // The entry forced here takes the letter the user typed, which
        // the key table had queued behind a Return of its own, and the
        // letters typed after it.
        ctx.keyboard.putKey(typedKey);
      } else {
        ctx.keyboard.discard();
      }
    }
  } else if (skipped(NI) && CRICHTUNG != ' ') {
    SPRINGEN();
    HINWEIS(NI);
    if (LEDIT) {
      LEDIT = false;
      tone(220, 3);
    }
    ctx.keyboard.discard();
  }
}

void Engine::editCell() {
  if (!opt(kFullRedrawOption)) {
    STABILISIE();
  }
  TASTENBELE(2);
  EINGEBEN();
  TASTENBELE(3);
  // A key left in NKEY by the entry is handled on the next pass without reading the keyboard.
  LGOTKEY = NKEY != 0;
}

// An empty mandatory field holds the cursor in its row. The one exception is Down while LFIRST is
// set, which the start at the end of the table relies on.
bool Engine::moveAllowed(bool down) {
  return !mandatory(NI) || !fieldEmpty(NI) || (down && LFIRST);
}

// The order of the tests decides what each option permits: the view option leaves only moves and
// Return, while the pick option still lets F4 through but not F5, F6 or editing.
Engine::Next Engine::actOnKey() {
  if (LSPEICH || NKEY == key::kF3) {
    return Next::kEnd;
  }
  if (std::optional<Next> next = moveOnKey()) {
    return *next;
  }
  if (opt(kViewOption)) {
    return endOnReturn();
  }
  if (NKEY == key::kF4) {
    SATZMANIPU();
    return Next::kNextPass;
  }
  if (opt(kPickOption)) {
    return endOnReturn();
  }
  if (NKEY == key::kF5 || NKEY == key::kF6) {
    SATZMANIPU();
    return Next::kNextPass;
  }
  editOnKey();
  return Next::kContinue;
}

std::optional<Engine::Next> Engine::moveOnKey() {
  switch (NKEY) {
    case key::kDown:
    case key::kPgDn:
      moveDown();
      return Next::kContinue;
    case key::kUp:
    case key::kPgUp:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
      moveUp();
      return Next::kContinue;
    case key::kRight:
    case key::kTab:
      moveRight();
      return Next::kContinue;
    case key::kLeft:
    case key::kShiftTab:
      moveLeft();
      return Next::kContinue;
    case key::kHome:
    case key::kEnd:
    case key::kCtrlLeft:
    case key::kCtrlRight:
    case key::kCtrlHome:
    case key::kCtrlEnd:
      jumpInRow();
      return Next::kContinue;
    case key::kF10:
      TASTENBELE(1);
      return Next::kNextPass;
    case key::kEsc:
      return ENDESCAPE() ? Next::kEnd : Next::kNextPass;
    default:
      return std::nullopt;
  }
}

void Engine::moveDown() {
  BrowseView& view = *OBROWSE;
  if (LAPPEND) {
    if (opt(kLeaveAppendOption) && !LISAPPEND && !LFIRST) {
      LENDAPPEND = true;
    }
    // Makes enterAppendMode act at the next readKey, which opens another blank row once the
    // current one has been filled.
    view.setHitBottom(true);
  } else if (moveAllowed(NKEY == key::kDown)) {
    if (NKEY == key::kDown) {
      view.down();
      LFIRST = false;
    } else {
      view.pageDown();
    }
    ctx.keyboard.discard();
    LINSERT = false;
  }
}

void Engine::moveUp() {
  BrowseView& view = *OBROWSE;
  if (LAPPEND) {
    LENDAPPEND = true;
  } else if (moveAllowed(false)) {
    if (NKEY == key::kUp) {
      view.up();
    } else if (NKEY == key::kPgUp) {
      view.pageUp();
    } else if (NKEY == key::kCtrlPgUp) {
      view.goTop();
    } else {
      view.goBottom();
    }
    ctx.keyboard.discard();
    if (NKEY != key::kPgUp) {
      LINSERT = false;  // PgUp keeps insert mode on
    }
  }
}

void Engine::moveRight() {
  BrowseView& view = *OBROWSE;
  // Wrapping takes two passes: from the last column the cursor goes to column 1 now, and the
  // queued Down changes the row on the next pass.
  if (view.colPos() == view.columnCount() && opt(kWrapOption)) {
    FELDWECHSE(1);
    NKEY = key::kDown;
    LGOTKEY = true;
  } else {
    view.right();
    CRICHTUNG = 'R';
    ctx.keyboard.discard();
  }
}

void Engine::moveLeft() {
  BrowseView& view = *OBROWSE;
  if (view.colPos() == 1 && opt(kWrapOption)) {
    FELDWECHSE(NANZ);
    NKEY = key::kUp;
    LGOTKEY = true;
  } else {
    view.left();
    CRICHTUNG = 'L';
    ctx.keyboard.discard();
  }
}

void Engine::jumpInRow() {
  BrowseView& view = *OBROWSE;
  switch (NKEY) {
    case key::kHome:
      view.home();
      CRICHTUNG = 'L';
      break;
    case key::kEnd:
      view.end();
      CRICHTUNG = 'R';
      break;
    case key::kCtrlLeft:
      view.panLeft();
      CRICHTUNG = 'L';
      STABILISIE();
      break;
    case key::kCtrlRight:
      view.panRight();
      CRICHTUNG = 'R';
      STABILISIE();
      break;
    case key::kCtrlHome:
      view.panHome();
      CRICHTUNG = 'L';
      break;
    default:  // Ctrl+End
      view.panEnd();
      CRICHTUNG = 'R';
      break;
  }
}

Engine::Next Engine::endOnReturn() {
  if (NKEY == key::kReturn) {
    return Next::kEnd;
  }
  LISAPPEND = LAPPEND = false;
  return Next::kContinue;
}

void Engine::editOnKey() {
  Keyboard& kb = ctx.keyboard;
  if (NKEY == key::kIns) {
    if (LAPPEND) {
      binsToggle();
    }
  } else if (NKEY == key::kReturn) {
    // Outside append mode the blank row cannot be edited directly, so Return becomes a Down that
    // leads to append mode.
    if (LAPPEND || !onBlankRow()) {
      LEDIT = true;
      CRICHTUNG = 'R';
    } else {
      NKEY = key::kDown;
      LGOTKEY = true;
    }
  } else if (externKey && NKEY == *externKey) {
    kb.putKeys({key::kReturn, 255});
  } else if (key::isCharacter(NKEY) || NKEY == key::kDel) {
    // Typing A queues Return and then A: Return opens the cell on the next pass. typedKey lets
    // checkColumnRules keep the letter if it forces an entry in this pass.
    kb.putKeys({key::kReturn, NKEY});
    typedKey = NKEY;
  }
}

void Engine::enterAppendMode() {
  BrowseView& view = *OBROWSE;
  if (!view.hitBottom() || !editingAllowed()) {
    return;
  }
  LISAPPEND = true;
  if (LAPPEND && onBlankRow()) {
    return;
  }
  if (LAPPEND) {
    // A new record has just been stored: the next blank row follows the
    // last record in index order.
    view.refreshCurrent();
    STABILISIE();
    view.goBottom();
  } else {
    LAPPEND = true;
    ctx.screen.setCursorShape(ctx.keyboard.entry().insert ? CursorShape::kInsert
                                                          : CursorShape::kNormal);
  }
  view.down();
  STABILISIE();
  // The hook gets the column the pass began with, not column 1 where the cursor now stands.
  int passColumn = NI;
  FELDWECHSE(1);
  HINWEIS(1);
  callRecordHook(passColumn);
  view.colorRect(view.rowPos(), 1, view.rowPos(), NANZ, {2, 2});
}

void Engine::STABILISIE() {
  while (!OBROWSE->stabilizeStep()) {
  }
}

void Engine::FELDWECHSE(int n) {
  BrowseView& view = *OBROWSE;
  if (n < 1 || n > view.columnCount()) {
    return;
  }
  // Only one of the two loops runs: from column 5 to 2, d is 3 and gives three steps left; from 2
  // to 5 it is -3 and gives three steps right.
  int d = view.colPos() - n;
  if (d == 0) {
    return;
  }
  for (; d > 0; --d) {
    view.left();
  }
  for (; d < 0; ++d) {
    view.right();
  }
  STABILISIE();
}

void Engine::SPRINGEN() {
  int found = 0;
  auto forward = [&] {
    for (int i = NI + 1; i <= NANZ && found == 0; ++i) {
      if (!skipped(i)) {
        found = i;
      }
    }
  };
  auto backward = [&] {
    for (int i = NI - 1; i >= 1 && found == 0; --i) {
      if (!skipped(i)) {
        found = i;
      }
    }
  };
  // The second search acts only if the first found nothing. With columns 3 to 5 of 5 skipped,
  // going right from 3 ends on 2. If nothing is found, column 1 is taken even when it is skipped
  // itself.
  if (CRICHTUNG == 'R') {
    forward();
    backward();
  } else if (CRICHTUNG == 'L') {
    backward();
    forward();
  }
  NI = found != 0 ? found : 1;
  FELDWECHSE(NI);
}

void Engine::ZWANGSKONT() {
  // Only the physically last record or the blank row behind it is checked, since new records are
  // appended there.
  if (table.recno() < table.recordCount()) {
    return;
  }
  bool acts = false;
  switch (NKEY) {
    case key::kUp:
    case key::kDown:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlPgUp:
    case key::kCtrlPgDn:
    case key::kF5:
    case key::kF6:
      acts = true;
      break;
    case key::kF3:
      // F3 on the blank row ends without a check, as no record has been started there.
      acts = !onBlankRow();
      break;
    default:
      break;
  }
  if (!acts && !LSPEICH) {
    return;
  }
  for (int i = 1; i <= NANZ; ++i) {
    if (mandatory(i) && fieldEmpty(i)) {
      // The first empty mandatory column wins. The save request is withdrawn and the user's key is
      // lost, as Return takes its place to open that cell.
      FELDWECHSE(i);
      LSPEICH = false;
      NKEY = key::kReturn;
      return;
    }
  }
}

void Engine::AUFFRISCHE() {
  BrowseView& view = *OBROWSE;
  uint32_t r = table.recno();
  view.refreshAll();
  STABILISIE();
  // The blank row behind the last record has no record to search for.
  if (r == table.recordCount() + 1) {
    return;
  }
  // The refresh may leave the cursor on another record, so the old one is sought upwards first
  // and, if the top is reached, downwards. A Down that changes nothing ends the search, as the
  // record is no longer in view.
  while (table.recno() != r && !table.bof()) {
    view.up();
    STABILISIE();
  }
  if (table.bof()) {
    while (table.recno() != r) {
      uint32_t before = table.recno();
      view.down();
      STABILISIE();
      if (table.recno() == before) {
        break;
      }
    }
  }
}

void Engine::HINWEIS(int n) {
  if (n < 1 || n > NANZ) {
    return;
  }
  if (hintRow) {
    ColorGuard colour(ctx.screen, lineColor);
    if (!flag(n, kKeepHintRowOnce)) {
      ctx.screen.clearRow(*hintRow);
      ctx.screen.setCursor(*hintRow, 0);
    }
    const List& hints = def[kHints - 1].isList() ? list(kHints) : List();
    std::size_t at = static_cast<std::size_t>(n - 1);
    if (!flag(n, kNoHintOnce) && at < hints.size() && hints[at].isText()) {
      H_CENTS(ctx, *hintRow, TextView::ofBytes(hints[at].text()));
    }
  }
  // Cleared even without a hint row, because both flags count for a single call.
  setFlag(n, kNoHintOnce, false);
  setFlag(n, kKeepHintRowOnce, false);
}

}  // namespace vok::browse_engine
