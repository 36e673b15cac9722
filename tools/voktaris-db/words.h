// Words: the rows of an import file turned into vocabulary records.
//
// A file is taken only whole: it must be UTF-8, have the header line
// "unit,english,german", and every row must be a unit of 0 to 9999 and two
// texts that code page 437 can hold within the table's widths. Every row
// that is not is reported with its line; the words come only from a file
// without any such row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"

namespace vok::dbtool {

struct Word {
  int line = 0;  // in the import file
  int unit = 0;
  // Where the texts (code page 437, trimmed) are in Words::texts: the
  // English one at `at`, the German one right behind it.
  uint32_t at = 0;
  uint32_t englishLength = 0, germanLength = 0;
};

// The words of a file, their texts one after the other in one string: a
// string each would take three times the memory of the texts.
struct Words {
  std::vector<Word> list;
  std::string texts;
  std::size_t size() const { return list.size(); }
  bool empty() const { return list.empty(); }
  std::string_view english(const Word& w) const { return {texts.data() + w.at, w.englishLength}; }
  std::string_view german(const Word& w) const {
    return {texts.data() + w.at + w.englishLength, w.germanLength};
  }
};

struct WordsResult {
  Words words;
  // One line per problem, "DATEI, Zeile 3: ..." (without "Nichts importiert").
  std::vector<Message> problems;
  // The problems are with the file as a whole (not UTF-8, not CSV, no header).
  bool fileRefused = false;
};

// `name` is the file's name as the user gave it, for the messages.
WordsResult readWords(std::string_view name, std::string_view bytes, int widthEnglish,
                      int widthGerman);

}  // namespace vok::dbtool
