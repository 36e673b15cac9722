// F4, F5, F6 and Esc in H_TBROWS: delete after a question on the hint row,
// reactivate, insert a record next to the current one, copy it, and the
// decision whether Esc ends the engine.
//
// Inserted and copied records are appended at the physical end of the
// table through a one-record table of the engine's own beside it; with option 9
// every operation is committed before the next key is read, the prepared
// new record included.
#include <filesystem>

#include "engine.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok::browse_engine {

using namespace vok::literals;

namespace {

constexpr double kAnswerSeconds = 20;
constexpr double kRefusalSeconds = 4;

bool isTrue(const Value& v) { return v.isLogical() && v.logical(); }

// The empty value of a field type.
Value emptyOf(char type) {
  switch (type) {
    case store::kNumber:
      return Value(0);
    case store::kDate:
      return Value(Date{});
    case store::kLogical:
      return Value(false);
    default:
      return Value("");
  }
}

}  // namespace

std::string Engine::copyFileName() {
  // A name of the program's own that no file in the directory has, in any
  // case: a temp.dbf the user keeps there is never overwritten or erased.
  // One left by an interrupted copy is passed over too.
  Files& files = table.files();
  const std::string dir = std::filesystem::path(table.path()).parent_path().string();
  for (int n = 1;; ++n) {
    const std::string name = ".voktaris-kopie-" + std::to_string(n) + ".dbf";
    if (!findIgnoringCase(files, dir.empty() ? "." : dir, name)) {
      return (std::filesystem::path(dir) / name).string();
    }
  }
}

bool Engine::ask(TextView question) {
  Screen& screen = ctx.screen;
  screen.clearRow(*hintRow);
  screen.setCursor(*hintRow, 0);
  H_CENTS(ctx, *hintRow, question);
  const int width = static_cast<int>(question.size());
  screen.setCursor(*hintRow, centredColumn(width) + width - 1);
  CursorShape shape = screen.setCursorShape(CursorShape::kNormal);
  int answer = 0;
  while (answer != 'J' && answer != 'N') {
    tone(220, 3);
    int k = waitForKey(ctx, kAnswerSeconds);
    answer = key::isCharacter(k) ? cp437::upper(static_cast<uint8_t>(k)) : 0;
  }
  screen.setCursorShape(shape);
  return answer == 'J';
}

void Engine::SATZMANIPU() {
  ctx.screen.setColor(lineColor);
  if (NKEY == key::kF4) {
    deleteOrReactivate();
  } else if (((NKEY == key::kF5 && opt(kInsertOption)) || (NKEY == key::kF6 && opt(kCopyOption))) &&
             !LAPPEND) {
    insertOrCopy();
  }
  ctx.screen.setColor(CCOLORALT);
}

void Engine::deleteOrReactivate() {
  if (onBlankRow()) {
    return;
  }
  const int recno = static_cast<int>(table.recno());
  if (table.deleted() && opt(kReactivateOption)) {
    if (BBLOCKL != nullptr && isTrue((*BBLOCKL)({recno, NI, 2}))) {
      return;
    }
    if (store::Status st = table.setDeleted(false); !st) {
      writeFailed(st);
      return;
    }
    if (!commit()) {
      return;
    }
    OBROWSE->refreshCurrent();
    FELDWECHSE(1);
    NI = 1;
    HINWEIS(1);
    LINSERT = LAPPEND = false;
    return;
  }
  if (LISAPPEND || !opt(kDeleteOption)) {
    return;  // a new record in progress is not deleted with F4
  }
  if (hintRow) {
    bool yes = ask("Soll der Datensatz wirklich gelöscht werden? (J/N): ░"_cp);
    HINWEIS(NI);
    if (!yes) {
      return;
    }
  }
  if (BBLOCKL != nullptr && isTrue((*BBLOCKL)({recno, NI, 1}))) {
    return;
  }
  if (store::Status st = table.setDeleted(true); !st) {
    writeFailed(st);
    return;
  }
  if (!commit()) {
    return;
  }
  OBROWSE->refreshAll();
  STABILISIE();
  AUFFRISCHE();
  if (onBlankRow()) {
    // No visible record is left: start as on an empty table.
    NKEY = key::kDown;
    LGOTKEY = LISAPPEND = LFIRST = true;
  }
  LINSERT = LAPPEND = false;
}

void Engine::insertOrCopy() {
  if (onBlankRow()) {
    return;
  }
  const int mode = NKEY == key::kF5 ? 1 : 2;
  if (BBLOCKE != nullptr && isTrue((*BBLOCKE)({static_cast<int>(table.recno()), NI, mode, 1}))) {
    return;
  }
  const std::string temp = copyFileName();
  store::Status st = table.copyRecordTo(temp);
  if (st) {
    st = table.appendFrom(temp);
  }
  (void)table.files().remove(temp);
  if (!st) {
    writeFailed(st);
    return;
  }
  if (!commit()) {
    return;
  }
  FELDWECHSE(1);
  NI = 1;
  HINWEIS(1);
  if (mode == 1) {
    if (store::Status init = INITIALISI(); !init) {
      writeFailed(init);
      return;
    }
  }
  if (BBLOCKE != nullptr) {
    (*BBLOCKE)({static_cast<int>(table.recno()), NI, mode, 2});
  }
  // The record as prepared is what a crash leaves, not the bare copy.
  if (!commit()) {
    return;
  }
  OBROWSE->refreshAll();
  STABILISIE();
  AUFFRISCHE();
  OBROWSE->colorRect(OBROWSE->rowPos(), 1, OBROWSE->rowPos(), NANZ, {2, 2});
  LISAPPEND = LINSERT = true;
  ctx.keyboard.putKey(key::kReturn);
}

store::Status Engine::INITIALISI() {
  // Fields outside the controlling key become empty, so the record sorts
  // next to the one it was inserted at; then the column defaults.
  const std::string keyText = table.keyText();
  const store::Structure& st = table.structure();
  for (int i = 1; i <= st.count(); ++i) {
    const store::FieldDesc desc = st.field(i);
    std::string name = desc.name;
    while (!name.empty() && name.back() == ' ') {
      name.pop_back();
    }
    if (keyText.find(name) == std::string::npos) {
      if (store::Status s = table.put(i, emptyOf(desc.type)); !s) {
        return s;
      }
    }
  }
  const List& defaults = list(kDefaults);
  for (int i = 1; i <= NANZ; ++i) {
    const Value& d = defaults[static_cast<std::size_t>(i - 1)];
    if (!emptyValue(d)) {
      if (store::Status s = table.put(AFELDI[static_cast<std::size_t>(i - 1)], d); !s) {
        return s;
      }
    }
  }
  return store::Status::ok();
}

bool Engine::ENDESCAPE() {
  std::string old = ctx.screen.setColor(lineColor);
  auto stay = [&] {
    ctx.screen.setColor(old);
    HINWEIS(NI);
    return false;
  };
  if (LINSERT) {
    if (hintRow) {
      ctx.screen.clearRow(*hintRow);
      ctx.screen.setCursor(*hintRow, 0);
      H_CENTS(ctx, *hintRow, "Das Beenden mit ESCAPE ist im Einfügemodus nicht möglich!"_cp);
      tone(220, 3);
      // A key ends the wait and still counts: what the user types next
      // belongs to the record, not to the refusal.
      if (int k = waitForKey(ctx, kRefusalSeconds); k != 0) {
        ctx.keyboard.putKey(k);
      }
    }
    return stay();
  }
  if (LAPPEND && !LISAPPEND && !onBlankRow()) {
    bool yes = true;
    if (hintRow) {
      yes = ask("Soll der letzte Datensatz gelöscht werden? (J/N): ░"_cp);
      ctx.screen.clearRow(*hintRow);
    }
    if (!yes) {
      return stay();
    }
    if (store::Status st = table.setDeleted(true); !st) {
      writeFailed(st);
      return stay();
    }
    // Committed here as well: the caller may be ended before it closes.
    if (!commit()) {
      return stay();
    }
  }
  LESCAPE = true;
  return true;
}

}  // namespace vok::browse_engine
