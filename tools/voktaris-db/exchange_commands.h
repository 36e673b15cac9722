// voktaris-db's import of other programs' files (Anki packages and text,
// KVTML, pasted lists) and its export to KVTML and Anki's text import, on
// top of the exchange library.
//
//   import DATEI [--format F] [--dry-run] [--english-field N] [--german-field N]
//   export [--format csv|kvtml|anki]
//
// Our own CSV (header unit,english,german) is still imported by the strict
// all-or-nothing reader of words.h: the caller passes it in as `importCsv`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/word_list.h"
#include "message.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::dbtool {

struct ImportArgs {
  std::string path;
  std::optional<exchange::Format> format;
  bool dryRun = false;
  exchange::ReadOptions options;
};

// The import's arguments after "import"; on a fault `why` says it.
std::optional<ImportArgs> parseImportArgs(const std::vector<std::string>& args, Message& why);

int runImportCommand(Files& files, Clock& clock, const ImportArgs& args,
                     const std::function<int()>& importCsv);

// The export's format after "export" ("csv" when none is given).
std::optional<std::string> parseExportFormat(const std::vector<std::string>& args, Message& why);

}  // namespace vok::dbtool
