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
  // Record by record, every index kept up to date on each append.
  for (const Word& w : words) {
    store::Status st = table.appendBlank();
    if (st) {
      st = table.put("VOKTARIS", Value(w.english));
    }
    if (st) {
      st = table.put("DEUTSCH", Value(w.german));
    }
    if (st) {
      st = table.put("UNIT", Value(w.unit));
    }
    if (st) {
      st = table.put("NUMMER", Value(static_cast<double>(table.recno())));
    }
    if (!st) {
      return st;
    }
  }
  return table.flush();
}

}  // namespace vok::dbtool
