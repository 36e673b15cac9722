/*
 * Turns the fixed names of the vocabulary into table options, index specifications and open
 * tables. Opening resolves the file name, opens the table and validates it; the table is handed
 * out when both steps succeed. Creating checks the structure first, then makes the table and its
 * indexes, and turns to the opening path when the table already exists. A failure comes back as
 * the status of the step that failed.
 */
#include "vocabulary/opening.h"

#include "store/dated_options.h"
#include "vocabulary/names.h"
#include "vocabulary/structure.h"
#include "vocabulary/validation.h"

namespace vok::vocabulary {

store::TableOptions vocabularyOptions(Clock& clock, Access access) {
  store::TableOptions o = store::optionsDatedBy(clock);
  o.readOnly = access == Access::kRead;
  o.maxRecords = store::Table::kMaxRecords;  // NUMMER holds five digits
  return o;
}

store::IndexSpec unitIndex() { return {kUnitIndex, std::string(kUnitKey)}; }
store::IndexSpec englishIndex() { return {kEnglishIndex, std::string(kEnglishKey)}; }
store::IndexSpec germanIndex() { return {kGermanIndex, std::string(kGermanKey)}; }

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The order of the list counts: openIndexes() takes it as given, with UNIT.NTX first.
const std::vector<store::IndexSpec>& vocabularyIndexes() {
  static const std::vector<store::IndexSpec> kSpecs = {unitIndex(), englishIndex(), germanIndex()};
  return kSpecs;
}

bool vocabularyExists(Files& files) {
  return findIgnoringCase(files, "", kVocabularyTable).has_value();
}

store::Result<std::unique_ptr<store::Table>> openVocabulary(Files& files,
                                                            const store::TableOptions& options) {
  auto opened = store::Table::open(files, resolveName(files, kVocabularyTable), options);
  if (!opened) {
    return opened.status();
  }
  if (store::Status st = validateVocabulary(*opened.value()); !st) {
    return st;
  }
  return opened;
}

store::Result<std::unique_ptr<store::Table>> createVocabulary(Files& files,
                                                              const store::Structure& structure,
                                                              const store::TableOptions& options) {
  if (store::Status st = checkVocabularyStructure(structure); !st) {
    return st;
  }
  auto opened = store::Table::createNew(files, kVocabularyTable, structure, options);
  if (!opened) {
    // kExists alone leads to the existing table; other failures end the call. From here on
    // `structure` no longer matters, since the table found is judged by its own structure in
    // openVocabulary().
    if (opened.status().code() != store::Code::kExists) {
      return opened.status();
    }
    // Another program (an import) made the table since the caller looked:
    // that one is used, never replaced.
    auto existing = openVocabulary(files, options);
    if (!existing) {
      return existing.status();
    }
    if (store::Status st = existing.value()->openIndexes(vocabularyIndexes()); !st) {
      return st;
    }
    return existing;
  }
  store::Table& table = *opened.value();
  // *ix.key is read without a test, which holds because the three functions each set a key. The
  // order here does not settle which index controls; the openIndexes() call below does.
  for (const store::IndexSpec& ix : {englishIndex(), germanIndex(), unitIndex()}) {
    if (store::Status st = table.createIndex(ix.path, *ix.key); !st) {
      return st;
    }
  }
  if (store::Status st = table.openIndexes(vocabularyIndexes()); !st) {
    return st;
  }
  return opened;
}

}  // namespace vok::vocabulary
