/*
 * Finds out which format a vocabulary file has and passes its bytes to the matching reader. A path
 * is first loaded whole through Files, then handled like bytes already in memory. A format named
 * by the caller wins over the guess from the content; packages and KVTML have readers of their
 * own, while the three text formats share one. Failures come back as a ReadResult with a German
 * message, or from the loading functions as nullopt with the reason in why.
 */
#include "exchange/readers.h"

#include <algorithm>

#include "plain_text.h"
#include "platform/cp437.h"

namespace vok::exchange {

using namespace vok::literals;

// Case does not matter, but blanks are not trimmed, so " csv" gives nullopt.
std::optional<Format> formatNamed(std::string_view name) {
  std::string n = lowerAscii(name);
  if (n == "csv") {
    return Format::kVoktarisCsv;
  }
  if (n == "text" || n == "tsv" || n == "liste") {
    return Format::kTextList;
  }
  if (n == "anki-text" || n == "ankitext") {
    return Format::kAnkiText;
  }
  if (n == "anki" || n == "apkg" || n == "colpkg") {
    return Format::kAnkiPackage;
  }
  if (n == "kvtml") {
    return Format::kKvtml;
  }
  return std::nullopt;
}

TextView formatTitle(Format f) {
  // Without a default case a compiler can point out a Format that has no title yet; the "?" covers
  // values outside the enum.
  switch (f) {
    case Format::kVoktarisCsv:
      return "CSV (unit,english,german)"_cp;
    case Format::kTextList:
      return "Textliste"_cp;
    case Format::kAnkiText:
      return "Anki-Text"_cp;
    case Format::kAnkiPackage:
      return "Anki-Paket"_cp;
    case Format::kKvtml:
      return "KVTML"_cp;
  }
  return "?"_cp;
}

long WordList::reviewCount() const {
  long n = 0;
  for (const WordPair& p : pairs) {
    n += static_cast<long>(p.reviews.size());
  }
  return n;
}

// The tests run from the most to the least certain sign, and kTextList is what remains. Empty or
// blank input ends there too.
Format detectFormat(std::string_view bytes) {
  // A ZIP archive starts with the first signature, an empty one with the second. This comes before
  // the byte order mark is removed, since a package is not text.
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) {
    return Format::kAnkiPackage;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  std::size_t a = bytes.find_first_not_of(" \t\r\n");
  if (a != std::string_view::npos && bytes[a] == '<') {
    return Format::kKvtml;
  }
  // With CRLF line ends the '\r' stays on the line; tidy removes it from the last field below.
  std::string_view first = bytes.substr(0, bytes.find('\n'));
  static constexpr std::string_view kAnkiHeaders[] = {
      "#separator:",   "#html:",        "#columns:",         "#deck:",        "#notetype:",
      "#tags column:", "#deck column:", "#notetype column:", "#guid column:", "#tags:"};
  for (std::string_view h : kAnkiHeaders) {
    if (first.starts_with(h)) {
      return Format::kAnkiText;
    }
  }
  // Our own CSV names its three columns; a header with "unit" and one of the
  // languages in another order is a faulty file of ours, not a pasted list.
  bool unit = false, language = false;
  std::size_t i = 0;
  // The bound includes the end, so a trailing comma still yields its empty last field.
  // "Unit,English,German" sets both flags and is our CSV, whereas "english,german" lacks the unit
  // and stays a text list.
  while (i <= first.size()) {
    std::size_t comma = first.find(',', i);
    std::string f = lowerAscii(tidy(
        first.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i)));
    unit = unit || f == "unit";
    language = language || f == "english" || f == "german";
    if (comma == std::string_view::npos) {
      break;
    }
    i = comma + 1;
  }
  return unit && language ? Format::kVoktarisCsv : Format::kTextList;
}

ReadResult readVocabularyFile(std::string_view bytes, std::optional<Format> format,
                              const ReadOptions& options) {
  if (bytes.size() > kMaxFileBytes) {
    return ReadResult::failed("die Datei ist größer als 100 MB"_cp);
  }
  // The content is looked at just when the caller named no format.
  switch (format ? *format : detectFormat(bytes)) {
    case Format::kAnkiPackage:
      return readAnkiPackage(bytes, options);
    case Format::kKvtml:
      return readKvtml(bytes, options);
    case Format::kVoktarisCsv:
    case Format::kTextList:
    case Format::kAnkiText:
      break;
  }
  ReadResult r = readTextList(bytes, options);
  // Marks the list as our CSV if the caller asked for that by name. With no format given the
  // comparison is false, and the list keeps the format readTextList gave it.
  if (r.ok() && format == Format::kVoktarisCsv) {
    r.list.format = Format::kVoktarisCsv;
  }
  return r;
}

}  // namespace vok::exchange

namespace vok::exchange {

namespace {

// Up to `limit` bytes of the file; with `whole`, nullopt and no reason when
// it is larger.
std::optional<std::string> readUpTo(Files& files, const std::string& path, uint64_t limit,
                                    bool whole, Text& why) {
  auto cannot = [&](int err) {
    why = Files::errorText(err);
    return std::nullopt;
  };
  // A failed open has no handle to ask, so the error comes from files; later errors come from the
  // handle itself.
  auto f = files.open(path, OpenMode::kRead);
  if (!f) {
    return cannot(files.lastErrno());
  }
  int64_t size = f->size();
  if (size < 0) {
    return cannot(f->lastErrno());
  }
  // The empty reason is how readVocabularyPath tells a file that is too large from one that cannot
  // be read. The cast is sound because negative sizes have already returned; one of them would
  // turn into a huge number here.
  if (whole && static_cast<uint64_t>(size) > limit) {
    why = Text();
    return std::nullopt;
  }
  // Holds the smaller of file size and limit, so a short start of a big file does not allocate the
  // whole of it.
  std::string bytes(static_cast<std::size_t>(std::min<uint64_t>(size, limit)), '\0');
  const long got = readFromStart(*f, bytes.data(), bytes.size());
  if (got < 0) {
    return cannot(f->lastErrno());
  }
  bytes.resize(static_cast<std::size_t>(got));  // it may have shrunk meanwhile
  return bytes;
}

}  // namespace

std::optional<std::string> readFileBytes(Files& files, const std::string& path, Text& why) {
  return readUpTo(files, path, kMaxFileBytes, true, why);
}

// A longer file is cut after n bytes without an error, so the last UTF-8 character may be
// incomplete.
std::optional<std::string> readFileStart(Files& files, const std::string& path, std::size_t n,
                                         Text& why) {
  return readUpTo(files, path, n, false, why);
}

ReadResult readVocabularyPath(Files& files, const std::string& path, std::optional<Format> format,
                              const ReadOptions& options) {
  Text why;
  auto bytes = readFileBytes(files, path, why);
  if (!bytes) {
    // why starts out empty and is filled when opening or reading fails, so an empty one here
    // stands for the size limit.
    return ReadResult::failed(why.empty() ? Text("die Datei ist größer als 100 MB"_cp)
                                          : "sie lässt sich nicht lesen: "_cp + why);
  }
  return readVocabularyFile(*bytes, format, options);
}

}  // namespace vok::exchange
