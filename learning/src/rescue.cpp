#include "learning/rescue.h"

#include <algorithm>
#include <optional>

#include "learning/memory_states.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "learning/weights_file.h"
#include "platform/cp437.h"
#include "store/salvage.h"

namespace vok::learning {

using namespace vok::literals;

namespace {

bool isDamage(store::Code c) {
  return c == store::Code::kDamaged || c == store::Code::kNotATable || c == store::Code::kForeign;
}

// What the store says of the file, and whether it has the fields of its
// kind: the header, the count against the length, the structure. Cheap
// enough for the start of every run (no record is read).
store::Status readerVerdict(Files& files, const std::string& dir, const std::string& name,
                            const store::TableOptions& reading) {
  if (name == kWeightsTable) {
    // Its reader also refuses weights outside the optimizer's bounds.
    return readWeights(files, dir, reading).status();
  }
  auto table = store::Table::open(files, learningPath(dir, name), reading);
  if (!table) {
    return table.status();
  }
  const store::Structure& s = (*table)->structure();
  const bool fits = name == kMemoryTable ? isMemoryStructure(s)
                    : name == kReviewLog ? isReviewLogStructure(s)
                                         : isRunStructure(s);
  if (!fits) {
    return store::Status::error(
        store::Code::kForeign,
        "Die Datei "_cp + TextView::ofBytes(name) + " hat nicht die Felder einer Lerndatei."_cp);
  }
  return store::Status::ok();
}

std::string backupName(Files& files, const std::string& dir, const std::string& name) {
  const std::string base = name.substr(0, name.find('.'));
  for (int n = 1;; ++n) {
    std::string candidate = base + "-" + std::to_string(n) + ".BAK";
    if (!files.exists(learningPath(dir, candidate))) {
      return candidate;
    }
  }
}

// A new table of this structure holding the rows, where `path` was renamed
// away: should another program have made a file of that name meanwhile, it
// is kept (kExists) and the rebuild waits for the next rescue.
store::Status writeRows(Files& files, const std::string& path, const store::Structure& structure,
                        const std::vector<std::vector<Value>>& rows,
                        const store::TableOptions& options) {
  auto table = store::Table::createNew(files, path, structure, options);
  if (!table) {
    return table.status();
  }
  store::Status st = (*table)->importRecords(rows);
  store::Status closed = (*table)->close();
  return st ? closed : st;
}

store::Structure freshStructure(const std::string& name) {
  if (name == kMemoryTable) {
    return memoryStructure();
  }
  return name == kReviewLog ? reviewLogStructure() : runStructure();
}

}  // namespace

std::vector<std::string> learningFileNames() {
  return {kReviewLog, kMemoryTable, kRunTable, kWeightsTable};
}

std::vector<Damage> damagedLearningFiles(Files& files, const std::string& dir,
                                         const store::TableOptions& options) {
  store::TableOptions reading = options;
  reading.readOnly = true;
  std::vector<Damage> out;
  for (const std::string& name : learningFileNames()) {
    if (!files.exists(resolveName(files, learningPath(dir, name)))) {
      continue;
    }
    store::Status st = readerVerdict(files, dir, name, reading);
    if (!st && isDamage(st.code())) {
      out.push_back({name, st.message()});
    }
  }
  return out;
}

store::Result<std::vector<Rescue>> rescueLearningFiles(Files& files, const std::string& dir,
                                                       const store::TableOptions& options,
                                                       const std::string& only) {
  std::vector<Rescue> done;
  const std::vector<Damage> damaged = damagedLearningFiles(files, dir, options);
  const bool logSound = std::none_of(damaged.begin(), damaged.end(),
                                     [](const Damage& d) { return d.file == kReviewLog; });
  for (const Damage& d : damaged) {
    if (!only.empty() && d.file != only) {
      continue;
    }
    const std::string path = resolveName(files, learningPath(dir, d.file));
    Rescue r;
    r.file = d.file;
    r.backup = backupName(files, dir, d.file);
    const std::string backup = learningPath(dir, r.backup);
    if (!files.rename(path, backup)) {
      return store::Status::error(
          store::Code::kIoError,
          TextView::ofBytes(d.file) + " ist beschädigt und lässt sich nicht als "_cp +
              TextView::ofBytes(r.backup) + " aufbewahren: "_cp + files.lastError());
    }
    (void)files.syncDirectory(dir.empty() ? "." : dir);
    store::Status rebuilt = store::Status::ok();
    std::optional<std::vector<ReviewRecord>> log;
    if (d.file == kMemoryTable && logSound) {
      auto read = readReviews(files, dir, options);
      if (read && !read->empty()) {
        log = std::move(*read);
      }
    }
    if (d.file == kWeightsTable) {
      // Without the file the scheduler uses the defaults. Fitted sets taken
      // from a damaged file could be wrong in a way no bound catches, and a
      // fit of its own would decide for the learner; the sets stay in the
      // backup, and a new fit is one command away.
      r.from = Rescue::From::kDefaults;
    } else if (log) {
      const std::vector<MemoryStates::Stored> states = replay(*log);
      rebuilt = MemoryStates::write(files, options, dir, states);
      r.from = Rescue::From::kLog;
      r.records = static_cast<long>(states.size());
    } else if (std::optional<store::Salvage> kept = store::salvageRecords(files, backup);
               kept && !kept->rows.empty()) {
      rebuilt = writeRows(files, learningPath(dir, d.file), kept->structure, kept->rows, options);
      r.from = Rescue::From::kRecords;
      r.records = static_cast<long>(kept->rows.size());
    } else {
      rebuilt = writeRows(files, learningPath(dir, d.file), freshStructure(d.file), {}, options);
    }
    if (!rebuilt) {
      return rebuilt;
    }
    done.push_back(r);
  }
  return done;
}

std::vector<Text> rescueLines(const Rescue& r) {
  std::vector<Text> lines = {TextView::ofBytes(r.file) + " war beschädigt."_cp,
                             "Es bleibt als "_cp + TextView::ofBytes(r.backup)};
  switch (r.from) {
    case Rescue::From::kLog:
      lines.push_back("erhalten und ist aus LERNLOG.DBF"_cp);
      lines.push_back("neu aufgebaut."_cp);
      break;
    case Rescue::From::kRecords:
      lines.push_back("erhalten und ist aus "_cp + Text::number(r.records) + " heilen"_cp);
      lines.push_back(r.records == 1 ? "Satz neu aufgebaut."_cp : "Sätzen neu aufgebaut."_cp);
      break;
    case Rescue::From::kDefaults:
      lines.push_back("erhalten. Es gelten nun die"_cp);
      lines.push_back("Standardgewichte."_cp);
      break;
    case Rescue::From::kNothing:
      lines.push_back("erhalten und ist leer"_cp);
      lines.push_back("neu angelegt."_cp);
      break;
  }
  return lines;
}

}  // namespace vok::learning
