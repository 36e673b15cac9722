// Plain text from what other programs store in a field: HTML reduced to its
// text, Anki's media and cloze markup dropped, blanks tidied; and the small
// guesses the readers make about which language a text is in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::exchange {

// Blanks (space, tab, CR, LF, no-break space) removed at both ends and runs
// of them inside made one space.
std::string tidy(std::string_view utf8);

// The text of an HTML field: tags removed (<br>, <div>, <p> and <li> become
// "; " between the parts they separate), character references decoded,
// [sound:...] and [anki:...] markup dropped, cloze deletions {{c1::text::hint}}
// replaced by their text, then tidied.
std::string textOfHtml(std::string_view html);
// Only the Anki markup and the tidying, for fields that are not HTML.
std::string textOfPlain(std::string_view text);

// Whether the bytes are well-formed UTF-8; if not, the offset of the first
// bad byte.
std::optional<std::size_t> firstBadUtf8(std::string_view s);

// How German and how English a text looks: counts of small telltale words
// and letters (umlauts, ß, "der", "und"; "the", "to", "-ing"). Only the
// difference over many texts means anything.
struct LanguageScore {
  double german = 0, english = 0;
  void add(std::string_view utf8);
};

// Lower case of ASCII letters, for comparing names.
std::string lowerAscii(std::string_view s);

// Which language a field or column name or locale names, if any:
// "English", "Englisch", "en", "en_US" → English; "German", "Deutsch", "de" →
// German. `weak` names (Front/Back, Vorderseite/Rückseite) count less.
enum class NamedLanguage { kNone, kEnglish, kGerman, kWeakEnglish, kWeakGerman };
NamedLanguage languageOfName(std::string_view name);

// Whether a name or locale names a language other than English and German
// ("French", "fr", "Español", "nds", ...).
bool namesOtherLanguage(std::string_view name);

// Which names mean the unit column ("unit", "lesson", "lektion", "deck", ...).
bool isUnitName(std::string_view name);

// A unit name that carries its number: "3", "Unit 3", "Lektion 3",
// "Einheit 3", "Lerneinheit 3" → 3 (0 to 9999).
std::optional<int> unitNumberOfName(std::string_view name);

// Milliseconds since 1970 of an ISO date "2008-01-23T12:34:56" (or only
// the date) in local time; nullopt when it is not one.
std::optional<long long> isoDateMs(std::string_view s);

}  // namespace vok::exchange
