// AUFNAHME: the vocabulary entry screen, new words (mode 0) or editing
// (mode 1), and its hooks into the browse engine.
//
// The grid is the browse engine over VOKTARIS.DBF in unit order, with the
// column definition of section DBMASKE (the two text fields first). The
// hooks add the vocabulary's rules: FUNCN after every stored field (a new
// record's unit and number, leading blanks, the unit carried over to the
// next new record, the English word spoken), FUNCE around F5 (the inserted
// record's unit and number). Every change is committed before the next key
// (option 9) and the table is closed on the way out; a change the table
// refuses is named in a framed message.
#include <string>

#include "app/screens.h"
#include "app/vocabulary.h"
#include "browse/tbrows.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "platform/trace.h"
#include "toolkit/prompts.h"
#include "vocabulary/names.h"

namespace vok {
using namespace vok::literals;

namespace {

// The trainer's call of the engine: delete, insert, copy, wrap at the row
// ends, commit after every change.
constexpr const char* kEntryOptions = "TFTTTFFFTF";

// A change the table refused (the engine shows its own; these are the
// hooks'): the reason, then back to the grid.
void showRefused(Context& ctx, const Session& s, const store::Status& st) {
  Rect r{8, 10, 15, 69};
  SavedRect saved = ctx.screen.save(r);
  {
    ColorGuard colour(ctx.screen, s.color(kColorMessage));
    ctx.screen.clear(r);
    ctx.screen.frame(r);
    H_CENTS(ctx, 10, "Die Änderung ist nicht gespeichert worden:"_cp);
    H_CENTS(ctx, 11, st.message().view().substr(0, 56));
    H_CENTS(ctx, 13, "Weiter mit einer Taste."_cp);
    waitForKey(ctx, 30);
  }
  ctx.screen.restore(saved);
}

// The table closed when it was given up: a commit that failed is named.
void closeTable(Context& ctx, const Session& s, store::Table& table) {
  if (store::Status st = table.close(); !st) {
    showRefused(ctx, s, st);
  }
}

std::string withoutLeadingBlanks(const std::string& s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

class EntryScreen {
 public:
  EntryScreen(Context& ctx, Session& s, store::Table& table) : ctx_(ctx), s_(s), table_(table) {}

  BrowseFunctions hooks() {
    BrowseFunctions f;
    f.add("FUNCN", [this](const List& a) {
      FUNCN(a[0].textOr(""), static_cast<int>(a[1].numberOr(0)), a[2].isLogical() && a[2].logical(),
            a[3].isLogical() && a[3].logical());
      return Value();
    });
    f.add("FUNCE", [this](const List& a) {
      FUNCE(static_cast<int>(a[1].numberOr(0)), static_cast<int>(a[2].numberOr(0)),
            static_cast<int>(a[3].numberOr(0)));
      return Value();
    });
    return f;
  }

 private:
  void put(std::string_view field, const Value& v) {
    if (store::Status st = table_.put(field, v); !st) {
      showRefused(ctx_, s_, st);
    }
  }
  void put(int pos, const Value& v) {
    if (store::Status st = table_.put(pos, v); !st) {
      showRefused(ctx_, s_, st);
    }
  }

  // The current record's unit and its own record number as its number.
  void SCHLUESSEL() {
    put(vocabulary::kUnitField, Value(NUNIT));
    put(vocabulary::kNumberField, Value(static_cast<double>(table_.recno())));
  }

  void FUNCN(const std::string& name, int index, bool append, bool insert) {
    if (append && !insert) {
      SCHLUESSEL();  // a record just made from the blank row
    }
    if (index == 1 || index == 2) {
      Value v = table_.get(index);
      if (v.isText() && !v.text().empty() && v.text()[0] == ' ') {
        put(index, Value(withoutLeadingBlanks(v.text())));
      }
    }
    if (name == vocabulary::kUnitField) {
      NUNIT = static_cast<int>(table_.get(vocabulary::kUnitField).numberOr(0));
    }
    if (name == vocabulary::kEnglishField && s_.settings.NVOICE == 2 && s_.speech != nullptr) {
      std::string word = table_.get(vocabulary::kEnglishField).textOr("");
      word.erase(word.find_last_not_of(' ') + 1);
      (void)s_.speech->speakText(word);
    }
  }

  void FUNCE(int index, int mode, int phase) {
    (void)index;
    if (mode != 1) {
      return;  // a copy keeps the unit and number of its source
    }
    if (phase == 1) {
      NEINFUNIT = static_cast<int>(table_.get(vocabulary::kUnitField).numberOr(0));
    } else {
      put(vocabulary::kUnitField, Value(NEINFUNIT));
      put(vocabulary::kNumberField, Value(static_cast<double>(table_.recno())));
    }
  }

  Context& ctx_;
  Session& s_;
  store::Table& table_;
  int NUNIT = 0;      // the unit of the next new record
  int NEINFUNIT = 0;  // the unit of the record F5 was pressed on
};

}  // namespace

void AUFNAHME(Context& ctx, Session& s, int mode) {
  ActiveFunction active(ctx.keyboard.trace(), "AUFNAHME");
  std::unique_ptr<store::Table> table = openForEntry(ctx, s);
  if (!table) {
    return;
  }
  ColorGuard colour(ctx.screen, s.color(kColorEntry));
  store::Status filtered;
  if (mode == 0) {
    // Only the records made during this visit are shown.
    const double nRecord = table->recordCount();
    filtered = table->setFilter(vocabulary::kFilterNewEntries, {{"nRecord", Value(nRecord)}});
    table->goBottom();
  } else {
    filtered = table->setFilter(vocabulary::kFilterVisible);
    table->goTop();
  }
  if (!filtered) {
    showRefused(ctx, s, filtered);
    closeTable(ctx, s, *table);
    return;
  }

  Value definition(List{List{}, List{}, List{}, List{}, List{}, List{}, List{}, List{}});
  (void)H_TEXTAR(ctx, s.NHANDLE, "DBMASKE", definition, ";", false, true);

  EntryScreen screen(ctx, s, *table);
  BrowseArgs args;
  args.top = 0;
  args.left = 0;
  args.bottom = 22;
  args.right = 79;
  args.keyHelpRow = 24;
  args.hintRow = 23;
  args.lineColor = s.color(kColorEntry);
  args.options = kEntryOptions;
  args.afterEdit = "funcn";
  args.insertHook = "funce";
  (void)H_TBROWS(ctx, table.get(), definition, args, screen.hooks());
  closeTable(ctx, s, *table);
}

}  // namespace vok
