// Words: the rows of an import file turned into vocabulary records.
//
// A file is taken only whole: it must be UTF-8, have the header line
// "unit,english,german", and every row must be a unit of 0 to 9999 and two
// texts that code page 437 can hold within the table's widths. Every row
// that is not is reported with its line; the words come only from a file
// without any such row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "message.h"

namespace vok::dbtool {

struct Word {
  int line = 0;  // in the import file
  int unit = 0;
  std::string english, german;  // code page 437, trimmed
};

struct WordsResult {
  std::vector<Word> words;
  // One line per problem, "DATEI, Zeile 3: ..." (without "Nichts importiert").
  std::vector<Message> problems;
  // The problems are with the file as a whole (not UTF-8, not CSV, no header).
  bool fileRefused = false;
};

// `name` is the file's name as the user gave it, for the messages.
WordsResult readWords(std::string_view name, std::string_view bytes, int widthEnglish,
                      int widthGerman);

}  // namespace vok::dbtool
