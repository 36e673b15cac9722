// WordList: what a vocabulary file of another program holds, as this program
// can take it: word pairs (English, German, unit), the names of the units,
// and where the file has them, the reviews of each pair.
//
// Texts are UTF-8 as the files have them (markup already reduced to plain
// text); turning them into table records (code page 437, the table's
// widths, duplicates) is the import plan's work (import_plan.h). A reader
// never fails on a single note or line it cannot use: it skips it and says
// why in `skipped`. It fails as a whole (an error text naming what is wrong,
// without the file's name, which the caller adds) only when the file is not
// what it claims to be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace vok::exchange {

enum class Format {
  kVoktarisCsv,  // our own export: unit,english,german
  kTextList,     // a list pasted from elsewhere: tab, semicolon or comma separated
  kAnkiText,     // Anki's text export, with its #header lines
  kAnkiPackage,  // .apkg / .colpkg: a zip holding an SQLite collection
  kKvtml,        // KDE's Parley and KWordQuiz, versions 1 and 2
};

// The name a user gives on the command line ("csv", "text", "anki-text",
// "anki", "kvtml"), and the other way.
std::optional<Format> formatNamed(std::string_view name);
TextView formatTitle(Format f);  // for the summary, e.g. "Anki-Paket"

// Which way a word was asked: its English shown, German answered, or the
// other way round.
enum class Direction { kEnglishToGerman, kGermanToEnglish };

// One answer from the file's history. Grades are this program's: 1 wrong,
// 2 partly right, 3 right (Anki's again/hard/good/easy map to 1, 2, 3, 3).
struct Review {
  int64_t timeMs = 0;  // when, in milliseconds since 1970 (UTC)
  int grade = 3;
  Direction direction = Direction::kEnglishToGerman;
  long answerMs = 0;  // the time taken to answer, 0 when unknown
};

// A Leitner box from a KVTML <grade>: the box (0 to 7, 0 = not learned),
// how often asked and how often wrong, and when last asked (0: unknown).
struct LeitnerGrade {
  int box = 0;
  long count = 0;
  long errors = 0;
  int64_t timeMs = 0;
  Direction direction = Direction::kEnglishToGerman;
};

struct WordPair {
  std::string english, german;  // UTF-8, trimmed, without markup
  int unit = 0;                 // 0 when the file has no units
  std::string where;            // "Zeile 12", "Notiz 1234": for messages (ASCII)
  std::vector<Review> reviews;  // oldest first
  std::vector<LeitnerGrade> grades;
};

struct Skipped {
  std::string where;  // as in WordPair
  Text why;           // our own words, code page 437
};

struct WordList {
  Format format = Format::kTextList;
  Text detail;  // the dialect or generation, e.g. "KVTML 2.0", "Anki 2.1.50+"
  std::vector<WordPair> pairs;
  // unitNames[k] names unit k + 1 (decks, lessons, deck column values).
  std::vector<std::string> unitNames;
  // The fields or columns found, and which were taken for each language.
  std::vector<std::string> fields;
  std::string englishField, germanField;
  std::vector<Skipped> skipped;
  long reviewCount() const;
};

// Choices the user may give; empty means the reader decides.
struct ReadOptions {
  std::string englishField, germanField;  // by name (Anki fields, header columns)
};

// A reader's result: the list, or why the file cannot be taken at all.
struct ReadResult {
  WordList list;
  Text error;  // empty when the file was read
  bool ok() const { return error.empty(); }
  static ReadResult failed(Text why) {
    ReadResult r;
    r.error = std::move(why);
    return r;
  }
};

}  // namespace vok::exchange
