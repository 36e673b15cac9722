/*
 * Turns the bytes of a CSV file into word records, or into messages that say why not. The bytes
 * are checked as UTF-8 first, since the conversion to code page 437 relies on it; then each row
 * passes the field count, the unit and the two texts in turn and stops at its first fault. Good
 * texts pile up in one string, a bad row's are cut off again, and a problem of either kind leaves
 * the words empty.
 */
#include "words.h"

#include <algorithm>

#include "csv.h"
#include "platform/cp437.h"
#include "utf8.h"

namespace vok::dbtool {

using namespace vok::literals;

namespace {

std::string_view trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) {
    return {};
  }
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Folds only `field`, so `want` must be in lower case: " UNIT " matches "unit".
bool sameWord(std::string_view field, std::string_view want) {
  field = trim(field);
  return std::equal(field.begin(), field.end(), want.begin(), want.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

int lineOf(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// The code page 437 form of one text, appended to `out`; on failure `why`
// says what stands in the way (the text is well-formed UTF-8 already).
bool toCp437(std::string_view utf8, std::string& out, Message& why) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t run = i;
    i = cp437::printableAsciiEnd(utf8, i);
    out.append(utf8, run, i - run);
    if (i == utf8.size()) {
      break;
    }
    Utf8Char ch = decodeUtf8Strict(utf8, i);
    // The length is at least 1 here only because readWords has checked the whole file; a length of
    // 0 would hold the loop at this character for good.
    std::string_view one = utf8.substr(i, ch.length);
    i += ch.length;
    // Line breaks are control characters too, so they must be caught before the test below to get
    // their own message.
    if (ch.code == '\n' || ch.code == '\r') {
      why << "ein Zeilenumbruch ("_cp << shown(one) << ") ist in einer Vokabel nicht möglich"_cp;
      return false;
    }
    if (isControl(ch.code)) {
      why << "das Steuerzeichen "_cp << shown(one);
      if (ch.code == '\t') {
        why << " (Tabulator)"_cp;
      }
      why << " ist in einer Vokabel nicht möglich"_cp;
      return false;
    }
    auto b = cp437::fromUnicode(ch.code);
    if (!b) {
      why << "das Zeichen "_cp << quoted(one) << " gibt es in Codepage 437 nicht"_cp;
      return false;
    }
    out.push_back(static_cast<char>(*b));
  }
  return true;
}

}  // namespace

WordsResult readWords(std::string_view name, std::string_view bytes, int widthEnglish,
                      int widthGerman) {
  WordsResult result;
  // The reference holds only until the next call, which may move the elements of the vector;
  // finish each message in the statement that starts it.
  auto problem = [&](int line) -> Message& {
    result.problems.emplace_back();
    return result.problems.back() << shown(name) << ", Zeile "_cp << line << ": "_cp;
  };
  if (auto bad = firstInvalidUtf8(bytes)) {
    // A bad byte is no newline itself, so this finds the one before it. With "ab", a newline, "c"
    // and then a bad byte, the offset is 4, the line starts at 3 and the place is 2, counted in
    // bytes.
    std::size_t lineStart = bytes.rfind('\n', *bad);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    problem(lineOf(bytes, *bad))
        << "keine UTF-8-Datei: das Byte "_cp << shown(bytes.substr(*bad, 1)) << " an Stelle "_cp
        << static_cast<long>(*bad - lineStart + 1)
        << " ist kein UTF-8 (vielleicht Latin-1 oder Windows-1252?). Bitte als UTF-8 speichern."_cp;
    result.fileRefused = true;
    return result;
  }
  // The rows are taken one at a time as the file is read; a quoting fault
  // anywhere refuses the file whatever came before it.
  CsvReader reader(bytes);
  CsvRow row;
  bool first = true;
  bool headerOk = false;
  int headerLine = 1;
  Words& words = result.words;
  words.list.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  // No text is longer in code page 437 than in UTF-8; what is reserved and
  // never written takes no memory.
  words.texts.reserve(bytes.size());
  while (reader.next(row)) {
    if (first) {
      first = false;
      headerLine = row.line;
      headerOk = row.fields.size() == 3 && sameWord(row.fields[0], "unit") &&
                 sameWord(row.fields[1], "english") && sameWord(row.fields[2], "german");
      continue;
    }
    if (!headerOk) {
      continue;  // looked through for a quoting fault only
    }
    if (row.fields.size() != 3) {
      problem(row.line) << "3 Felder erwartet (unit,english,german), "_cp
                        << static_cast<long>(row.fields.size()) << " gefunden."_cp;
      continue;
    }
    std::string_view unitText = trim(row.fields[0]);
    // At most four digits keep std::stoi from throwing, and a sign is refused; "0007" is unit 7.
    bool digits = !unitText.empty() && unitText.size() <= 4 &&
                  unitText.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
      problem(row.line) << "die Unit "_cp << quoted(unitText)
                        << " ist keine Zahl von 0 bis 9999."_cp;
      continue;
    }
    Word w;
    w.line = row.line;
    w.unit = std::stoi(std::string(unitText));
    w.at = static_cast<uint32_t>(words.texts.size());
    struct TextField {
      std::string_view in;
      // Refers to the field in `w`, so setting it through the const array still fills the word.
      uint32_t& length;
      TextView article, adjective;  // "der englische", "im englischen"
      int width;
    };
    const TextField texts[] = {
        {row.fields[1], w.englishLength, "der englische"_cp, "englischen"_cp, widthEnglish},
        {row.fields[2], w.germanLength, "der deutsche"_cp, "deutschen"_cp, widthGerman}};
    bool ok = true;
    for (const TextField& t : texts) {
      std::string_view value = trim(t.in);
      if (value.empty()) {
        problem(row.line) << t.article << " Text fehlt."_cp;
        ok = false;
        break;
      }
      // The German text must follow the English one without a gap, as its place is worked out and
      // not stored: with 10 bytes in `texts`, "cat" and "Katze" give `at` 10 and lengths 3 and 5,
      // so the German one starts at 13.
      const std::size_t start = words.texts.size();
      Message why;
      if (!toCp437(value, words.texts, why)) {
        problem(row.line) << "im "_cp << t.adjective << " Text: "_cp << why << "."_cp;
        ok = false;
        break;
      }
      t.length = static_cast<uint32_t>(words.texts.size() - start);
      // Measured after the conversion, one byte a character: "Tür" has 4 bytes in UTF-8 and counts
      // 3. A text of just the width passes.
      if (static_cast<int>(t.length) > t.width) {
        problem(row.line) << t.article << " Text ist länger als "_cp << t.width << " Zeichen."_cp;
        ok = false;
        break;
      }
    }
    if (ok) {
      words.list.push_back(w);
    } else {
      // Drops the English text of a row whose German one failed, and what toCp437 had appended
      // before it gave up.
      words.texts.resize(w.at);
    }
  }
  if (!reader.error().empty()) {
    // Rows found bad before the quoting fault are forgotten, so the one message left is about the
    // file.
    result.problems.clear();
    result.words = Words();
    problem(reader.errorLine()) << reader.error() << "."_cp;
    result.fileRefused = true;
    return result;
  }
  // A file without a single row ends here too, with the line still 1.
  if (!headerOk) {
    result.words = Words();
    problem(headerLine) << "Die Kopfzeile muss "_cp << quoted("unit,english,german")
                        << " lauten."_cp;
    result.fileRefused = true;
    return result;
  }
  if (!result.problems.empty()) {
    // `fileRefused` stays false, which tells these row problems from a fault of the whole file.
    result.words = Words();  // all or nothing
  }
  return result;
}

}  // namespace vok::dbtool
