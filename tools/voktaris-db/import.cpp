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

store::Result<uint32_t> appendWords(Files& files, Clock& clock, Words words) {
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
  // The rows are made one at a time (all of them at once would take three
  // times the memory of the records themselves), and the words are let go
  // with the last one, before the indexes are built.
  const double first = table.recordCount() + 1;
  const std::size_t rows = words.size();
  std::vector<Value> row(4);
  auto rowAt = [&](std::size_t r) -> const std::vector<Value>& {
    const Word& w = words.list[r];
    row[0] = Value(std::string(words.english(w)));
    row[1] = Value(std::string(words.german(w)));
    row[2] = Value(w.unit);
    row[3] = Value(first + static_cast<double>(r));
    if (r + 1 == rows) {  // a string assigned an empty one would keep its memory
      std::vector<Word>().swap(words.list);
      std::string().swap(words.texts);
    }
    return row;
  };
  if (store::Status st = table.importRecords(rows, rowAt); !st) {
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
