#include "import.h"

#include "platform/cp437.h"
#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

namespace vok::dbtool {

namespace {

using namespace vok::literals;

// A failure before anything was appended: the table is as it was.
store::Status nothingImported(const store::Status& st) {
  return store::Status::error(st.code(), st.message() + " Es wurde nichts importiert."_cp);
}

}  // namespace

store::Result<uint32_t> appendWords(Files& files, Clock& clock, const std::vector<Word>& words) {
  const store::TableOptions options =
      vocabulary::vocabularyOptions(clock, vocabulary::Access::kWrite);
  auto opened =
      vocabulary::vocabularyExists(files)
          ? vocabulary::openVocabulary(files, options)
          : vocabulary::createVocabulary(files, vocabulary::vocabularyStructure(), options);
  if (!opened) {
    return nothingImported(opened.status());
  }
  store::Table& table = *opened.value();
  if (store::Status st = table.openIndexes(vocabulary::vocabularyIndexes()); !st) {
    return nothingImported(st);
  }
  // One commit: the records written and synced, each index built once and
  // replaced, then the count; on any failure nothing is imported.
  std::vector<std::vector<Value>> rows;
  rows.reserve(words.size());
  double nummer = table.recordCount();
  for (const Word& w : words) {
    rows.push_back({Value(w.english), Value(w.german), Value(w.unit), Value(++nummer)});
  }
  if (store::Status st = table.importRecords(rows); !st) {
    return st;  // says so itself
  }
  const uint32_t count = table.recordCount();
  // Committed: closing only lets the table go.
  if (store::Status st = table.close(); !st) {
    return st;
  }
  return count;
}

}  // namespace vok::dbtool
