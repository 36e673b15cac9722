// Anki's text export and lists pasted from elsewhere: one pair a line,
// fields separated by a tab, semicolon, comma or pipe, a field in double
// quotes where it holds the separator, a line break or a quote (doubled).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "columns.h"
#include "exchange/readers.h"
#include "plain_text.h"
#include "platform/cp437.h"

namespace vok::exchange {

using namespace vok::literals;

namespace {

// Turns the bytes of a pasted list or an Anki text export into English and German pairs with their
// units. readTextList refuses an oversized or wrongly encoded file, takes the '#' header lines off
// the front, settles the separator and has splitRows cut up the rest. The columns are then chosen
// from names and a sample of rows, and a last pass makes each row a pair or an entry in `skipped`.
// The line number a row gets in splitRows goes on from the header lines, so messages point into
// the file.
struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

// Splits `text` into rows at line ends outside quotes. A quote that is not
// closed makes the rest of the file one field: reported by the caller as
// the line it started on.
std::vector<Row> splitRows(std::string_view text, char sep, int firstLine, int& openQuoteLine) {
  std::vector<Row> rows;
  std::size_t i = 0;
  int line = firstLine;
  openQuoteLine = 0;
  while (i < text.size()) {
    Row row;
    row.line = line;
    std::string field;
    while (true) {
      // A quote opens a quoted part only at the start of a field: `5" nail` keeps its quote as
      // text. What follows the closing quote up to the separator is joined on, so `"ab"c` gives
      // `abc`.
      if (i < text.size() && text[i] == '"') {
        std::size_t j = i + 1;
        std::string quoted;
        int lines = 0;
        bool closed = false;
        while (j < text.size()) {
          char c = text[j++];
          if (c == '"') {
            if (j < text.size() && text[j] == '"') {
              quoted.push_back('"');
              ++j;
              continue;
            }
            closed = true;
            break;
          }
          lines += c == '\n' ? 1 : 0;
          quoted.push_back(c);
        }
        if (!closed) {
          openQuoteLine = line;
          return rows;
        }
        i = j;
        // Line breaks inside the quotes move the count on, while row.line keeps the line the row
        // began on.
        line += lines;
        field += quoted;
      }
      while (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r') {
        field.push_back(text[i++]);
      }
      row.fields.push_back(std::move(field));
      field.clear();
      // After a separator the loop runs again even at the end of the text, so "a;b;" has three
      // fields, the last one empty.
      if (i < text.size() && text[i] == sep) {
        ++i;
        continue;
      }
      break;
    }
    // "\r\n" is taken as one line end, and a '\r' or '\n' alone also ends the row.
    if (i < text.size() && text[i] == '\r') {
      ++i;
    }
    if (i < text.size() && text[i] == '\n') {
      ++i;
    }
    ++line;
    // A blank line is dropped but has been counted. A line of separators alone, such as ";;", has
    // three fields and is kept, to be reported as skipped later.
    bool blank = row.fields.size() == 1 && tidy(row.fields[0]).empty();
    if (!blank) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::optional<char> separatorNamed(std::string_view v) {
  std::string n = lowerAscii(tidy(v));
  // The raw value is compared here and for the space below, as a tidied copy need not keep a lone
  // tab or blank. An unknown name gives nullopt, and readTextList then guesses.
  if (n == "tab" || v == "\t") {
    return '\t';
  }
  if (n == "comma" || n == ",") {
    return ',';
  }
  if (n == "semicolon" || n == ";") {
    return ';';
  }
  if (n == "pipe" || n == "|") {
    return '|';
  }
  if (n == "space" || v == " ") {
    return ' ';
  }
  if (n == "colon" || n == ":") {
    return ':';
  }
  return std::nullopt;
}

// The separator most lines have: tab before semicolon before comma before
// pipe, as a tab is least likely to be part of a word.
char guessSeparator(std::string_view body) {
  constexpr char kCandidates[] = {'\t', ';', ',', '|'};
  long lines = 0;
  long with[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  // The first 200 lines that are not blank decide. Lines are cut at every '\n', even inside
  // quotes, as quoting cannot be read before the separator is known.
  while (i < body.size() && lines < 200) {
    std::size_t end = body.find('\n', i);
    std::string_view line = body.substr(i, end == std::string_view::npos ? end : end - i);
    i = end == std::string_view::npos ? body.size() : end + 1;
    if (tidy(line).empty()) {
      continue;
    }
    ++lines;
    for (int k = 0; k < 4; ++k) {
      with[k] += line.find(kCandidates[k]) != std::string_view::npos ? 1 : 0;
    }
  }
  for (int k = 0; k < 4; ++k) {
    // Half the lines are enough, and the order of candidates beats the count: of 5 lines, 3 with a
    // semicolon and 5 with a comma, the semicolon wins, as 3 * 2 >= 5.
    if (lines > 0 && with[k] * 2 >= lines) {
      return kCandidates[k];
    }
  }
  return '\t';
}

bool isHeaderRow(const Row& r) {
  int named = 0;
  for (const std::string& f : r.fields) {
    named += languageOfName(f) != NamedLanguage::kNone || isUnitName(f) ? 1 : 0;
  }
  // A row of one field needs one known name, a wider row two. With a single known name among three
  // fields the row stays data.
  return named >= std::min<int>(2, static_cast<int>(r.fields.size()));
}

TextView separatorTitle(char sep) {
  switch (sep) {
    case '\t':
      return "Tabulator"_cp;
    case ';':
      return "Semikolon"_cp;
    case ',':
      return "Komma"_cp;
    case '|':
      return "senkrechter Strich"_cp;
    case ' ':
      return "Leerzeichen"_cp;
    // Only the colon is left: separatorNamed and guessSeparator return no other character.
    default:
      return "Doppelpunkt"_cp;
  }
}

}  // namespace

ReadResult readTextList(std::string_view bytes, const ReadOptions& options) {
  if (bytes.size() > kMaxFileBytes) {
    return ReadResult::failed("die Datei ist größer als 100 MB"_cp);
  }
  // The byte order mark has to go before the header loop, which looks for '#' in the very first
  // byte.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  if (auto bad = firstBadUtf8(bytes)) {
    long line = 1;
    for (std::size_t k = 0; k < *bad; ++k) {
      line += bytes[k] == '\n' ? 1 : 0;
    }
    return ReadResult::failed("Zeile "_cp + Text::number(line) +
                              ": keine UTF-8-Datei (vielleicht Latin-1 oder Windows-1252?). "
                              "Bitte als UTF-8 speichern"_cp);
  }
  // A null byte is valid UTF-8 and so gets past the check above.
  if (bytes.find('\0') != std::string_view::npos) {
    return ReadResult::failed("keine Textdatei (sie enthält Nullbytes)"_cp);
  }
  ReadResult result;
  WordList& list = result.list;
  list.format = Format::kTextList;

  // Anki's header lines.
  std::optional<char> sep;
  bool html = false;
  int tagsColumn = -1, deckColumn = -1, notetypeColumn = -1, guidColumn = -1;
  std::string columnsLine, oneDeck;
  int line = 1;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == '#') {
    std::size_t end = bytes.find('\n', at);
    std::string_view h = bytes.substr(at, end == std::string_view::npos ? end : end - at);
    if (h.ends_with('\r')) {
      h.remove_suffix(1);
    }
    std::size_t colon = h.find(':');
    if (colon == std::string_view::npos) {
      break;
    }
    // The key lies between '#' and the colon: in "#deck column:3" the colon is at 12, and 11
    // characters from position 1 give "deck column".
    std::string key = lowerAscii(tidy(h.substr(1, colon - 1)));
    std::string_view value = h.substr(colon + 1);
    // Header lines count columns from 1, the code from 0: 3 becomes 2. No number, or one below 1,
    // gives -1, meaning no such column.
    auto column = [&](int& c) {
      auto n = unitNumberOfName(value);
      c = n && *n > 0 ? *n - 1 : -1;
    };
    if (key == "separator") {
      sep = separatorNamed(value);
    } else if (key == "html") {
      html = lowerAscii(tidy(value)) == "true";
    } else if (key == "tags column") {
      column(tagsColumn);
    } else if (key == "deck column") {
      column(deckColumn);
    } else if (key == "notetype column") {
      column(notetypeColumn);
    } else if (key == "guid column") {
      column(guidColumn);
    } else if (key == "columns") {
      columnsLine = std::string(value);
    } else if (key == "deck") {
      oneDeck = tidy(value);
    } else if (key != "notetype" && key != "tags") {
      break;  // a line of the list that starts with '#'
    }
    // Reached only with a known key. `at` moves on just below, so a line that broke out of the
    // loop stays in the body.
    list.format = Format::kAnkiText;
    at = end == std::string_view::npos ? bytes.size() : end + 1;
    ++line;
  }
  std::string_view body = bytes.substr(at);
  // The guess sees only the body, so commas in header lines do not count.
  const char separator = sep ? *sep : guessSeparator(body);
  int openQuote = 0;
  std::vector<Row> rows = splitRows(body, separator, line, openQuote);
  if (openQuote > 0) {
    return ReadResult::failed("Zeile "_cp + Text::number(openQuote) +
                              ": ein Anführungszeichen wird nicht geschlossen"_cp);
  }
  list.detail = (list.format == Format::kAnkiText ? "Anki-Textexport, getrennt durch "_cp
                                                  : "getrennt durch "_cp) +
                separatorTitle(separator);

  std::vector<std::string> names;
  std::size_t first = 0;
  // Split only now, because the separator may stand in a later header line or be guessed. With
  // names from here, the first row is not tested for being a header and counts as data.
  if (!columnsLine.empty()) {
    int ignored = 0;
    auto r = splitRows(columnsLine, separator, 1, ignored);
    if (!r.empty()) {
      names = r[0].fields;
    }
  } else if (!rows.empty() && isHeaderRow(rows[0])) {
    names = rows[0].fields;
    first = 1;
  }
  for (std::string& n : names) {
    n = tidy(n);
  }
  // The widest row or the list of names sets the width, so `scores` can be indexed by any field of
  // any data row.
  std::size_t width = names.size();
  for (std::size_t r = first; r < rows.size(); ++r) {
    width = std::max(width, rows[r].fields.size());
  }
  int unitColumn = deckColumn;
  if (unitColumn < 0) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (isUnitName(names[k])) {
        unitColumn = static_cast<int>(k);
        break;
      }
    }
  }
  std::vector<bool> usable(width, true);
  // A header line may name a column the list does not have, such as 9 of 3, hence the range check.
  for (int c : {tagsColumn, deckColumn, notetypeColumn, guidColumn, unitColumn}) {
    if (c >= 0 && c < static_cast<int>(width)) {
      usable[c] = false;
    }
  }
  auto textOf = [&](std::string_view f) { return html ? textOfHtml(f) : textOfPlain(f); };
  std::vector<LanguageScore> scores(width);
  long sampled = 0;
  for (std::size_t r = first; r < rows.size() && sampled < 500; ++r, ++sampled) {
    for (std::size_t k = 0; k < rows[r].fields.size(); ++k) {
      scores[k].add(textOf(rows[r].fields[k]));
    }
  }
  for (std::size_t k = 0; k < width; ++k) {
    list.fields.push_back(
        k < names.size() && !names[k].empty() ? names[k] : "Spalte " + std::to_string(k + 1));
  }
  ColumnChoice choice = chooseColumns(names, scores, usable, sampled);
  // A column the user names, by its name or its number.
  auto given = [&](const std::string& want, int& into) -> bool {
    if (want.empty()) {
      return true;
    }
    // Names go before numbers: "2" means a column of that name if there is one, otherwise the
    // second column. An empty wish leaves the choice made by chooseColumns.
    int k = columnNamed(list.fields, want);
    if (k < 0) {
      auto n = unitNumberOfName(want);
      k = n && *n >= 1 && *n <= static_cast<int>(width) ? *n - 1 : -1;
    }
    into = k;
    return k >= 0;
  };
  if (!given(options.englishField, choice.english) || !given(options.germanField, choice.german)) {
    return ReadResult::failed("die angegebene Spalte gibt es nicht"_cp);
  }
  // Both can be the same column when the user names just one: English given as column 2 while
  // chooseColumns put German there.
  if (choice.english < 0 || choice.german < 0 || choice.english == choice.german) {
    return ReadResult::failed("es gibt keine zwei Spalten für Englisch und Deutsch"_cp);
  }
  list.englishField = list.fields[choice.english];
  list.germanField = list.fields[choice.german];

  std::map<std::string, int> unitOf;
  // Units count from 1 in order of first appearance, so unit n is unitNames[n - 1] and 0 means
  // none. A repeated name gets its earlier number.
  auto unitIndex = [&](const std::string& name) {
    auto [it, fresh] = unitOf.emplace(name, static_cast<int>(list.unitNames.size()) + 1);
    if (fresh) {
      list.unitNames.push_back(name);
    }
    return it->second;
  };
  const int deckUnit = oneDeck.empty() ? 0 : unitIndex(oneDeck);
  // With English in column 0 and German in column 2 a row needs 3 fields; a shorter one is skipped
  // before it is indexed.
  const std::size_t need = static_cast<std::size_t>(std::max(choice.english, choice.german)) + 1;
  // Each row is let go once it is a pair: the rows and the pairs are not
  // held in full at the same time.
  list.pairs.reserve(rows.size() - std::min(first, rows.size()));
  for (std::size_t r = first; r < rows.size(); ++r) {
    Row row = std::move(rows[r]);
    std::string where = "Zeile " + std::to_string(row.line);
    if (row.fields.size() < need) {
      list.skipped.push_back(
          {where,
           "zu wenige Felder ("_cp + Text::number(static_cast<long>(row.fields.size())) + ")"_cp});
      continue;
    }
    WordPair p;
    p.english = textOf(row.fields[choice.english]);
    p.german = textOf(row.fields[choice.german]);
    if (p.english.empty() || p.german.empty()) {
      list.skipped.push_back({where, p.english.empty() ? "der englische Text fehlt"_cp
                                                       : "der deutsche Text fehlt"_cp});
      continue;
    }
    p.unit = deckUnit;
    // `need` leaves the unit column out, so a row may end before it and then keeps the deck of the
    // header. A field that is there but empty gives 0 instead.
    if (unitColumn >= 0 && unitColumn < static_cast<int>(row.fields.size())) {
      std::string u = tidy(row.fields[unitColumn]);
      if (list.format == Format::kAnkiText) {
        // Anki writes a deck's path with "::"; the whole path names the unit.
        u = textOfPlain(u);
      }
      p.unit = u.empty() ? 0 : unitIndex(u);
    }
    p.where = std::move(where);
    list.pairs.push_back(std::move(p));
  }
  return result;
}

}  // namespace vok::exchange
