/*
 * Parses the arguments of import and export and carries out an import in stages: detect the
 * format, read the file, compare with the existing vocabulary, print the summary, then write. A
 * plain import of our own CSV leaves this path early through the importCsv callback. Up to
 * commitImport() the path here works on read-only files, so each earlier return leaves the table
 * as it was. Faults go to standard error, the summary and the outcome to standard output, and the
 * return value is 0 or 1.
 */
#include "exchange_commands.h"

#include <cstdio>

#include "exchange/import_plan.h"
#include "exchange/readers.h"
#include "platform/cp437.h"
#include "read_only_files.h"

namespace vok::dbtool {

using namespace vok::literals;

namespace {

void say(const Message& m) { std::fprintf(stderr, "%s\n", m.utf8().c_str()); }
// True means that stdout took all the bytes; as the stream is buffered, a write error can still
// show up at the final flush.
bool print(const Message& m) {
  std::string line = m.utf8() + "\n";
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

// A reason of ours as the end of a sentence.
Message sentence(const Text& reason) {
  // The callers append " Nichts importiert.", so the reason needs exactly one full stop, whether
  // it brought its own or not.
  Message m(reason);
  if (!reason.bytes().ends_with('.')) {
    m << "."_cp;
  }
  return m;
}

}  // namespace

std::optional<ImportArgs> parseImportArgs(const std::vector<std::string>& args, Message& why) {
  ImportArgs a;
  // Kept apart from a.path, so that an empty argument still counts as a given path.
  bool havePath = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // Steps k onto the value so that the loop does not see it as an argument: with the option at k
    // = 1 it returns args[2] and the loop goes on at 3.
    auto value = [&]() -> const std::string* {
      if (k + 1 >= args.size()) {
        why << shown(arg) << " braucht einen Wert."_cp;
        return nullptr;
      }
      return &args[++k];
    };
    if (arg == "--dry-run") {
      a.dryRun = true;
    } else if (arg == "--format") {
      const std::string* v = value();
      if (!v) {
        return std::nullopt;
      }
      a.format = exchange::formatNamed(*v);
      if (!a.format) {
        why << "Unbekanntes Format "_cp << quoted(*v)
            << "; möglich sind csv, text, anki-text, anki und kvtml."_cp;
        return std::nullopt;
      }
    } else if (arg == "--english-field" || arg == "--german-field") {
      const std::string* v = value();
      if (!v) {
        return std::nullopt;
      }
      (arg == "--english-field" ? a.options.englishField : a.options.germanField) = *v;
    } else if (arg.starts_with("--")) {
      // Stands after the known options, so that a mistyped one is refused and not taken for the
      // file's name.
      why << "import kennt die Angabe "_cp << quoted(arg) << " nicht."_cp;
      return std::nullopt;
    } else if (!havePath) {
      a.path = arg;
      havePath = true;
    } else {
      why << "Zu viele Angaben für import."_cp;
      return std::nullopt;
    }
  }
  if (!havePath) {
    why << "import braucht den Namen einer CSV-Datei."_cp;
    return std::nullopt;
  }
  return a;
}

std::optional<std::string> parseExportFormat(const std::vector<std::string>& args, Message& why) {
  if (args.empty()) {
    return "csv";
  }
  // Names are compared exactly, and the list is shorter than the import's: text and anki-text can
  // only be read.
  if (args.size() == 2 && args[0] == "--format" &&
      (args[1] == "csv" || args[1] == "kvtml" || args[1] == "anki")) {
    return args[1];
  }
  if (args.size() == 2 && args[0] == "--format") {
    why << "Unbekanntes Format "_cp << quoted(args[1]) << "; möglich sind csv, kvtml und anki."_cp;
  } else {
    why << "Zu viele Angaben für export."_cp;
  }
  return std::nullopt;
}

int runImportCommand(Files& files, Clock& clock, const ImportArgs& args,
                     const std::function<int()>& importCsv) {
  auto refused = [&](const Message& reason) {
    say(Message("Die Datei "_cp) << quoted(args.path) << ": "_cp << reason
                                 << " Nichts importiert."_cp);
    return 1;
  };
  // Declared outside the block so that it outlives the file's raw bytes, which are freed before
  // the vocabulary is read.
  exchange::ReadResult read;
  {
    // Reading the file and the table needs no write.
    ReadOnlyFiles readOnly(files);
    Text why;
    // Captures why by reference, so it prints the reason the last read call put there.
    auto cannotRead = [&] {
      say(Message("Die Datei "_cp) << quoted(args.path) << " lässt sich nicht lesen: "_cp << why
                                   << " Nichts importiert."_cp);
      return 1;
    };
    // The format from the file's start: our own CSV goes its own way
    // whatever its size.
    auto start = exchange::readFileStart(readOnly, args.path, std::size_t{64} * 1024, why);
    if (!start) {
      return cannotRead();
    }
    const exchange::Format format = args.format ? *args.format : exchange::detectFormat(*start);
    // A dry run or named fields need the general reader, even for our own CSV.
    const bool plainCsv =
        !args.dryRun && args.options.englishField.empty() && args.options.germanField.empty();
    // The callback brings its own Files, so the read-only wrapper of this block does not bind it.
    if (plainCsv && format == exchange::Format::kVoktarisCsv) {
      return importCsv();  // as it always was: every row right, or nothing
    }
    auto bytes = exchange::readFileBytes(readOnly, args.path, why);
    // No bytes has two meanings: with a reason the reading failed, without one the file is over
    // the size limit. This test must therefore come first.
    if (!bytes && !why.empty()) {
      return cannotRead();
    }
    if (!bytes) {
      return refused(Message("sie ist größer als 100 MB."_cp));
    }
    read = exchange::readVocabularyFile(*bytes, format, args.options);
  }
  if (!read.ok()) {
    return refused(sentence(read.error));
  }
  ReadOnlyFiles readOnly(files);
  auto existing = exchange::readExisting(readOnly, clock);
  if (!existing) {
    say(Message(existing.status().message()) << " Nichts importiert."_cp);
    return 1;
  }
  const exchange::ImportPlan plan = exchange::planImport(read.list, *existing);
  // The summary comes before any write; if it cannot be printed, the import ends with nothing
  // written.
  for (const Text& line : exchange::summaryOf(read.list, plan, args.path)) {
    if (!print(Message(line))) {
      return 1;
    }
  }
  // Tested before the empty plan, so a dry run ends with the same message whether or not there are
  // new words.
  if (args.dryRun) {
    return print(Message("Probelauf (--dry-run): nichts geschrieben."_cp)) ? 0 : 1;
  }
  if (plan.words.empty()) {
    return print(Message("Keine neuen Vokabeln; nichts importiert."_cp)) ? 0 : 1;
  }
  // The one call here that gets the writable files.
  auto imported = exchange::commitImport(files, clock, read.list, plan);
  if (!imported) {
    say(Message("Der Import ist fehlgeschlagen: "_cp) << imported.status().message());
    return 1;
  }
  // Two different counts: added comes from the plan, now from the commit. One word added to 99
  // records reads "1 Vokabel" and "100 Datensätze".
  const long added = static_cast<long>(plan.words.size());
  const long now = static_cast<long>(*imported);
  Message done;
  done << added << (added == 1 ? " Vokabel"_cp : " Vokabeln"_cp)
       << " importiert, VOKTARIS.DBF enthält jetzt "_cp << now
       << (now == 1 ? " Datensatz."_cp : " Datensätze."_cp);
  // The words are already written here; a 1 from this line only means that the message could not
  // be printed.
  return print(done) ? 0 : 1;
}

}  // namespace vok::dbtool
