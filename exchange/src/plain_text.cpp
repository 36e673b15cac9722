/*
 * Reduces field text from other programs to tidy UTF-8 and makes the small guesses about names,
 * languages, units and dates. HTML fields lose their Anki markup first, then their tags and
 * references, and pass through tidy last; plain fields skip the middle step. The name lookups tidy
 * and lower-case their input before comparing it with fixed lists. A LanguageScore keeps adding up
 * over the texts given to it. Otherwise nothing is kept between calls except the last converted
 * date, which is held per thread.
 */
#include "plain_text.h"

#include <array>
#include <cctype>
#include <ctime>
#include <utility>

#include "platform/cp437.h"

namespace vok::exchange {

namespace {

// The caller must keep i below s.size(), and len is set just when the result is true. A no-break
// space is two bytes in UTF-8, C2 A0, and both are tested because A0 also ends other characters,
// such as "à" (C3 A0).
bool isBlankAt(std::string_view s, std::size_t i, std::size_t& len) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
    len = 1;
    return true;
  }
  if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
    len = 2;  // no-break space
    return true;
  }
  return false;
}

// The named character references that turn up in vocabulary fields.
constexpr std::array<std::pair<std::string_view, char32_t>, 52> kEntities = {{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"szlig", 0xDF},   {"auml", 0xE4},    {"ouml", 0xF6},    {"uuml", 0xFC},
    {"Auml", 0xC4},    {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"eacute", 0xE9},  {"egrave", 0xE8},
    {"ecirc", 0xEA},   {"aacute", 0xE1},  {"agrave", 0xE0},  {"acirc", 0xE2},   {"ccedil", 0xE7},
    {"iacute", 0xED},  {"oacute", 0xF3},  {"uacute", 0xFA},  {"ntilde", 0xF1},  {"Eacute", 0xC9},
    {"euml", 0xEB},    {"iuml", 0xEF},    {"icirc", 0xEE},   {"ocirc", 0xF4},   {"ucirc", 0xFB},
    {"aring", 0xE5},   {"aelig", 0xE6},   {"deg", 0xB0},     {"sect", 0xA7},    {"middot", 0xB7},
    {"laquo", 0xAB},   {"raquo", 0xBB},   {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"bdquo", 0x201E}, {"euro", 0x20AC},  {"pound", 0xA3},   {"copy", 0xA9},    {"reg", 0xAE},
    {"times", 0xD7},   {"shy", 0xAD},
}};

// Decodes the reference at s[i] == '&'; on success appends it and advances i.
bool decodeReference(std::string_view s, std::size_t& i, std::string& out) {
  // A reference name may have at most 11 bytes between '&' and ';', so a plain ampersand with a
  // semicolon far behind it stays text. Every failure returns before i or out is changed, which
  // lets the caller copy the '&' as it stands.
  std::size_t semi = s.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) {
    return false;
  }
  std::string_view name = s.substr(i + 1, semi - i - 1);
  char32_t code = 0;
  // "&#;" is too short for this branch; it goes to the name table, finds nothing there and is
  // refused.
  if (name.size() >= 2 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
      return false;
    }
    for (char c : digits) {
      // Hex letters count from 10 and any other character gives -1, which refuses the whole
      // reference. "&#xE4;" yields 14, then 14 * 16 + 4 = 228, which is U+00E4, "ä".
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : hex && std::isxdigit(static_cast<unsigned char>(c))
                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                  : -1;
      if (d < 0) {
        return false;
      }
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
      // Testing after each digit keeps code small enough that the next multiplication by 16 still
      // fits 32 bits, however many digits follow.
      if (code > 0x10FFFF) {
        return false;
      }
    }
    // Surrogate halves have no valid UTF-8 form and a zero would put a NUL into the text, so both
    // become U+FFFD, the replacement character.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
      code = 0xFFFD;
    }
  } else {
    // The comparison is case-sensitive, as it has to be: "auml" and "Auml" are different letters.
    // No entry has the value 0, so 0 after the loop means that the name is unknown.
    for (const auto& [n, c] : kEntities) {
      if (n == name) {
        code = c;
        break;
      }
    }
    if (code == 0) {
      return false;
    }
  }
  if (code != 0xAD) {  // a soft hyphen only marks where a word may break
    cp437::appendUtf8(out, code);
  }
  i = semi + 1;
  return true;
}

// Takes what stands between '<' and '>' and returns the name without a leading slash, so opening
// and closing tags look alike: "/div" and "div class=x" both give "div". A comment such as "!--"
// gives an empty name. The result points into the argument and lives no longer than its bytes.
std::string_view tagName(std::string_view tag) {
  std::size_t a = tag.starts_with('/') ? 1 : 0;
  std::size_t b = a;
  while (b < tag.size() && std::isalnum(static_cast<unsigned char>(tag[b]))) {
    ++b;
  }
  return tag.substr(a, b - a);
}

// Drops [sound:...] and [anki:...]...[/anki:...], and makes cloze
// deletions their text.
std::string withoutAnkiMarkup(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Each bracketed tag is dropped on its own, so text between [anki:...] and [/anki:...] stays.
    // Without a closing bracket the characters are copied as ordinary text.
    if (s[i] == '[' && (s.substr(i, 7) == "[sound:" || s.substr(i, 6) == "[anki:" ||
                        s.substr(i, 7) == "[/anki:")) {
      std::size_t end = s.find(']', i);
      if (end != std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    if (s[i] == '{' && s.substr(i, 3) == "{{c" && i + 3 < s.size() &&
        std::isdigit(static_cast<unsigned char>(s[i + 3]))) {
      std::size_t sep = s.find("::", i);
      std::size_t end = s.find("}}", i);
      // The separator has to come before the closing braces; otherwise it belongs to later text
      // and the length below would wrap around. In "{{c1::Haus::building}}" inner is
      // "Haus::building", hint is 4, and "Haus" is kept. Without a hint, find gives npos and
      // substr takes all of inner.
      if (sep != std::string_view::npos && end != std::string_view::npos && sep < end) {
        std::string_view inner = s.substr(sep + 2, end - sep - 2);
        std::size_t hint = inner.find("::");
        out += inner.substr(0, hint);
        i = end + 2;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

}  // namespace

// A blank is just remembered and written when the next other byte arrives. Trailing blanks are
// therefore never written, and leading ones are dropped because out is still empty: "  a \t b "
// becomes "a b". Copying byte by byte cannot mistake the inside of a character for a no-break
// space, since C2 is a lead byte in UTF-8.
std::string tidy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    if (isBlankAt(s, i, len)) {
      blank = true;
      i += len;
      continue;
    }
    if (blank && !out.empty()) {
      out.push_back(' ');
    }
    blank = false;
    out.push_back(s[i++]);
  }
  return out;
}

// Makes one pass over the field. A line-breaking tag sets pendingBreak, and the separator is
// written when more text turns up, so "<div>Haus</div><div>Heim</div>" gives "Haus; Heim" with
// nothing at either end.
std::string textOfHtml(std::string_view field) {
  // Anki's markup first, so that a part of its own leaves no separator.
  const std::string marked = withoutAnkiMarkup(field);
  const std::string_view html = marked;
  std::string text;
  text.reserve(html.size());
  bool pendingBreak = false;
  // A break before the first text is ignored, so an opening <div> does not put a separator in
  // front.
  auto breakHere = [&] { pendingBreak = !text.empty(); };
  std::size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '<') {
      std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) {
        break;  // a cut tag: the rest is markup
      }
      std::string_view tag = html.substr(i + 1, end - i - 1);
      std::string name = lowerAscii(tagName(tag));
      i = end + 1;
      // The content of style and script is not text. The loop looks for the closing tag of the
      // same name and leaves i on its "</", so the main loop then consumes it like any other tag.
      // If there is none, the rest of the field is skipped. Ten bytes are enough for "/script" and
      // the character after it, which shows whether the name ends there.
      if (!tag.starts_with('/') && (name == "style" || name == "script")) {
        std::size_t close = html.find("</", i);
        while (close != std::string_view::npos &&
               lowerAscii(tagName(html.substr(close + 1, 10))) != name) {
          close = html.find("</", close + 2);
        }
        i = close == std::string_view::npos ? html.size() : close;
        continue;
      }
      // Closing tags count too, since tagName removes the slash, and several breaks in a row
      // collapse into the one flag. Other tags vanish without a trace, so "Haus<b>tür</b>" stays
      // "Haustür".
      if (name == "br" || name == "div" || name == "p" || name == "li" || name == "tr" ||
          name == "hr") {
        breakHere();
      }
      continue;
    }
    if (pendingBreak) {
      std::size_t len = 0;
      // Blanks after a break are skipped while the flag stays set, so "a<br> <br>b" still gets a
      // single separator.
      if (isBlankAt(html, i, len)) {
        i += len;
        continue;
      }
      // Trailing blanks before the break go, then one separator.
      while (!text.empty() && text.back() == ' ') {
        text.pop_back();
      }
      // A part that already ends in a semicolon gets just the space: "eins;<br>zwei" becomes
      // "eins; zwei". If the text held nothing but spaces, it is empty by now and no separator is
      // written.
      if (!text.empty() && text.back() != ';') {
        text += "; ";
      } else if (!text.empty()) {
        text += ' ';
      }
      pendingBreak = false;
    }
    // On success decodeReference has already moved i past the semicolon. Decoded characters go
    // straight to the output and are not scanned again, so "&lt;br&gt;" ends as the text "<br>"
    // and not as a break.
    if (c == '&' && decodeReference(html, i, text)) {
      continue;
    }
    text.push_back(c);
    ++i;
  }
  // Tidying comes last because decoding can still add blanks, such as the one from "&nbsp;".
  return tidy(text);
}

// Angle brackets and ampersands stay as they are written here.
std::string textOfPlain(std::string_view text) { return tidy(withoutAnkiMarkup(text)); }

std::optional<std::size_t> firstBadUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Bytes 80 to BF are continuation bytes, and C0 and C1 could only start overlong forms, so
    // none of them may begin a character. Values from F5 up land in the three-byte arm and are set
    // to 0 just below.
    int n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) {
      n = 0;
    }
    // A character cut off by the end of the input is reported at its lead byte, as are the
    // failures further down.
    if (n == 0 || i + n > s.size()) {
      return i;
    }
    // The mask keeps the payload bits of the lead byte: 1F for two bytes, 0F for three, 07 for
    // four. "ä" is C3 A4: 03 shifted by six, joined with 24, gives E4.
    char32_t code = b & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        return i;
      }
      code = (code << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, surrogate halves and values past 10FFFF. Two-byte forms need no
    // test, since C0 and C1 were already refused.
    if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (n == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return i;
    }
    i += n;
  }
  return std::nullopt;
}

// Bytes outside A to Z, including those of umlauts, stay unchanged whatever the locale. The length
// stays the same too, and LanguageScore::add relies on that when it uses an offset in the lowered
// copy to look at the original.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

void LanguageScore::add(std::string_view utf8) {
  static constexpr std::string_view kGermanLetters[] = {"ä", "ö", "ü", "ß", "Ä", "Ö", "Ü"};
  for (std::string_view l : kGermanLetters) {
    if (utf8.find(l) != std::string_view::npos) {
      german += 2;
      // Counted once per text, however many such letters it has.
      break;
    }
  }
  static constexpr std::string_view kGermanWords[] = {
      "der", "die", "das", "den", "dem", "ein", "eine", "und", "ist", "nicht", "sich", "mit",
      "zu",  "von", "auf", "ich", "sie", "es",  "wir",  "er",  "im",  "etw.",  "jdn."};
  static constexpr std::string_view kEnglishWords[] = {
      "the", "a",    "an", "to", "and", "is", "of",   "not", "it",        "you",     "he",
      "she", "with", "on", "in", "be",  "at", "sth.", "sb.", "something", "somebody"};
  std::string lower = lowerAscii(utf8);
  std::size_t i = 0;
  bool first = true;
  while (i < lower.size()) {
    // The full stop is not a separator, so that "etw.", "jdn.", "sth." and "sb." arrive whole and
    // match their entries.
    std::size_t a = lower.find_first_not_of(" ,;()/!?\"'", i);
    if (a == std::string::npos) {
      break;
    }
    std::size_t b = lower.find_first_of(" ,;()/!?\"'", a);
    if (b == std::string::npos) {
      b = lower.size();
    }
    std::string_view w = std::string_view(lower).substr(a, b - a);
    for (std::string_view g : kGermanWords) {
      german += w == g ? 1 : 0;
    }
    for (std::string_view e : kEnglishWords) {
      english += w == e ? 1 : 0;
    }
    // The length test keeps short words such as "ring" or "king" from counting as an "-ing" form.
    // A word earns this half point once at most.
    if (w.size() > 4 && (w.ends_with("ing") || w.ends_with("tion") || w.ends_with("ly"))) {
      english += 0.5;
    }
    if (w.size() > 4 && (w.ends_with("ung") || w.ends_with("keit") || w.ends_with("heit") ||
                         w.ends_with("en") || w.ends_with("lich"))) {
      german += 0.5;
    }
    // German writes every noun with a capital: a capital inside a phrase
    // hints at German.
    if (!first && utf8[a] >= 'A' && utf8[a] <= 'Z') {
      german += 0.5;
    }
    first = false;
    i = b;
  }
}

NamedLanguage languageOfName(std::string_view name) {
  std::string n = lowerAscii(tidy(name));
  // Cuts a locale down to its language: "en_US" gives "en", "de_DE.UTF-8" gives "de". Without such
  // a character code equals n.
  std::size_t cut = n.find_first_of("_-@.");
  std::string code = n.substr(0, cut);
  static constexpr std::string_view kEnglish[] = {"english",       "englisch", "en",    "eng",
                                                  "englisch (en)", "anglais",  "inglés"};
  static constexpr std::string_view kGerman[] = {"german", "deutsch",  "de",    "deu",
                                                 "ger",    "allemand", "alemán"};
  for (std::string_view e : kEnglish) {
    if (n == e || code == e) {
      return NamedLanguage::kEnglish;
    }
  }
  for (std::string_view g : kGerman) {
    if (n == g || code == g) {
      return NamedLanguage::kGerman;
    }
  }
  static constexpr std::string_view kWeakEnglish[] = {
      "front",   "vorderseite", "word",  "wort", "vocabulary",
      "vokabel", "question",    "frage", "term", "begriff"};
  static constexpr std::string_view kWeakGerman[] = {"back",        "rückseite", "translation",
                                                     "übersetzung", "meaning",   "bedeutung",
                                                     "answer",      "antwort",   "definition"};
  // Weak names are tried after the strong ones and must match as a whole; the part before a
  // separator does not count, so "word-list" gives kNone.
  for (std::string_view e : kWeakEnglish) {
    if (n == e) {
      return NamedLanguage::kWeakEnglish;
    }
  }
  for (std::string_view g : kWeakGerman) {
    if (n == g) {
      return NamedLanguage::kWeakGerman;
    }
  }
  return NamedLanguage::kNone;
}

// Compares the whole name or its part before a separator, so "pt_BR" matches through "pt". A false
// result just says that the name is not in the list; English and German names give false as well.
bool namesOtherLanguage(std::string_view name) {
  std::string n = lowerAscii(tidy(name));
  std::string code = n.substr(0, n.find_first_of("_-@."));
  static constexpr std::string_view kOthers[] = {
      "fr",         "french",  "français", "französisch", "es",          "spanish", "español",
      "spanisch",   "it",      "italian",  "italiano",    "italienisch", "nl",      "dutch",
      "nederlands", "pl",      "polish",   "ru",          "russian",     "pt",      "portuguese",
      "sv",         "swedish", "da",       "danish",      "nb",          "nn",      "norwegian",
      "fi",         "finnish", "la",       "latin",       "latein",      "nds",     "tr",
      "turkish",    "cs",      "czech",    "el",          "greek",       "uk",      "ukrainian",
      "hu",         "ro",      "bg",       "sk",          "sl",          "sr",      "ca",
      "et",         "ga",      "gl",       "pa",          "tg",          "ja",      "japanese",
      "zh",         "chinese"};
  for (std::string_view o : kOthers) {
    if (n == o || code == o) {
      return true;
    }
  }
  return false;
}

// The whole name has to match. "Unit 3" gives false here and is handled by unitNumberOfName.
bool isUnitName(std::string_view name) {
  std::string n = lowerAscii(tidy(name));
  static constexpr std::string_view kNames[] = {"unit",    "units",       "lesson", "lektion",
                                                "einheit", "lerneinheit", "deck",   "stapel",
                                                "chapter", "kapitel"};
  for (std::string_view u : kNames) {
    if (n == u) {
      return true;
    }
  }
  return false;
}

std::optional<int> unitNumberOfName(std::string_view name) {
  std::string n = lowerAscii(tidy(name));
  static constexpr std::string_view kPrefixes[] = {"unit ", "lektion ", "lerneinheit ", "einheit ",
                                                   "lesson "};
  std::string_view digits = n;
  // The prefixes end in a space, so "Unit3" keeps its letters and is refused below, while tidy has
  // already made "Unit   3" fit. A bare number goes through without a prefix.
  for (std::string_view p : kPrefixes) {
    if (digits.starts_with(p)) {
      digits.remove_prefix(p.size());
      break;
    }
  }
  // Four digits at most keep std::stoi within range, and the digit test keeps it from throwing.
  // Leading zeros are accepted: "Lektion 012" gives 12.
  if (digits.empty() || digits.size() > 4 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(digits));
}

std::optional<long long> isoDateMs(std::string_view s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  // Reads exactly len digits at a fixed position and checks the bounds itself, so it may be called
  // before the length of s is known.
  auto num = [&](std::size_t at, std::size_t len, int& v) {
    if (at + len > s.size()) {
      return false;
    }
    v = 0;
    for (std::size_t k = at; k < at + len; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) {
        return false;
      }
      v = v * 10 + (s[k] - '0');
    }
    return true;
  };
  // The order matters: the size is tested before s[4] and s[7] are read.
  if (!num(0, 4, y) || s.size() < 10 || s[4] != '-' || !num(5, 2, mo) || s[7] != '-' ||
      !num(8, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1970) {
    return std::nullopt;
  }
  // The time is read if the text is long enough to hold the seconds; with less, the date counts as
  // midnight. Second 60 is let through for leap seconds.
  if (s.size() >= 19 && (s[10] == 'T' || s[10] == ' ')) {
    if (!num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, se) || h > 23 || mi > 59 || se > 60) {
      return std::nullopt;
    }
  }
  // KDE writes the local time of the learner. mktime() reads the time
  // zone anew each call; a file's dates repeat, so the last one is kept.
  thread_local std::string lastText;
  thread_local long long lastMs = 0;
  // An empty lastText means that nothing is stored yet. Texts that fail are not stored, so they
  // are worked out anew.
  if (!lastText.empty() && s == lastText) {
    return lastMs;
  }
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2008-01-23 is stored as 108, 0 and 23.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = se;
  // A negative value lets mktime find out whether summer time applied on that date; a fixed 0
  // would put summer dates an hour off.
  t.tm_isdst = -1;
  const std::time_t at = std::mktime(&t);
  if (at == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  lastText = std::string(s);
  // Widened before multiplying, so that the milliseconds do not overflow where time_t has 32 bits.
  lastMs = static_cast<long long>(at) * 1000;
  return lastMs;
}

}  // namespace vok::exchange
