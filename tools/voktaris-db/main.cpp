// voktaris-db: the vocabulary of the current directory from the command line.
//
//   voktaris-db import DATEI.csv   import a UTF-8 CSV (unit,english,german)
//   voktaris-db import DATEI       also Anki packages and text, KVTML, lists
//                                  (exchange_commands.h)
//   voktaris-db export             the vocabulary as CSV on standard output
//                                  (--format kvtml or anki for the others)
//   voktaris-db check [--repair]   check table and indexes; --repair rebuilds
//   voktaris-db reindex            rebuild the three indexes
//   voktaris-db stats              the learning progress per unit, as the
//                                  progress screen LERNSTAND shows it
//   voktaris-db log [--csv]        the review log LERNLOG.DBF as CSV
//   voktaris-db optimize           fit the scheduler's weights to the log (optimize.h)
//
// Messages to the user are German, on standard error, with outside input
// escaped (message.h). export, check, stats and log only read: they work on files that
// refuse every write (read_only_files.h). Exit codes: 0 done, 1 bad data,
// damage found or any failure, 2 wrong arguments.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "csv.h"
#include "exchange/writers.h"
#include "exchange_commands.h"
#include "import.h"
#include "learning/memory_states.h"
#include "learning/progress.h"
#include "learning/rescue.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "learning_dir.h"
#include "message.h"
#include "optimize.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "read_only_files.h"
#include "store/dated_options.h"
#include "store/field_reader.h"
#include "store/leftovers.h"
#include "store/table.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"
#include "vocabulary/validation.h"
#include "vocabulary/word.h"
#include "words.h"

namespace vok::dbtool {
namespace {

using namespace vok::literals;

using store::IndexSpec;
using store::Status;
using store::Table;

constexpr int kExitOk = 0, kExitBad = 1, kExitUsage = 2;

void say(const Message& m) { std::fprintf(stderr, "%s\n", m.utf8().c_str()); }
void say(const Status& st) { say(Message(st.message())); }

bool print(const std::string& utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
}
// One line of our own on standard output.
bool print(const Message& m) { return print(m.utf8() + "\n"); }

void usage(FILE* to) {
  static constexpr TextView kLines[] = {
      "voktaris-db - die Vokabeldatenbank im aktuellen Verzeichnis bearbeiten"_cp,
      ""_cp,
      "  voktaris-db import DATEI.csv   Vokabeln aus einer CSV-Datei (UTF-8, Kopfzeile"_cp,
      "                                 unit,english,german) anhängen; legt VOKTARIS.DBF"_cp,
      "                                 an, wenn es sie nicht gibt. Bei einer fehlerhaften"_cp,
      "                                 Zeile wird nichts geschrieben."_cp,
      "  voktaris-db import DATEI       ebenso aus einem Anki-Paket (.apkg, .colpkg),"_cp,
      "                                 Anki-Text, KVTML (KWordQuiz, Parley) oder"_cp,
      "                                 einer Liste mit Tabulator, Semikolon oder"_cp,
      "                                 Komma; zeigt zuerst eine Übersicht. Dazu:"_cp,
      "                                 --dry-run (nur die Übersicht),"_cp,
      "                                 --format csv|text|anki-text|anki|kvtml,"_cp,
      "                                 --english-field NAME, --german-field NAME"_cp,
      "  voktaris-db export             alle nicht gelöschten Vokabeln nach Units sortiert"_cp,
      "                                 als CSV ausgeben"_cp,
      "  voktaris-db export --format kvtml|anki"_cp,
      "                                 ebenso als KVTML (KWordQuiz, Parley) oder als"_cp,
      "                                 Text für den Anki-Import"_cp,
      "  voktaris-db check              Datenbank, Indexdateien und Lerndateien prüfen,"_cp,
      "                                 ohne etwas zu ändern"_cp,
      "  voktaris-db check --repair     ebenso, und fehlende, veraltete oder beschädigte"_cp,
      "                                 Indexdateien neu aufbauen; beschädigte Lerndateien"_cp,
      "                                 als NAME-n.BAK aufheben und neu aufbauen (statt"_cp,
      "                                 beschädigter Gewichte gelten die Standardgewichte);"_cp,
      "                                 Reste abgebrochenen Anlegens (NAME.nnn.neu) entfernen"_cp,
      "  voktaris-db reindex            die drei Indexdateien neu aufbauen"_cp,
      "  voktaris-db stats              den Lernstand je Lerneinheit ausgeben, wie ihn"_cp,
      "                                 der Bildschirm Lernstand zeigt"_cp,
      "  voktaris-db log --csv          das Protokoll aller Antworten (LERNLOG.DBF) als"_cp,
      "                                 CSV ausgeben"_cp,
      "  voktaris-db optimize           die Gewichte der Wiederholungsplanung an die"_cp,
      "                                 eigenen Antworten anpassen; behält die Gewichte,"_cp,
      "                                 die die Antworten besser vorhersagen"_cp,
      ""_cp,
      "Die Lerndateien (LERNSTAN.DBF, LERNLOG.DBF, ERGEBNIS.DBF, LERNGEW.DBF) liegen"_cp,
      "beim Wortschatz oder im eigenen Ordner unter $XDG_DATA_HOME/voktaris/ (sonst"_cp,
      "~/.local/share/voktaris/): wie im Trainer unter \"Lernstand\" eingestellt, und"_cp,
      "immer dann, wenn das Verzeichnis nicht beschreibbar ist. Die Umgebungsvariable"_cp,
      "VOKTARIS_LERNORT=benutzer oder VOKTARIS_LERNORT=wortschatz gilt vor der"_cp,
      "Einstellung des Trainers."_cp,
      ""_cp,
      "Rückgabewert: 0 in Ordnung, 1 fehlerhafte Daten, Schäden oder ein Fehler,"_cp,
      "2 falscher Aufruf."_cp,
  };
  for (TextView line : kLines) {
    std::fprintf(to, "%s\n", Message(line).utf8().c_str());
  }
}

// The whole file, or what kept it from being read.
std::optional<std::string> fileBytes(Files& files, const std::string& path, Message& why) {
  auto cannot = [&](int err) {
    Text reason = Files::errorText(err);
    why << "Die Datei "_cp << quoted(path) << " lässt sich nicht lesen"_cp;
    if (reason.empty()) {
      why << "."_cp;
    } else {
      why << ": "_cp << reason;  // a sentence of its own, with its full stop
    }
    return std::nullopt;
  };
  auto f = files.open(path, OpenMode::kRead);
  if (!f) {
    return cannot(files.lastErrno());
  }
  int64_t size = f->size();
  if (size < 0) {
    return cannot(f->lastErrno());
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const long got = readFromStart(*f, bytes.data(), bytes.size());
  if (got < 0) {
    return cannot(f->lastErrno());
  }
  bytes.resize(static_cast<std::size_t>(got));  // it may have shrunk meanwhile
  return bytes;
}

// The vocabulary of the current directory; what is wrong has been said when
// there is none.
std::unique_ptr<Table> openExisting(Files& files, Clock& clock, vocabulary::Access access) {
  if (!vocabulary::vocabularyExists(files)) {
    say(Message("Die Datenbank VOKTARIS.DBF gibt es in diesem Verzeichnis nicht."_cp));
    return nullptr;
  }
  auto t = vocabulary::openVocabulary(files, vocabulary::vocabularyOptions(clock, access));
  if (!t) {
    say(t.status());
    return nullptr;
  }
  return std::move(t.value());
}

int runImport(Files& files, Clock& clock, const std::string& csvPath) {
  Message why;
  auto bytes = fileBytes(files, csvPath, why);
  if (!bytes) {
    say(why << " Nichts importiert."_cp);
    return kExitBad;
  }
  int widthEnglish = vocabulary::vocabularyStructure().field(1).length;
  int widthGerman = vocabulary::vocabularyStructure().field(2).length;
  uint32_t before = 0;
  if (vocabulary::vocabularyExists(files)) {
    ReadOnlyFiles readOnly(files);
    auto t = openExisting(readOnly, clock, vocabulary::Access::kRead);
    if (!t) {
      say(Message("Nichts importiert."_cp));
      return kExitBad;
    }
    widthEnglish = t->structure().field(1).length;
    widthGerman = t->structure().field(2).length;
    before = t->recordCount();
  }
  WordsResult read = readWords(csvPath, *bytes, widthEnglish, widthGerman);
  bytes.reset();  // the words hold what is needed of the file
  if (!read.problems.empty()) {
    for (const Message& m : read.problems) {
      say(m);
    }
    Message end;
    if (!read.fileRefused) {
      long bad = static_cast<long>(read.problems.size());
      end << bad << (bad == 1 ? " fehlerhafte Zeile. "_cp : " fehlerhafte Zeilen. "_cp);
    }
    say(end << "Nichts importiert."_cp);
    return kExitBad;
  }
  if (Status st = vocabulary::checkVocabularyCount(before + read.words.size()); !st) {
    say(Message("Zu viele Vokabeln: "_cp)
        << before << " vorhanden, "_cp << static_cast<long>(read.words.size()) << " neu; "_cp
        << st.message() << " Nichts importiert."_cp);
    return kExitBad;
  }
  const long added = static_cast<long>(read.words.size());
  auto imported = appendWords(files, clock, std::move(read.words));
  if (!imported) {
    say(Message("Der Import ist fehlgeschlagen: "_cp) << imported.status().message());
    return kExitBad;
  }
  const long now = static_cast<long>(*imported);
  Message done;
  done << added << (added == 1 ? " Vokabel"_cp : " Vokabeln"_cp)
       << " importiert, VOKTARIS.DBF enthält jetzt "_cp << now
       << (now == 1 ? " Datensatz."_cp : " Datensätze."_cp);
  return print(done) ? kExitOk : kExitBad;
}

// Every visible record in the order of UNIT.NTX (UNIT*100000+NUMMER, ties in
// record order), sorted here so that export needs no index file and so
// never has one to build or write.
int runExport(Files& realFiles, Clock& clock, const std::string& format) {
  ReadOnlyFiles files(realFiles);
  auto t = openExisting(files, clock, vocabulary::Access::kRead);
  if (!t) {
    return kExitBad;
  }
  Table& x = *t;
  if (Status st = x.setFilter(vocabulary::kFilterVisible); !st) {
    say(st);
    return kExitBad;
  }
  struct Row {
    double key;
    uint32_t recno;
    long unit;
    std::string english, german;
  };
  std::vector<Row> rows;
  auto trimRight = [](const std::string& s) {
    std::size_t b = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(0, b + 1);
  };
  const vocabulary::WordReader reader(x);
  for (x.goTop(); !x.eof(); x.skip()) {
    const vocabulary::Word w = reader.word(store::recordOf(x, x.recno()));
    rows.push_back({w.unit * 100000 + w.number, x.recno(), static_cast<long>(w.unit),
                    cp437::toUtf8(trimRight(std::string(w.english))),
                    cp437::toUtf8(trimRight(std::string(w.german)))});
  }
  if (!x.lastStatus()) {
    say(x.lastStatus());
    return kExitBad;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.key < b.key; });
  if (format != "csv") {
    std::vector<exchange::ExportWord> words;
    words.reserve(rows.size());
    for (Row& r : rows) {
      words.push_back({std::move(r.english), std::move(r.german), r.unit});
    }
    return print(format == "kvtml" ? exchange::kvtmlOf(words, "VOKTARIS")
                                   : exchange::ankiTextOf(words))
               ? kExitOk
               : kExitBad;
  }
  std::string out = csvLine({"unit", "english", "german"}) + "\n";
  for (const Row& r : rows) {
    out += csvLine({std::to_string(r.unit), r.english, r.german});
    out += "\n";
  }
  return print(out) ? kExitOk : kExitBad;
}

// Reads everything; with `repair`, rebuilds the indexes that are missing,
// stale or wrong. Damage in the records is only reported.
int checkVocabulary(Files& realFiles, Clock& clock, bool repair) {
  ReadOnlyFiles readOnly(realFiles);
  Files& files = repair ? realFiles : static_cast<Files&>(readOnly);
  if (!vocabulary::vocabularyExists(files)) {
    say(Message("Die Datenbank VOKTARIS.DBF gibt es in diesem Verzeichnis nicht."_cp));
    return kExitBad;
  }
  auto opened =
      store::Table::open(files, vocabulary::kVocabularyTable,
                         vocabulary::vocabularyOptions(clock, repair ? vocabulary::Access::kWrite
                                                                     : vocabulary::Access::kRead));
  if (!opened) {
    say(opened.status());
    return kExitBad;
  }
  Table& x = *opened.value();
  if (Status st = vocabulary::checkVocabularyStructure(x.structure()); !st) {
    say(st);
    return kExitBad;
  }
  long problems = 0;  // what stays wrong
  long repaired = 0;  // what --repair put right
  if (Status st = vocabulary::checkVocabularyCount(x.recordCount()); !st) {
    say(Message("VOKTARIS.DBF: "_cp) << st.message());
    ++problems;
  }
  auto records = vocabulary::checkVocabularyRecords(files, x.path(),
                                                    [](TextView line) { say(Message(line)); });
  if (!records) {
    say(records.status());
    return kExitBad;
  }
  problems += *records;

  std::vector<IndexSpec> usable;
  std::vector<IndexSpec> rebuildable;  // with --repair: all but those that are no file
  for (const IndexSpec& spec : vocabulary::vocabularyIndexes()) {
    Message m;
    m << Text::fromUtf8(spec.path);
    const Table::IndexState state = x.inspectIndex(spec);
    if (state != Table::IndexState::kNotAFile) {
      rebuildable.push_back(spec);
    }
    switch (state) {
      case Table::IndexState::kOk:
        usable.push_back(spec);
        continue;
      case Table::IndexState::kMissing:
        m << " fehlt"_cp;
        break;
      case Table::IndexState::kNotAFile:
        // Nothing replaces it: that would take the directory (or whatever it
        // is) away with what it holds.
        say(m << " ist keine Datei"_cp
              << (repair
                      ? " und lässt sich so nicht neu aufbauen; bitte umbenennen oder entfernen."_cp
                      : "."_cp));
        ++problems;
        continue;
      case Table::IndexState::kStale:
        m << " passt nicht mehr zur Datenbank"_cp;
        break;
      case Table::IndexState::kOtherKey:
        m << " hat einen anderen Schlüssel"_cp;
        break;
      case Table::IndexState::kForeign:
        m << " ist keine Indexdatei dieses Programms"_cp;
        break;
      case Table::IndexState::kDamaged:
        m << " ist beschädigt"_cp;
        break;
    }
    say(m << (repair ? " und wird neu aufgebaut."_cp : "."_cp));
    ++(repair ? repaired : problems);
  }
  // With --repair all three are opened (and so rebuilt where needed) but
  // one that is no file; without, only those that are sound are looked into.
  if (Status st = x.openIndexes(repair ? rebuildable : usable); !st) {
    say(st);
    return kExitBad;
  }
  const int refusedBefore = readOnly.refused();
  Status st = x.check([](TextView line) { say(Message(line)); });
  // Without --repair, the store's wish to rebuild an index it found wrong is
  // refused by the read-only files: a finding, not a failure.
  const bool wantedToWrite = !repair && readOnly.refused() > refusedBefore;
  if (!st && st.code() != store::Code::kDamaged && !wantedToWrite) {
    say(st);
    return kExitBad;
  }
  if (!st) {
    // The store's own findings (bad field values, indexes that did not hold
    // the table's keys): the indexes it has rebuilt with --repair are fixed.
    ++(repair ? repaired : problems);
  }
  if (!repair && problems > 0) {
    say(Message("Nichts geändert. "_cp)
        << quoted("voktaris-db check --repair")
        << " baut die Indexdateien neu auf; falsche Werte in Datensätzen bleiben zu berichtigen."_cp);
  }
  if (problems > 0) {
    say(Message("VOKTARIS.DBF ist nicht in Ordnung: "_cp) << problems << " Befund(e)."_cp);
    return kExitBad;
  }
  const uint32_t count = x.recordCount();
  if (repair) {
    if (Status closed = x.close(); !closed) {
      say(closed);
      return kExitBad;
    }
  }
  Message ok;
  ok << "VOKTARIS.DBF mit "_cp << count
     << " Datensätzen und die drei Indexdateien sind in Ordnung"_cp
     << (repaired > 0 ? " (nach der Reparatur)."_cp : "."_cp);
  return print(ok) ? kExitOk : kExitBad;
}

// The learning files beside the vocabulary: a damaged one is reported; with
// `repair` it is kept as a numbered .BAK and rebuilt (learning/rescue.h).
int checkLearningFiles(Files& realFiles, Clock& clock, bool repair) {
  ReadOnlyFiles readOnly(realFiles);
  const store::TableOptions options = store::optionsDatedBy(clock);
  const std::string dir = learningDirOfTool(realFiles, learning::PlaceUse::kRead);
  std::vector<learning::Damage> damaged = learning::damagedLearningFiles(readOnly, dir, options);
  for (const learning::Damage& d : damaged) {
    say(Message(TextView::ofBytes(d.file)) << " ist beschädigt: "_cp << d.why);
  }
  if (damaged.empty()) {
    return kExitOk;
  }
  if (!repair) {
    say(Message("Nichts geändert. "_cp)
        << quoted("voktaris-db check --repair")
        << " hebt beschädigte Lerndateien als .BAK auf und baut sie neu auf."_cp);
    return kExitBad;
  }
  auto rescued = learning::rescueLearningFiles(realFiles, dir, options);
  if (!rescued) {
    say(rescued.status());
    return kExitBad;
  }
  for (const learning::Rescue& r : *rescued) {
    Message m;
    for (const Text& line : learning::rescueLines(r)) {
      m << (m.utf8().empty() ? ""_cp : " "_cp) << line;
    }
    if (!print(m)) {
      return kExitBad;
    }
  }
  return kExitOk;
}

// What creates cut off by a kill left beside the vocabulary and the
// learning files (store/leftovers.h): reported; --repair removes them. A
// create still in progress holds its file and is left alone.
int checkLeftovers(Files& realFiles, bool repair) {
  ReadOnlyFiles readOnly(realFiles);
  std::vector<std::string> dirs = {""};
  const std::string learningDir = learningDirOfTool(realFiles, learning::PlaceUse::kRead);
  if (!learningDir.empty()) {
    dirs.push_back(learningDir);
  }
  int rc = kExitOk;
  for (const std::string& dir : dirs) {
    for (const std::string& path : store::abandonedCreates(readOnly, dir)) {
      Message m;
      m << quoted(path) << " ist der Rest eines abgebrochenen Anlegens"_cp;
      if (!repair) {
        say(m << "."_cp);
        rc = kExitBad;
      } else if (Status st = store::removeAbandonedCreate(realFiles, path); st) {
        if (!print(m << " und ist entfernt."_cp)) {
          return kExitBad;
        }
      } else if (st.code() != store::Code::kInUse) {
        say(st);
        rc = kExitBad;
      }
    }
  }
  if (rc != kExitOk && !repair) {
    say(Message("Nichts geändert. "_cp)
        << quoted("voktaris-db check --repair") << " entfernt solche Reste."_cp);
  }
  return rc;
}

int runCheck(Files& files, Clock& clock, bool repair) {
  const int vocabulary = checkVocabulary(files, clock, repair);
  const int learning = checkLearningFiles(files, clock, repair);
  const int leftovers = checkLeftovers(files, repair);
  return vocabulary != kExitOk ? vocabulary : learning != kExitOk ? learning : leftovers;
}

// The progress screen's table as text: a heading and one line per unit,
// from VOKTARIS.DBF, LERNSTAN.DBF and ERGEBNIS.DBF; nothing is written.
int runStats(Files& realFiles, Clock& clock) {
  ReadOnlyFiles files(realFiles);
  auto t = openExisting(files, clock, vocabulary::Access::kRead);
  if (!t) {
    return kExitBad;
  }
  store::TableOptions reading;
  reading.readOnly = true;
  // A file that cannot be read leaves its columns empty: said so, and the
  // exit code tells it.
  int rc = kExitOk;
  const std::string dir = learningDirOfTool(realFiles, learning::PlaceUse::kRead);
  auto states = learning::MemoryStates::open(files, reading, dir);
  if (!states && states.status().code() != store::Code::kNotFound) {
    say(Message("LERNSTAN.DBF: "_cp)
        << states.status().message()
        << " Die Spalten des Lernstands bleiben leer; das nächste Training hebt die Datei als .BAK auf und baut sie neu auf."_cp);
    rc = kExitBad;
  }
  auto runs = learning::readRuns(files, reading, dir);
  if (!runs) {
    say(Message("ERGEBNIS.DBF: "_cp)
        << runs.status().message()
        << " Die Spalte des letzten Laufs bleibt leer; das nächste Training hebt die Datei als .BAK auf und baut sie neu auf."_cp);
    rc = kExitBad;
  }
  std::vector<learning::RunRecord> none;
  const learning::Moment now = learning::nowOf(clock);
  std::vector<learning::UnitProgress> rows =
      learning::progressOfTable(*t, states ? &*states : nullptr, runs ? *runs : none, now);
  auto trimmed = [](std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  };
  std::string out = cp437::toUtf8(trimmed(learning::progressHeading())) + "\n";
  for (const learning::UnitProgress& row : rows) {
    out += cp437::toUtf8(trimmed(learning::progressLine(row))) + "\n";
  }
  return print(out) ? rc : kExitBad;
}

// LERNLOG.DBF as CSV, one line per answer in the order they were given:
// the date as yyyy-mm-dd, the elapsed days empty before a pair's first
// review, first_of_day as 1 or 0.
int runLog(Files& realFiles) {
  ReadOnlyFiles files(realFiles);
  auto reviews =
      learning::readReviews(files, learningDirOfTool(realFiles, learning::PlaceUse::kRead), {});
  if (!reviews) {
    say(Message("LERNLOG.DBF: "_cp) << reviews.status().message());
    return kExitBad;
  }
  std::string out = csvLine({"english", "german", "direction", "date", "time", "grade",
                             "elapsed_days", "answer_ms", "first_of_day", "mistake"}) +
                    "\n";
  for (const learning::ReviewRecord& r : *reviews) {
    const Date d = learning::dateOfDay(r.when.day);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    char days[32] = "";
    if (r.elapsedDays >= 0) {
      std::snprintf(days, sizeof days, "%.4f", r.elapsedDays);
    }
    out +=
        csvLine({cp437::toUtf8(r.english), cp437::toUtf8(r.german), std::to_string(r.direction),
                 date, learning::timeText(r.when.second), std::to_string(r.grade), days,
                 std::to_string(r.answerMs), r.firstOfDay ? "1" : "0", cp437::toUtf8(r.mistake)});
    out += "\n";
  }
  return print(out) ? kExitOk : kExitBad;
}

int runReindex(Files& files, Clock& clock) {
  auto t = openExisting(files, clock, vocabulary::Access::kWrite);
  if (!t) {
    return kExitBad;
  }
  for (const IndexSpec& spec : vocabulary::vocabularyIndexes()) {
    if (Status st = t->createIndex(spec.path, *spec.key); !st) {
      say(st);
      return kExitBad;
    }
    if (!print(Message(Text::fromUtf8(spec.path)) << " neu aufgebaut."_cp)) {
      return kExitBad;
    }
  }
  if (Status st = t->close(); !st) {
    say(st);
    return kExitBad;
  }
  return kExitOk;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    usage(stderr);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "hilfe") {
    usage(stdout);
    return kExitOk;
  }
  const std::string& cmd = args[0];
  bool known = cmd == "import" || cmd == "export" || cmd == "check" || cmd == "reindex" ||
               cmd == "stats" || cmd == "log" || cmd == "optimize";
  if (!known) {
    say(Message("Unbekannter Befehl "_cp) << quoted(cmd) << ". Hilfe: voktaris-db --help"_cp);
    return kExitUsage;
  }
  if (cmd == "import" || cmd == "export") {
    Message why;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    auto importArgs = cmd == "import" ? parseImportArgs(rest, why) : std::nullopt;
    auto exportFormat = cmd == "export" ? parseExportFormat(rest, why) : std::nullopt;
    if (!importArgs && !exportFormat) {
      say(why);
      say(Message("Hilfe: voktaris-db --help"_cp));
      return kExitUsage;
    }
    auto files = makePosixFiles();
    auto clock = makeRealClock();
    if (exportFormat) {
      return runExport(*files, *clock, *exportFormat);
    }
    return runImportCommand(*files, *clock, *importArgs,
                            [&] { return runImport(*files, *clock, importArgs->path); });
  }
  bool repair = cmd == "check" && args.size() == 2 && args[1] == "--repair";
  const bool csv = cmd == "log" && args.size() == 2 && args[1] == "--csv";
  std::size_t want = cmd == "import" || repair || csv ? 2 : 1;
  if (args.size() != want) {
    if (cmd == "import" && args.size() < 2) {
      say(Message("import braucht den Namen einer CSV-Datei."_cp));
    } else if (cmd == "check" && args.size() == 2) {
      say(Message("check kennt nur --repair, nicht "_cp) << quoted(args[1]) << "."_cp);
    } else if (cmd == "log" && args.size() == 2) {
      say(Message("log kennt nur --csv, nicht "_cp) << quoted(args[1]) << "."_cp);
    } else {
      say(Message("Zu viele Angaben für "_cp) << shown(cmd) << "."_cp);
    }
    say(Message("Hilfe: voktaris-db --help"_cp));
    return kExitUsage;
  }
  auto files = makePosixFiles();
  auto clock = makeRealClock();
  if (cmd == "optimize") {
    return runOptimize(*files, *clock);
  }
  if (cmd == "check") {
    return runCheck(*files, *clock, repair);
  }
  if (cmd == "stats") {
    return runStats(*files, *clock);
  }
  if (cmd == "log") {
    return runLog(*files);
  }
  return runReindex(*files, *clock);
}

}  // namespace
}  // namespace vok::dbtool

int main(int argc, char** argv) {
  using namespace vok::dbtool;
  using namespace vok::literals;
  int rc = kExitBad;
  try {
    rc = run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    say(Message("Nicht genug Arbeitsspeicher."_cp));
    return kExitBad;
  } catch (...) {
    say(Message("Unerwarteter interner Fehler."_cp));
    return kExitBad;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    int err = errno;
    say(Message("Die Ausgabe lässt sich nicht schreiben: "_cp) << vok::Files::errorText(err));
    return rc == kExitUsage ? rc : kExitBad;
  }
  return rc;
}
