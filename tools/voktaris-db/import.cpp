#include "import.h"

#include "vocabulary/names.h"
#include "vocabulary/opening.h"
#include "vocabulary/structure.h"

namespace vok::dbtool {

store::Status appendWords(Files& files, Clock& clock, const std::vector<Word>& words) {
  const store::TableOptions options = vocabularyOptions(clock, Access::kWrite);
  auto opened = vocabularyExists(files) ? openVocabulary(files, options)
                                        : createVocabulary(files, vocabularyStructure(), options);
  if (!opened) {
    return opened.status();
  }
  store::Table& table = *opened.value();
  if (store::Status st = table.openIndexes(vocabularyIndexes()); !st) {
    return st;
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
    return st;
  }
  return table.close();
}

}  // namespace vok::dbtool
