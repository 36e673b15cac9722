#include "app/reorganise.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/memory_state.h"
#include "app/screens.h"
#include "app/vocabulary_dialogs.h"
#include "framed_box.h"
#include "platform/cp437.h"
#include "store/dated_options.h"
#include "store/field_reader.h"
#include "store/new_records.h"
#include "store/table.h"
#include "toolkit/prompts.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/word.h"

namespace vok {
using namespace vok::literals;

namespace {

ReorganiseOutcome failed(ReorganiseOutcome::Kind kind, Text why) {
  ReorganiseOutcome r;
  r.kind = kind;
  r.why = std::move(why);
  return r;
}

struct Kept {
  double unit;
  double nummer;
  uint32_t recno;
};

// Reads TEMP.DBF back and compares it with the records it should hold.
store::Status verify(Files& files, const store::NewRecords& records, Clock& clock) {
  auto same = records.heldBy(files, kReorganiseWork,
                             vocabulary::vocabularyOptions(clock, vocabulary::Access::kRead));
  if (!same) {
    return same.status();
  }
  if (!*same) {
    return store::Status::error(store::Code::kDamaged,
                                "TEMP.DBF enthält nach dem Schreiben nicht alle Sätze."_cp);
  }
  return store::Status::ok();
}

// The English and German texts of the removed records, but for pairs that
// a kept record still holds (a deleted duplicate keeps the pair's history).
std::vector<std::pair<std::string, std::string>> removedPairsOf(
    const store::Table& table, const std::vector<uint32_t>& removed,
    const std::vector<Kept>& kept) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (removed.empty()) {
    return pairs;
  }
  const vocabulary::WordReader words(table);
  auto textOf = [&](uint32_t r) {
    const store::RecordView rec = store::recordOf(table, r);
    return std::make_pair(std::string(learning::keyText(words.english(rec))),
                          std::string(learning::keyText(words.german(rec))));
  };
  std::set<std::pair<std::string, std::string>> gone;
  for (uint32_t r : removed) {
    gone.insert(textOf(r));
  }
  for (const Kept& k : kept) {
    if (gone.empty()) {
      break;
    }
    gone.erase(textOf(k.recno));
  }
  pairs.assign(gone.begin(), gone.end());
  return pairs;
}

}  // namespace

ReorganiseOutcome reorganiseVocabulary(Files& files, Clock& clock, const std::string& learningDir) {
  if (!vocabulary::vocabularyExists(files)) {
    return failed(ReorganiseOutcome::kNoTable, {});
  }
  if (files.exists(kReorganiseWork)) {
    return failed(ReorganiseOutcome::kLeftover, {});
  }
  std::string tablePath = resolveName(files, vocabulary::kVocabularyTable);
  store::TableOptions options = vocabulary::vocabularyOptions(clock, vocabulary::Access::kWrite);
  auto opened = vocabulary::openVocabulary(files, options);
  if (!opened) {
    return failed(ReorganiseOutcome::kUnchanged, opened.status().message());
  }
  std::unique_ptr<store::Table> table = std::move(opened.value());
  const vocabulary::WordReader words(*table);

  // The unmarked records in unit order, within a unit by NUMMER (ties in
  // record order).
  std::vector<Kept> kept;
  kept.reserve(table->recordCount());
  std::vector<uint32_t> removed;  // their memory states go with them
  for (uint32_t r = 1; r <= table->recordCount(); ++r) {
    const store::RecordView rec = store::recordOf(*table, r);
    if (rec.deleted()) {
      removed.push_back(r);
      continue;
    }
    kept.push_back({words.unit(rec), words.number(rec), r});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.unit != b.unit ? a.unit < b.unit : a.nummer < b.nummer;
  });
  store::NewRecords records(table->structure());
  records.reserve(static_cast<uint32_t>(kept.size()));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    records.add(store::recordOf(*table, kept[i].recno));
    if (auto st = records.put(vocabulary::kNumberField, Value(static_cast<double>(i + 1))); !st) {
      (void)table->close();
      return failed(ReorganiseOutcome::kUnchanged, st.message());
    }
  }
  auto count = static_cast<uint32_t>(kept.size());
  std::vector<std::pair<std::string, std::string>> removedPairs =
      removedPairsOf(*table, removed, kept);
  ReorganiseOutcome done;
  done.kept = static_cast<long>(count);
  done.dropped = static_cast<long>(table->recordCount()) - done.kept;

  // From here on TEMP.DBF is ours: a failure removes it again, and the old
  // table stays as it was.
  auto giveUp = [&](const Text& why) {
    files.remove(kReorganiseWork);
    return failed(ReorganiseOutcome::kUnchanged, why);
  };
  // In the old table's code page (options() carries it).
  if (auto st = records.writeTo(files, kReorganiseWork, table->options()); !st) {
    (void)table->close();
    return giveUp(st.message());
  }
  if (auto st = verify(files, records, clock); !st) {
    (void)table->close();
    return giveUp(st.message());
  }
  // The new table, locked, takes the old one's name while the old one's
  // lock is still held: no import can commit into the old table between
  // its reading and its replacement, nor into the new one before its
  // indexes are built.
  auto written = store::Table::open(files, kReorganiseWork, options);
  if (!written) {
    (void)table->close();
    return giveUp(written.status().message());
  }
  store::Table& fresh = *written.value();
  if (auto st = fresh.moveTo(tablePath); !st) {
    written.value().reset();
    (void)table->close();
    return giveUp(st.message());
  }
  (void)table->close();  // it was only read: nothing to commit
  table.reset();
  // The side table's records of the removed pairs; should that fail, they
  // only take room (no pair of the vocabulary matches them).
  (void)learning::dropMemoryStatesOf(files, store::optionsDatedBy(clock), removedPairs,
                                     learningDir);

  for (const auto& ix : vocabulary::vocabularyIndexes()) {
    if (auto st = fresh.createIndex(resolveName(files, ix.path), *ix.key); !st) {
      (void)fresh.close();
      return failed(ReorganiseOutcome::kIndexesLater, st.message());
    }
  }
  if (auto st = fresh.close(); !st) {
    return failed(ReorganiseOutcome::kIndexesLater, st.message());
  }
  return done;
}

namespace {

// The reason on up to two rows of 56, broken at a blank.
void showReason(Context& ctx, int row, TextView rest) {
  for (int r = row; r <= row + 1 && !rest.empty(); ++r) {
    std::size_t cut = rest.size();
    if (cut > 56) {
      cut = rest.bytes().rfind(' ', 56);
      cut = cut == std::string_view::npos || cut == 0 ? 56 : cut;
    }
    H_CENTS(ctx, r, rest.substr(0, cut));
    rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ')));
  }
}

void showOutcome(Context& ctx, const Session& s, const ReorganiseOutcome& r) {
  FramedBox box(ctx, {7, 10, 16, 69}, s.color(kColorMessage));
  switch (r.kind) {
    case ReorganiseOutcome::kLeftover:
      H_CENTS(ctx, 9, "In diesem Verzeichnis liegt noch die Datei TEMP.DBF"_cp);
      H_CENTS(ctx, 10, "von einer abgebrochenen Reorganisation."_cp);
      H_CENTS(ctx, 11, "Sie kann die einzige Kopie der Vokabeln sein und"_cp);
      H_CENTS(ctx, 12, "wird weder benutzt noch überschrieben."_cp);
      H_CENTS(ctx, 14, "Bitte prüfen und entfernen. Weiter mit einer Taste."_cp);
      break;
    case ReorganiseOutcome::kIndexesLater:
      H_CENTS(ctx, 9, "Die Datenbank ist neu organisiert, aber die Indizes"_cp);
      H_CENTS(ctx, 10, "konnten nicht geschrieben werden:"_cp);
      showReason(ctx, 11, r.why.view());
      H_CENTS(ctx, 14, "Sie werden beim nächsten Öffnen neu erstellt."_cp);
      break;
    default:
      H_CENTS(ctx, 9, "Die Datenbank konnte nicht neu organisiert werden:"_cp);
      showReason(ctx, 11, r.why.view());
      H_CENTS(ctx, 14, "VOKTARIS.DBF ist unverändert. Weiter mit einer Taste."_cp);
      break;
  }
  waitForKey(ctx, 30);
}

}  // namespace

void REORGANISI(Context& ctx, Session& s) {
  ActiveFunction active(ctx.keyboard.trace(), "REORGANISI");
  if (!vocabulary::vocabularyExists(ctx.files)) {
    showMissingTable(ctx, s);
    return;
  }
  ReorganiseOutcome r;
  {
    FramedBox box(ctx, {10, 30, 15, 49}, s.color(kColorMessage));
    H_CENTS(ctx, 11, "Die Datenbank"_cp);
    H_CENTS(ctx, 12, "wird"_cp);
    H_CENTS(ctx, 13, "neu organisiert!"_cp);
    H_CENTS(ctx, 14, "Bitte warten!"_cp);
    ctx.screen.present();
    r = reorganiseVocabulary(ctx.files, ctx.clock,
                             learningDirectoryOf(ctx, s, learning::PlaceUse::kWrite));
  }
  if (r.kind == ReorganiseOutcome::kNoTable) {
    showMissingTable(ctx, s);
  } else if (r.kind != ReorganiseOutcome::kDone) {
    showOutcome(ctx, s, r);
  }
}

}  // namespace vok
