// voktaris-db: the vocabulary of the current directory from the command line.
//
//   voktaris-db import DATEI.csv   import a UTF-8 CSV (unit,english,german)
//   voktaris-db export             the vocabulary as CSV on standard output
//   voktaris-db check              check table and indexes, rebuild stale ones
//   voktaris-db reindex            rebuild the three indexes
//
// Messages to the user are German. Exit codes: 0 done, 1 bad data or damage
// found, 2 wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "csv.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "app/vocabulary_names.h"
#include "store/table.h"
#include "store/workspace.h"

namespace vok::dbtool {
namespace {

using namespace vok::literals;

using store::IndexSpec;
using store::Status;
using store::Table;

constexpr const char* kTable = vok::kVocabularyTable;
constexpr int kExitOk = 0, kExitBad = 1, kExitUsage = 2;

const std::vector<IndexSpec>& indexes() {
  static const std::vector<IndexSpec> kIndexes = {
      {vok::kUnitIndex, std::string(vok::kUnitKey)},
      {vok::kEnglishIndex, std::string(vok::kEnglishKey)},
      {vok::kGermanIndex, std::string(vok::kGermanKey)}};
  return kIndexes;
}

// The structure of the help file's DBSTRUKTUR section (a test keeps the two
// the same).
store::Structure vocabularyStructure() {
  return store::Structure::make({{"VOKTARIS", store::kText, 40, 0},
                                 {"DEUTSCH", store::kText, 40, 0},
                                 {"UNIT", store::kNumber, 4, 0},
                                 {"NUMMER", store::kNumber, 5, 0}})
      .value();
}

void say(const std::string& utf8) { std::fprintf(stderr, "%s\n", utf8.c_str()); }
void sayStatus(const Status& st) { say(st.message().utf8()); }

void usage(FILE* to) {
  std::fputs(
      "voktaris-db – die Vokabeldatenbank im aktuellen Verzeichnis bearbeiten\n"
      "\n"
      "  voktaris-db import DATEI.csv   Vokabeln aus einer CSV-Datei (UTF-8, Kopfzeile\n"
      "                                 unit,english,german) anhängen; legt VOKTARIS.DBF\n"
      "                                 an, wenn es sie nicht gibt. Bei einer fehlerhaften\n"
      "                                 Zeile wird nichts geschrieben.\n"
      "  voktaris-db export             alle nicht gelöschten Vokabeln nach Units sortiert\n"
      "                                 als CSV ausgeben\n"
      "  voktaris-db check              Datenbank und Indexdateien prüfen; veraltete\n"
      "                                 Indexdateien werden neu aufgebaut\n"
      "  voktaris-db reindex            die drei Indexdateien neu aufbauen\n"
      "\n"
      "Rückgabewert: 0 in Ordnung, 1 fehlerhafte Daten oder Schäden, 2 falscher Aufruf.\n",
      to);
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) {
    return {};
  }
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

std::string trimRight(const std::string& s) {
  std::size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

// UTF-8 to code page 437; empty reason when every character has a byte.
std::string toCp437(const std::string& utf8, std::string& reason) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t from = i;
    char32_t c = cp437::decodeUtf8(utf8, i);
    auto b = c >= 0x20 && c != 0x7F && c != 0xFFFD ? cp437::fromUnicode(c) : std::nullopt;
    if (!b) {
      std::string shown = c < 0x20 ? "Steuerzeichen" : "„" + utf8.substr(from, i - from) + "“";
      reason = "das Zeichen " + shown + " gibt es in Codepage 437 nicht";
      return {};
    }
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

std::string fileText(Files& files, const std::string& path, bool& ok) {
  ok = false;
  auto f = files.open(path, OpenMode::kRead);
  if (!f) {
    return {};
  }
  int64_t size = f->size();
  if (size < 0) {
    return {};
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  ok = f->readAt(0, text.data(), text.size()) == static_cast<long>(text.size());
  return text;
}

// Opens the vocabulary and checks that it has the fields the program needs.
store::Result<std::unique_ptr<Table>> openVocabulary(Files& files, Clock& clock, bool readOnly) {
  store::TableOptions o;
  o.readOnly = readOnly;
  o.today = [&clock] {
    std::tm t = clock.localTime();
    return Date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
  };
  auto t = Table::open(files, kTable, o);
  if (!t) {
    return t.status();
  }
  const store::Structure& s = t.value()->structure();
  struct Need {
    const char* name;
    char type;
  };
  for (Need n : {Need{"VOKTARIS", store::kText}, Need{"DEUTSCH", store::kText},
                 Need{"UNIT", store::kNumber}, Need{"NUMMER", store::kNumber}}) {
    int p = s.find(n.name);
    if (p == 0 || s.field(p).type != n.type) {
      return Status::error(store::Code::kForeign, "VOKTARIS.DBF hat nicht das Feld "_cp +
                                                      TextView::ofBytes(n.name) + " ("_cp +
                                                      TextView::ofBytes({&n.type, 1}) + ")."_cp);
    }
  }
  return t;
}

struct Pair {
  int line;
  int unit;
  std::string english, german;  // code page 437
};

int runImport(Files& files, Clock& clock, const std::string& csvPath) {
  bool ok = false;
  std::string text = fileText(files, csvPath, ok);
  if (!ok) {
    say("Die Datei " + csvPath + " lässt sich nicht lesen.");
    return kExitBad;
  }
  CsvResult csv = parseCsv(text);
  if (!csv.error.empty()) {
    say(csvPath + ", Zeile " + std::to_string(csv.errorLine) + ": " + csv.error +
        ". Nichts importiert.");
    return kExitBad;
  }
  if (csv.rows.empty() || csv.rows[0].fields.size() != 3 ||
      lower(trim(csv.rows[0].fields[0])) != "unit" ||
      lower(trim(csv.rows[0].fields[1])) != "english" ||
      lower(trim(csv.rows[0].fields[2])) != "german") {
    say(csvPath + ", Zeile 1: Die Kopfzeile muss „unit,english,german“ lauten. Nichts importiert.");
    return kExitBad;
  }
  // Widths of the table that will take the words.
  const bool exists = files.exists(resolveName(files, kTable));
  std::unique_ptr<Table> table;
  int widthEn = 40, widthDe = 40;
  if (exists) {
    auto t = openVocabulary(files, clock, false);
    if (!t) {
      sayStatus(t.status());
      say("Nichts importiert.");
      return kExitBad;
    }
    table = std::move(t.value());
    widthEn = table->structure().field(table->fieldPos("VOKTARIS")).length;
    widthDe = table->structure().field(table->fieldPos("DEUTSCH")).length;
  }

  std::vector<Pair> pairs;
  int bad = 0;
  for (std::size_t r = 1; r < csv.rows.size(); ++r) {
    const CsvRow& row = csv.rows[r];
    auto fail = [&](const std::string& why) {
      say(csvPath + ", Zeile " + std::to_string(row.line) + ": " + why + ".");
      ++bad;
    };
    if (row.fields.size() != 3) {
      fail("3 Felder erwartet (unit,english,german), " + std::to_string(row.fields.size()) +
           " gefunden");
      continue;
    }
    std::string unitText = trim(row.fields[0]);
    bool digits = !unitText.empty() && unitText.size() <= 4 &&
                  unitText.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      fail("die Unit „" + unitText + "“ ist keine Zahl von 0 bis 9999");
      continue;
    }
    Pair p;
    p.line = row.line;
    p.unit = std::atoi(unitText.c_str());
    bool rowOk = true;
    const struct {
      const std::string& in;
      std::string& out;
      const char* what;
      int width;
    } texts[] = {{row.fields[1], p.english, "englische", widthEn},
                 {row.fields[2], p.german, "deutsche", widthDe}};
    for (const auto& x : texts) {
      std::string value = trim(x.in);
      if (value.empty()) {
        fail(std::string("der ") + x.what + " Text fehlt");
        rowOk = false;
        break;
      }
      std::string reason;
      x.out = toCp437(value, reason);
      if (!reason.empty()) {
        fail(std::string("im ") + (x.what[0] == 'e' ? "englischen" : "deutschen") + " Text " +
             reason);
        rowOk = false;
        break;
      }
      if (static_cast<int>(x.out.size()) > x.width) {
        fail(std::string("der ") + x.what + " Text ist länger als " + std::to_string(x.width) +
             " Zeichen");
        rowOk = false;
        break;
      }
    }
    if (rowOk) {
      pairs.push_back(std::move(p));
    }
  }
  if (bad > 0) {
    say(std::to_string(bad) + (bad == 1 ? " fehlerhafte Zeile" : " fehlerhafte Zeilen") +
        ". Nichts importiert.");
    return kExitBad;
  }
  uint64_t have = table ? table->recordCount() : 0;
  if (have + pairs.size() > Table::kMaxRecords) {
    say("Zu viele Vokabeln: " + std::to_string(have) + " vorhanden, " +
        std::to_string(pairs.size()) + " neu, höchstens 99.999 sind möglich. Nichts importiert.");
    return kExitBad;
  }

  if (!table) {
    store::TableOptions o;
    if (Status st = Table::create(files, kTable, vocabularyStructure(), o); !st) {
      sayStatus(st);
      return kExitBad;
    }
    auto t = openVocabulary(files, clock, false);
    if (!t) {
      sayStatus(t.status());
      return kExitBad;
    }
    table = std::move(t.value());
  }
  if (Status st = table->openIndexes(indexes()); !st) {
    sayStatus(st);
    return kExitBad;
  }
  for (const Pair& p : pairs) {
    Status st = table->appendBlank();
    if (st) st = table->put("VOKTARIS", Value(p.english));
    if (st) st = table->put("DEUTSCH", Value(p.german));
    if (st) st = table->put("UNIT", Value(p.unit));
    if (st) st = table->put("NUMMER", Value(static_cast<double>(table->recno())));
    if (!st) {
      say(csvPath + ", Zeile " + std::to_string(p.line) + ": " + st.message().utf8());
      return kExitBad;
    }
  }
  if (Status st = table->flush(); !st) {
    sayStatus(st);
    return kExitBad;
  }
  std::printf("%zu Vokabeln importiert, VOKTARIS.DBF enthält jetzt %u Datensätze.\n", pairs.size(),
              table->recordCount());
  return kExitOk;
}

// The vocabulary of the current directory for export, check and reindex;
// what is wrong has been said when there is none.
std::unique_ptr<Table> openExisting(Files& files, Clock& clock, bool readOnly) {
  if (!files.exists(resolveName(files, kTable))) {
    say("Die Datenbank VOKTARIS.DBF gibt es in diesem Verzeichnis nicht.");
    return nullptr;
  }
  auto t = openVocabulary(files, clock, readOnly);
  if (!t) {
    sayStatus(t.status());
    return nullptr;
  }
  return std::move(t.value());
}

int runExport(Files& files, Clock& clock) {
  auto t = openExisting(files, clock, true);
  if (!t) {
    return kExitBad;
  }
  Table& x = *t;
  if (Status st = x.openIndexes({indexes()[0]}); !st) {
    sayStatus(st);
    return kExitBad;
  }
  if (Status st = x.setFilter("! deleted()"); !st) {
    sayStatus(st);
    return kExitBad;
  }
  std::string out = csvLine({"unit", "english", "german"}) + "\n";
  for (x.goTop(); !x.eof(); x.skip()) {
    out += csvLine({std::to_string(static_cast<long>(x.get("UNIT").number())),
                    cp437::toUtf8(trimRight(x.get("VOKTARIS").text())),
                    cp437::toUtf8(trimRight(x.get("DEUTSCH").text()))});
    out += "\n";
  }
  if (!x.lastStatus()) {
    sayStatus(x.lastStatus());
    return kExitBad;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

int runCheck(Files& files, Clock& clock) {
  auto t = openExisting(files, clock, false);
  if (!t) {
    return kExitBad;
  }
  Table& x = *t;
  bool damage = false;
  for (const IndexSpec& spec : indexes()) {
    switch (x.inspectIndex(spec)) {
      case Table::IndexState::kOk:
        break;
      case Table::IndexState::kMissing:
        say(spec.path + " fehlt und wird angelegt.");
        break;
      case Table::IndexState::kStale:
        say(spec.path + " passt nicht mehr zur Datenbank und wird neu aufgebaut.");
        break;
      case Table::IndexState::kOtherKey:
        say(spec.path + " hat einen anderen Schlüssel und wird neu aufgebaut.");
        break;
      case Table::IndexState::kForeign:
        say(spec.path + " ist keine Indexdatei dieses Programms und wird neu aufgebaut.");
        damage = true;
        break;
      case Table::IndexState::kDamaged:
        say(spec.path + " ist beschädigt und wird neu aufgebaut.");
        damage = true;
        break;
    }
  }
  if (Status st = x.openIndexes(indexes()); !st) {
    sayStatus(st);
    return kExitBad;
  }
  Status st = x.check([](TextView line) { say(cp437::toUtf8(line)); });
  if (!st && st.code() != store::Code::kDamaged) {
    sayStatus(st);
    return kExitBad;
  }
  damage = damage || !st;
  // What the program relies on beyond the format.
  for (x.goTop(); !x.eof(); x.skip()) {
    double unit = x.get("UNIT").number(), nummer = x.get("NUMMER").number();
    if (unit < 0 || unit > 9999 || unit != static_cast<long>(unit)) {
      say("Satz " + std::to_string(x.recno()) + ": die Unit ist nicht 0 bis 9999.");
      damage = true;
    }
    if (nummer < 0 || nummer > 99999 || nummer != static_cast<long>(nummer)) {
      say("Satz " + std::to_string(x.recno()) + ": NUMMER ist nicht 0 bis 99999.");
      damage = true;
    }
  }
  if (damage) {
    say("Die Datenbank ist beschädigt.");
    return kExitBad;
  }
  std::printf("VOKTARIS.DBF mit %u Datensätzen und die drei Indexdateien sind in Ordnung.\n",
              x.recordCount());
  return kExitOk;
}

int runReindex(Files& files, Clock& clock) {
  auto t = openExisting(files, clock, false);
  if (!t) {
    return kExitBad;
  }
  for (const IndexSpec& spec : indexes()) {
    if (Status st = t->createIndex(spec.path, *spec.key); !st) {
      sayStatus(st);
      return kExitBad;
    }
    std::printf("%s neu aufgebaut.\n", spec.path.c_str());
  }
  return kExitOk;
}

}  // namespace
}  // namespace vok::dbtool

int main(int argc, char** argv) {
  using namespace vok::dbtool;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    usage(stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "hilfe") {
    usage(stdout);
    return kExitOk;
  }
  auto files = vok::makePosixFiles();
  auto clock = vok::makeRealClock();
  const std::string& cmd = args[0];
  std::size_t want = cmd == "import" ? 2 : 1;
  bool known = cmd == "import" || cmd == "export" || cmd == "check" || cmd == "reindex";
  if (!known) {
    say("Unbekannter Befehl „" + cmd + "“. Hilfe: voktaris-db --help");
    return kExitUsage;
  }
  if (args.size() != want) {
    say(cmd == "import" && args.size() < 2 ? "import braucht den Namen einer CSV-Datei."
                                           : "Zu viele Angaben für " + cmd + ".");
    say("Hilfe: voktaris-db --help");
    return kExitUsage;
  }
  if (cmd == "import") {
    return runImport(*files, *clock, args[1]);
  }
  if (cmd == "export") {
    return runExport(*files, *clock);
  }
  if (cmd == "check") {
    return runCheck(*files, *clock);
  }
  return runReindex(*files, *clock);
}
