#include "app/vocabulary.h"

#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

store::TableOptions tableOptions(Context& ctx) {
  store::TableOptions o;
  o.today = [&ctx] {
    std::tm t = ctx.clock.localTime();
    return Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
  };
  return o;
}

// A framed box in the message colour with centred lines; the caller's
// screen comes back when the box goes.
class MessageBox {
 public:
  MessageBox(Context& ctx, const Session& s, Rect r)
      : ctx_(ctx), saved_(ctx.screen.save(r)), guard_(ctx.screen, s.color(kColorMessage)) {
    ctx.screen.clear(r);
    ctx.screen.frame(r);
  }
  ~MessageBox() { ctx_.screen.restore(saved_); }
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;

 private:
  Context& ctx_;
  SavedRect saved_;
  ColorGuard guard_;
};

// The table is there but is no vocabulary table: say so, naming the file.
void showBadTable(Context& ctx, const Session& s, const Text& why) {
  MessageBox box(ctx, s, {7, 10, 16, 69});
  H_CENTS(ctx, 9, "Die Datei VOKTARIS.DBF in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 10, "ist keine Vokabeldatenbank von VOKTARIS"_cp);
  H_CENTS(ctx, 11, "oder sie ist beschädigt:"_cp);
  H_CENTS(ctx, 12, why.view().substr(0, 56));
  H_CENTS(ctx, 14, "Die Datei bleibt unverändert. Weiter mit einer Taste."_cp);
  ctx.keyboard.inkey(30);
}

// A vocabulary table has the two text fields first, then UNIT and NUMMER.
store::Status checkFields(const store::Structure& st) {
  auto bad = [] {
    return store::Status::error(store::Code::kForeign,
                                "Die Felder passen nicht zu einer Vokabeldatei."_cp);
  };
  if (st.count() < 4) {
    return bad();
  }
  const char* names[] = {"VOKTARIS", "DEUTSCH"};
  for (int i = 0; i < 2; ++i) {
    if (st.field(i + 1).name != names[i] || st.field(i + 1).type != store::kText) {
      return bad();
    }
  }
  for (const char* n : {"UNIT", "NUMMER"}) {
    int pos = st.find(n);
    if (pos < 1 || st.field(pos).type != store::kNumber) {
      return bad();
    }
  }
  return store::Status::ok();
}

// Opens the table and its indexes; a missing index is built with its key.
std::unique_ptr<store::Table> openWith(Context& ctx, const Session& s,
                                       const std::vector<store::IndexSpec>& indexes) {
  auto opened =
      store::Table::open(ctx.files, resolveName(ctx.files, kVocabularyTable), tableOptions(ctx));
  if (!opened) {
    showBadTable(ctx, s, opened.status().message());
    return nullptr;
  }
  std::unique_ptr<store::Table> table = std::move(opened.value());
  if (auto st = checkFields(table->structure()); !st) {
    showBadTable(ctx, s, st.message());
    return nullptr;
  }
  std::vector<store::IndexSpec> specs;
  specs.reserve(indexes.size());
  for (const auto& ix : indexes) {
    specs.push_back({resolveName(ctx.files, ix.path), ix.key});
  }
  if (auto st = table->openIndexes(specs); !st) {
    showBadTable(ctx, s, st.message());
    return nullptr;
  }
  return table;
}

bool tableExists(Context& ctx) {
  return findIgnoringCase(ctx.files, "", kVocabularyTable).has_value();
}

const std::vector<store::IndexSpec>& allIndexes() {
  static const std::vector<store::IndexSpec> specs = {{kUnitIndex, std::string(kUnitKey)},
                                                      {kEnglishIndex, std::string(kEnglishKey)},
                                                      {kGermanIndex, std::string(kGermanKey)}};
  return specs;
}

}  // namespace

bool askNewTable(Context& ctx, const Session& s) {
  MessageBox box(ctx, s, {8, 24, 16, 55});
  H_CENTS(ctx, 10, "Soll in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 11, "eine neue Datenbank"_cp);
  H_CENTS(ctx, 12, "angelegt werden?"_cp);
  while (true) {
    Value answer = H_CENTG(ctx, 14, Value("N"), "@! A");
    std::string a = answer.textOr("N");
    if (a == "J") {
      return true;
    }
    if (a == "N") {
      return false;
    }
  }
}

void showMissingTable(Context& ctx, const Session& s) {
  MessageBox box(ctx, s, {8, 24, 15, 55});
  H_CENTS(ctx, 10, "Die benötigte Datenbank"_cp);
  H_CENTS(ctx, 11, "VOKTARIS.DBF"_cp);
  H_CENTS(ctx, 12, "ist in diesem Verzeichnis"_cp);
  H_CENTS(ctx, 13, "nicht vorhanden!"_cp);
  ctx.keyboard.inkey(4);
}

store::Result<std::unique_ptr<store::Table>> createVocabulary(Context& ctx, const Session& s) {
  Value rows(List{Value(List{}), Value(List{}), Value(List{}), Value(List{})});
  if (H_TEXTAR(ctx, s.NHANDLE, "DBSTRUKTUR", rows, ";", true) < 0 || !rows.isList()) {
    return store::Status::error(store::Code::kBadStructure,
                                "Der Abschnitt DBSTRUKTUR fehlt in VOKTARIS.HLP."_cp);
  }
  auto structure = store::Structure::fromValues(rows.list());
  if (!structure) {
    return structure.status();
  }
  if (auto st = store::Table::create(ctx.files, kVocabularyTable, *structure, tableOptions(ctx));
      !st) {
    return st;
  }
  auto opened = store::Table::open(ctx.files, kVocabularyTable, tableOptions(ctx));
  if (!opened) {
    return opened.status();
  }
  std::unique_ptr<store::Table> table = std::move(opened.value());
  for (const auto& ix : {allIndexes()[1], allIndexes()[2], allIndexes()[0]}) {
    if (auto st = table->createIndex(ix.path, *ix.key); !st) {
      return st;
    }
  }
  if (auto st = table->clearIndexes(); !st) {
    return st;
  }
  if (auto st = table->openIndexes(allIndexes()); !st) {
    return st;
  }
  return table;
}

std::unique_ptr<store::Table> openForEntry(Context& ctx, const Session& s) {
  if (!tableExists(ctx)) {
    if (!askNewTable(ctx, s)) {
      return nullptr;
    }
    auto made = createVocabulary(ctx, s);
    if (!made) {
      showBadTable(ctx, s, made.status().message());
      return nullptr;
    }
    return std::move(made.value());
  }
  return openWith(ctx, s, allIndexes());
}

std::unique_ptr<store::Table> openForTraining(Context& ctx, const Session& s) {
  if (!tableExists(ctx)) {
    showMissingTable(ctx, s);
    return nullptr;
  }
  return openWith(ctx, s, {{kUnitIndex, std::string(kUnitKey)}});
}

std::unique_ptr<store::Table> openForSearch(Context& ctx, const Session& s, bool english) {
  if (!tableExists(ctx)) {
    showMissingTable(ctx, s);
    return nullptr;
  }
  if (english) {
    return openWith(ctx, s, {{kEnglishIndex, std::string(kEnglishKey)}});
  }
  return openWith(ctx, s, {{kGermanIndex, std::string(kGermanKey)}});
}

std::unique_ptr<store::Table> openForPrinting(Context& ctx, const Session& s, const char* index,
                                              const char* key) {
  return openWith(ctx, s, {{index, std::string(key)}});
}

long countVisible(store::Table& table) {
  long n = 0;
  for (table.goTop(); !table.eof(); table.skip(1)) {
    ++n;
  }
  return n;
}

}  // namespace vok
