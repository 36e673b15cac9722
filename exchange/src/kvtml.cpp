// KVTML, the vocabulary files of KDE's Parley and KWordQuiz. The XML is
// read by expat into a small tree (a file of 10,000 entries is a few MB),
// then walked:
//   KVTML 2: <identifiers> name the languages, <entries> hold one
//   <translation id=N> per language with <text> and <grade>, <lessons>
//   nest <container>s that point at entries by id.
//   KVTML 1: <e m="lesson"> with an original <o> and translations <t>,
//   languages in their l= attributes, lesson names in <lesson><desc no=N>.
#include <expat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "columns.h"
#include "exchange/readers.h"
#include "plain_text.h"
#include "platform/cp437.h"

namespace vok::exchange {

using namespace vok::literals;

namespace {

// One element with its own character data and, as owner, its children. child() gives the first of
// that name. A missing attribute looks the same as an empty one, and a missing child the same as
// one without text, so the readers need no separate tests for them.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  const Node* child(std::string_view n) const {
    for (const auto& c : children) {
      if (c->name == n) {
        return c.get();
      }
    }
    return nullptr;
  }
  std::string_view attribute(std::string_view n) const {
    for (const auto& [k, v] : attributes) {
      if (k == n) {
        return v;
      }
    }
    return {};
  }
  std::string childText(std::string_view n) const {
    const Node* c = child(n);
    return c ? tidy(c->text) : std::string();
  }
};

// Also bounds the recursion when the tree is freed, since a Node destroys its children in turn.
constexpr int kMaxDepth = 200;
// A file of 100 MB of empty elements would make a tree of gigabytes; real
// files have some twenty elements an entry.
constexpr long kMaxNodes = 3000000;

// The state the expat callbacks share. `open` is the path from the root to the current element;
// its pointers do not own, and they stay valid while the children vectors grow because the nodes
// themselves lie on the heap.
struct Builder {
  XML_Parser parser = nullptr;
  std::unique_ptr<Node> root;
  std::vector<Node*> open;
  long nodes = 0;
  bool tooDeep = false;
  bool tooMany = false;
};

// With 200 elements open the node is not counted and tooDeep is set; the node after the three
// millionth sets tooMany. Both stop the parser for good, which makes XML_Parse fail, and the flag
// keeps the reason for the message in readKvtml.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* b = static_cast<Builder*>(data);
  if (static_cast<int>(b->open.size()) >= kMaxDepth || ++b->nodes > kMaxNodes) {
    (b->nodes > kMaxNodes ? b->tooMany : b->tooDeep) = true;
    XML_StopParser(b->parser, XML_FALSE);
    return;
  }
  auto node = std::make_unique<Node>();
  node->name = name;
  for (int k = 0; atts[k] != nullptr && atts[k + 1] != nullptr; k += 2) {
    node->attributes.emplace_back(atts[k], atts[k + 1]);
  }
  // Taken before the move, after which `node` is empty.
  Node* raw = node.get();
  if (b->open.empty()) {
    b->root = std::move(node);
  } else {
    b->open.back()->children.push_back(std::move(node));
  }
  b->open.push_back(raw);
}

// A refused element was not put on `open`, yet expat may still report its end after the stop.
// Popping then would take its parent off instead.
void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  if (!b->open.empty() && !b->tooDeep) {
    b->open.pop_back();
  }
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto* b = static_cast<Builder*>(data);
  if (b->open.empty() || b->tooDeep) {
    return;
  }
  std::string& text = b->open.back()->text;
  // The indentation between elements: every text is tidied, so blanks at
  // its start never count.
  if (text.empty() &&
      std::string_view(s, static_cast<std::size_t>(len)).find_first_not_of(" \t\r\n") ==
          std::string_view::npos) {
    return;
  }
  // Expat may deliver one text in several pieces, so they are joined here.
  text.append(s, static_cast<std::size_t>(len));
}

// An element name from the file, shown in a message: letters, digits and
// a few marks only, at most 30.
Text shownName(std::string_view n) {
  std::string out;
  for (char c : n.substr(0, 30)) {
    out.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' ||
                          c == '.'
                      ? c
                      : '?');
  }
  return Text::ofBytes(out);
}

struct Languages {
  std::string english, german;  // ids (KVTML 2) or l= codes (KVTML 1)
};

// Which two identifiers are English and German, by name and locale, then by
// the texts, then the first two; or the ones the user names.
std::optional<Languages> chooseIdentifiers(
    const std::vector<std::pair<std::string, std::string>>& ids,  // id, name/locale
    const std::vector<std::string>& localeNames, const std::map<std::string, LanguageScore>& scores,
    const ReadOptions& options, WordList& list, Text& error) {
  // These lists run parallel to `ids`, and localeNames must be as long as `ids` too. A language
  // counts as usable unless its name or its locale names some other language.
  std::vector<std::string> names;
  std::vector<LanguageScore> sc;
  std::vector<bool> usable;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    // The locale counts as much as the name: KWordQuiz writes "English",
    // Parley "en".
    std::string n = ids[k].second;
    if (languageOfName(n) == NamedLanguage::kNone && k < localeNames.size()) {
      n = localeNames[k];
    }
    names.push_back(n);
    auto it = scores.find(ids[k].first);
    sc.push_back(it == scores.end() ? LanguageScore{} : it->second);
    usable.push_back(!namesOtherLanguage(ids[k].second) &&
                     !(k < localeNames.size() && namesOtherLanguage(localeNames[k])));
    list.fields.push_back(ids[k].second.empty() ? localeNames[k] : ids[k].second);
  }
  // The 100 stands in as the row count: names of the weak kind, Front and Back, are swapped only
  // if the leans of the two texts differ by more than 0.1 * 100 = 10.
  ColumnChoice c = chooseColumns(names, sc, usable, 100);
  // What the user names replaces the choice made above, even for a column marked unusable. The
  // displayed names are searched first, then the locales; an empty wish changes nothing.
  auto given = [&](const std::string& want, int& into) {
    if (want.empty()) {
      return true;
    }
    into = columnNamed(list.fields, want);
    if (into < 0) {
      into = columnNamed(localeNames, want);
    }
    return into >= 0;
  };
  if (!given(options.englishField, c.english) || !given(options.germanField, c.german)) {
    error = "die angegebene Sprache gibt es in der Datei nicht"_cp;
    return std::nullopt;
  }
  // Also catches a user who gave the same language for both sides. With two or more identifiers
  // the message can name the first two, as `fields` has an entry for each.
  if (c.english < 0 || c.german < 0 || c.english == c.german) {
    error = ids.size() < 2
                ? Text("die Datei hat nur eine Sprache; gebraucht werden Englisch und Deutsch"_cp)
                : "die Datei hat nicht Englisch und Deutsch, sondern "_cp +
                      shownName(list.fields[0]) + " und "_cp + shownName(list.fields[1]);
    return std::nullopt;
  }
  list.englishField = list.fields[c.english];
  list.germanField = list.fields[c.german];
  return Languages{ids[c.english].first, ids[c.german].first};
}

// Digits only and at most nine of them, so std::stol can neither throw nor overflow. A sign, a
// point or an empty text gives the fallback, and a negative result can come from there alone.
long numberOr(std::string_view s, long fallback) {
  std::string t = tidy(s);
  if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) {
    return fallback;
  }
  return std::stol(t);
}

// The box is capped at 7, which historyOf turns into seven answers over 63 days. A date that
// cannot be read becomes 0, which historyOf takes as now. Without a box and a count there is
// nothing to tell, and the grade is dropped.
void readGrade(const Node& g, Direction d, WordPair& p) {
  LeitnerGrade lg;
  lg.box = static_cast<int>(std::min(7L, numberOr(g.childText("currentgrade"), 0)));
  lg.count = numberOr(g.childText("count"), 0);
  lg.errors = numberOr(g.childText("errorcount"), 0);
  lg.timeMs = isoDateMs(g.childText("date")).value_or(0);
  lg.direction = d;
  if (lg.box > 0 || lg.count > 0) {
    p.grades.push_back(lg);
  }
}

// Goes over the tree several times, because the languages must be settled before a pair can be
// built: identifiers first, then a sample of the texts, the choice, the lessons, and at last the
// entries. Unit numbers are places in list.unitNames counted from 1, with 0 for an entry in no
// lesson.
ReadResult readVersion2(const Node& root, const ReadOptions& options) {
  ReadResult result;
  WordList& list = result.list;
  list.format = Format::kKvtml;
  list.detail = "KVTML 2"_cp;
  std::vector<std::pair<std::string, std::string>> ids;
  std::vector<std::string> locales;
  if (const Node* idents = root.child("identifiers")) {
    for (const auto& id : idents->children) {
      if (id->name == "identifier") {
        ids.emplace_back(std::string(id->attribute("id")), id->childText("name"));
        locales.push_back(id->childText("locale"));
      }
    }
  }
  const Node* entries = root.child("entries");
  std::map<std::string, LanguageScore> scores;
  if (entries) {
    int n = 0;
    for (const auto& e : entries->children) {
      // Only the first 500 entries are scored, enough of a sample without going through the texts
      // of a large file twice.
      if (e->name != "entry" || ++n > 500) {
        continue;
      }
      for (const auto& t : e->children) {
        if (t->name == "translation") {
          scores[std::string(t->attribute("id"))].add(t->childText("text"));
        }
      }
    }
  }
  Text error;
  auto langs = chooseIdentifiers(ids, locales, scores, options, list, error);
  if (!langs) {
    return ReadResult::failed(error);
  }
  // Lessons: each container that holds entries is a unit, named by its
  // path; an entry in several takes the first.
  std::map<std::string, int> unitOfEntry;
  if (const Node* lessons = root.child("lessons")) {
    std::vector<std::pair<const Node*, std::string>> stack;
    // Pushed in reverse, here and for the inner containers, so that the stack yields them in the
    // order of the file. That order decides which lesson is the first for an entry listed in
    // several.
    for (auto it = lessons->children.rbegin(); it != lessons->children.rend(); ++it) {
      if ((*it)->name == "container") {
        stack.emplace_back(it->get(), "");
      }
    }
    while (!stack.empty()) {
      // Copied, not referenced: pop_back destroys the element.
      auto [c, parent] = stack.back();
      stack.pop_back();
      std::string name = c->childText("name");
      std::string path = parent;
      path += parent.empty() ? "" : " / ";
      path += name;
      int unit = 0;
      for (const auto& e : c->children) {
        if (e->name == "entry") {
          // The unit is made at the first entry, so a container that merely groups others gets
          // none but still appears in their paths, as in "Tiere / Hunde".
          if (unit == 0) {
            list.unitNames.push_back(path.empty() ? "Lektion" : path);
            unit = static_cast<int>(list.unitNames.size());
          }
          // emplace leaves an existing value alone, which keeps the first lesson.
          unitOfEntry.emplace(std::string(e->attribute("id")), unit);
        }
      }
      for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        if ((*it)->name == "container") {
          stack.emplace_back(it->get(), path);
        }
      }
    }
  }
  // Missing entries are no failure: the result has languages and perhaps units, but no pairs.
  if (!entries) {
    return result;
  }
  for (const auto& e : entries->children) {
    if (e->name != "entry") {
      continue;
    }
    std::string id(e->attribute("id"));
    std::string where = "Eintrag " + id;
    if (tidy(e->childText("deactivated")) == "true") {
      list.skipped.push_back({where, "abgeschaltet (deactivated)"_cp});
      continue;
    }
    WordPair p;
    p.where = where;
    const Node* en = nullptr;
    const Node* de = nullptr;
    for (const auto& t : e->children) {
      if (t->name != "translation") {
        continue;
      }
      std::string_view tid = t->attribute("id");
      if (tid == langs->english) {
        en = t.get();
      } else if (tid == langs->german) {
        de = t.get();
      }
    }
    p.english = en ? textOfPlain(en->childText("text")) : std::string();
    p.german = de ? textOfPlain(de->childText("text")) : std::string();
    // Also covers a missing translation, whose text is empty. Past this point neither `en` nor
    // `de` is null, and the grade loop below relies on that.
    if (p.english.empty() || p.german.empty()) {
      list.skipped.push_back({where, p.english.empty() ? "der englische Text fehlt"_cp
                                                       : "der deutsche Text fehlt"_cp});
      continue;
    }
    // A translation's grade is how well it was known when asked for: the
    // German one's is English → German, unless fromid says otherwise.
    for (const Node* t : {en, de}) {
      for (const auto& g : t->children) {
        if (g->name != "grade") {
          continue;
        }
        std::string_view from = g->attribute("fromid");
        bool toGerman = t == de;
        if (!from.empty()) {
          toGerman = from == langs->english;
        }
        readGrade(*g, toGerman ? Direction::kEnglishToGerman : Direction::kGermanToEnglish, p);
      }
    }
    auto u = unitOfEntry.find(id);
    p.unit = u == unitOfEntry.end() ? 0 : u->second;
    list.pairs.push_back(std::move(p));
  }
  return result;
}

// Version 1 has no list of identifiers, so the l= codes serve as ids, names and locales at once.
// English may stand in <o> or in <t>; `swapped` records the second case, and the entries are read
// accordingly.
ReadResult readVersion1(const Node& root, const ReadOptions& options) {
  ReadResult result;
  WordList& list = result.list;
  list.format = Format::kKvtml;
  list.detail = "KVTML 1"_cp;
  // Languages: the l= of the first <o> and <t>; "o" and "t" when absent.
  std::string lo = "o", lt = "t";
  std::map<std::string, LanguageScore> scores;
  int n = 0;
  for (const auto& e : root.children) {
    if (e->name != "e") {
      continue;
    }
    const Node* o = e->child("o");
    const Node* t = e->child("t");
    // Only the first <e> is asked; the codes found there hold for the whole file.
    if (n == 0) {
      if (o && !o->attribute("l").empty()) {
        lo = std::string(o->attribute("l"));
      }
      if (t && !t->attribute("l").empty()) {
        lt = std::string(t->attribute("l"));
      }
    }
    if (++n <= 500) {
      scores[lo].add(o ? o->text : "");
      scores[lt].add(t ? t->text : "");
    }
  }
  Text error;
  auto langs = chooseIdentifiers({{lo, lo}, {lt, lt}}, {lo, lt}, scores, options, list, error);
  if (!langs) {
    return ReadResult::failed(error);
  }
  const bool swapped = langs->english == lt;
  std::map<long, int> unitOf;
  if (const Node* lessons = root.child("lesson")) {
    for (const auto& d : lessons->children) {
      if (d->name == "desc") {
        // The name is stored even if its number is a repeat, so the size of unitNames is the right
        // unit number for the one just added. With a repeated number the first lesson keeps the
        // entries.
        list.unitNames.push_back(tidy(d->text));
        unitOf.emplace(numberOr(d->attribute("no"), -1), static_cast<int>(list.unitNames.size()));
      }
    }
  }
  int count = 0;
  for (const auto& e : root.children) {
    if (e->name != "e") {
      continue;
    }
    // Counts skipped entries as well, so the number is the place in the file.
    std::string where = "Eintrag " + std::to_string(++count);
    const Node* o = e->child("o");
    const Node* t = e->child("t");
    WordPair p;
    p.english = textOfPlain(swapped ? (t ? t->text : "") : (o ? o->text : ""));
    p.german = textOfPlain(swapped ? (o ? o->text : "") : (t ? t->text : ""));
    if (p.english.empty() || p.german.empty()) {
      list.skipped.push_back({where, p.english.empty() ? "der englische Text fehlt"_cp
                                                       : "der deutsche Text fehlt"_cp});
      continue;
    }
    long m = numberOr(e->attribute("m"), -1);
    auto u = unitOf.find(m);
    if (u != unitOf.end()) {
      p.unit = u->second;
    } else if (m >= 0) {
      // A lesson number without a description gets a unit named by the number itself. It is
      // entered in the map, so later entries with the same number join it.
      list.unitNames.push_back(std::to_string(m));
      p.unit = static_cast<int>(list.unitNames.size());
      unitOf.emplace(m, p.unit);
    }
    p.where = std::move(where);
    list.pairs.push_back(std::move(p));
  }
  return result;
}

}  // namespace

// Parses the whole text at once into a tree, then hands it to the reader for its version. The size
// is checked first, which also keeps the length within the int that XML_Parse takes. A file
// without a version attribute is read as version 1.
ReadResult readKvtml(std::string_view bytes, const ReadOptions& options) {
  if (bytes.size() > kMaxFileBytes) {
    return ReadResult::failed("die Datei ist größer als 100 MB"_cp);
  }
  Builder b;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) {
    return ReadResult::failed("nicht genug Arbeitsspeicher für den XML-Leser"_cp);
  }
  // onStart needs the parser to be able to stop it.
  b.parser = parser;
  XML_SetUserData(parser, &b);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  // Documents without external parts only: nothing is fetched from outside.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  const bool parsed =
      XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  Text why;
  // The two limits are asked first: a stopped parser also counts as not parsed, and expat would
  // then report just that it was aborted.
  if (b.tooMany) {
    why = "die Datei hat mehr als 3 Millionen XML-Elemente"_cp;
  } else if (b.tooDeep) {
    why = "das XML ist tiefer als 200 Ebenen verschachtelt"_cp;
  } else if (!parsed) {
    why = "kein gültiges XML (Zeile "_cp +
          Text::number(static_cast<long>(XML_GetCurrentLineNumber(parser))) + ": "_cp +
          Text::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))) + ")"_cp;
  }
  // Freed after the message is made, since line and error code are read from the parser. The tree
  // belongs to the Builder and stays.
  XML_ParserFree(parser);
  if (!why.empty()) {
    return ReadResult::failed(why);
  }
  if (!b.root || b.root->name != "kvtml") {
    return ReadResult::failed("XML, aber keine KVTML-Datei (das Wurzelelement ist "_cp +
                              shownName(b.root ? b.root->name : "") + ", nicht kvtml)"_cp);
  }
  std::string_view version = b.root->attribute("version");
  if (version.starts_with("2")) {
    return readVersion2(*b.root, options);
  }
  if (!version.empty() && !version.starts_with("1")) {
    return ReadResult::failed("KVTML in der unbekannten Version "_cp + shownName(version));
  }
  return readVersion1(*b.root, options);
}

}  // namespace vok::exchange
