/*
 * Opens the vocabulary table for entry, training, search and printing, each time with the indexes
 * that use needs. Entry, training and search first settle what a missing file means, then hand
 * over to openWith, which tries the open, reports a failure in a dialog and attaches the indexes.
 * The caller gets a ready table it owns, or null once the user has declined or been shown a
 * message, so it need not report the failure itself.
 */
#include "app/vocabulary.h"

#include "app/vocabulary_dialogs.h"
#include "helpfile/sections.h"
#include "platform/cp437.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

namespace vok {
using namespace vok::literals;

namespace {

// Whether a failed open says the file is no vocabulary (rather than that it
// cannot be had now).
bool notAVocabulary(const store::Status& st) {
  // Codes not listed, kInUse and kIoError among them, lead openWith to showTableUnavailable
  // instead.
  switch (st.code()) {
    case store::Code::kNotATable:
    case store::Code::kForeign:
    case store::Code::kDamaged:
    case store::Code::kBadStructure:
    case store::Code::kFull:
      return true;
    default:
      return false;
  }
}

// Opens the table and its indexes; a missing index is built with its key.
// A screen that only reads takes the table read-only where it cannot write
// (a read-only medium or directory): its indexes are then built in memory.
std::unique_ptr<store::Table> openWith(Context& ctx, const Session& s,
                                       const std::vector<store::IndexSpec>& indexes,
                                       vocabulary::Access access = vocabulary::Access::kRead) {
  // Write access is tried first even for reading, so that missing indexes can be built as files.
  auto opened = vocabulary::openVocabulary(
      ctx.files, vocabulary::vocabularyOptions(ctx.clock, vocabulary::Access::kWrite));
  // Only kIoError earns a reader the second try; kInUse or kDamaged goes straight to a dialog.
  // With kWrite there is no fallback, so entry never gets a read-only table.
  if (!opened && access == vocabulary::Access::kRead &&
      opened.status().code() == store::Code::kIoError) {
    opened = vocabulary::openVocabulary(
        ctx.files, vocabulary::vocabularyOptions(ctx.clock, vocabulary::Access::kRead));
  }
  if (!opened) {
    if (notAVocabulary(opened.status())) {
      showBadTable(ctx, s, opened.status().message());
    } else {
      showTableUnavailable(ctx, s, opened.status());
    }
    return nullptr;
  }
  std::unique_ptr<store::Table> table = std::move(opened.value());
  std::vector<store::IndexSpec> specs;
  specs.reserve(indexes.size());
  for (const auto& ix : indexes) {
    specs.push_back({resolveName(ctx.files, ix.path), ix.key});
  }
  // Leaving here drops the table as well, so no caller works on one without its indexes.
  if (auto st = table->openIndexes(specs); !st) {
    showIndexProblem(ctx, s, st.message());
    return nullptr;
  }
  return table;
}

}  // namespace

store::Result<std::unique_ptr<store::Table>> createVocabularyFromHelpFile(Context& ctx,
                                                                          const Session& s) {
  Value rows(List{Value(List{}), Value(List{}), Value(List{}), Value(List{})});
  if (H_TEXTAR(ctx, s.NHANDLE, "DBSTRUKTUR", rows, ";", true) < 0 || !rows.isList()) {
    return store::Status::error(store::Code::kBadStructure,
                                "Der Abschnitt DBSTRUKTUR fehlt in VOKTARIS.HLP."_cp);
  }
  // The structure is checked before createVocabulary runs, so a faulty section ends here with no
  // table created.
  auto structure = store::Structure::fromValues(rows.list());
  if (!structure) {
    return structure.status();
  }
  return vocabulary::createVocabulary(
      ctx.files, *structure, vocabulary::vocabularyOptions(ctx.clock, vocabulary::Access::kWrite));
}

std::unique_ptr<store::Table> openForEntry(Context& ctx, const Session& s) {
  if (!vocabulary::vocabularyExists(ctx.files)) {
    if (!askNewTable(ctx, s)) {
      return nullptr;
    }
    auto made = createVocabularyFromHelpFile(ctx, s);
    if (!made) {
      showBadTable(ctx, s, made.status().message());
      return nullptr;
    }
    // A new table is returned as createVocabulary made it and does not pass through openWith.
    return std::move(made.value());
  }
  return openWith(ctx, s, vocabulary::vocabularyIndexes(), vocabulary::Access::kWrite);
}

std::unique_ptr<store::Table> openForTraining(Context& ctx, const Session& s) {
  if (!vocabulary::vocabularyExists(ctx.files)) {
    showMissingTable(ctx, s);
    return nullptr;
  }
  return openWith(ctx, s, {vocabulary::unitIndex()});
}

std::unique_ptr<store::Table> openForSearch(Context& ctx, const Session& s, bool english) {
  if (!vocabulary::vocabularyExists(ctx.files)) {
    showMissingTable(ctx, s);
    return nullptr;
  }
  return openWith(ctx, s, {english ? vocabulary::englishIndex() : vocabulary::germanIndex()});
}

// Makes no check that the file exists: a failed open, whatever its cause, is reported by
// openWith's dialogs.
std::unique_ptr<store::Table> openForPrinting(Context& ctx, const Session& s, const char* index,
                                              const char* key) {
  return openWith(ctx, s, {{index, std::string(key)}});
}

}  // namespace vok
