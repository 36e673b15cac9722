// The readers: HTML fields to text, pasted lists and Anki's text export,
// KVTML 1 and 2, and Anki packages of all three generations built from
// the published schemas; the files each must refuse, with why.
#include "exchange/readers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

#include "anki_builder.h"
#include "platform/cp437.h"

namespace vok::exchange {
namespace {

using namespace vok::literals;
using testing::Collection;
using testing::Generation;
using testing::Note;
using testing::NoteType;
using testing::packageOf;

std::string utf8(const Text& t) { return t.utf8(); }

// The part of a WordPair that most tests compare. Leaving out place, grades and reviews lets a
// whole list be checked against a literal in one EXPECT_EQ; unit counts from 1 into unitNames, and
// 0 means none.
struct Pair {
  std::string english, german;
  int unit;
  bool operator==(const Pair&) const = default;
};
// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as Pair;
// otherwise a failure would print the raw bytes of the object.
void PrintTo(const Pair& p, std::ostream* os) {
  *os << "{" << p.english << ", " << p.german << ", " << p.unit << "}";
}

std::vector<Pair> pairsOf(const WordList& l) {
  std::vector<Pair> out;
  for (const WordPair& p : l.pairs) {
    out.push_back({p.english, p.german, p.unit});
  }
  return out;
}

// Gives no format, so the tests that read this way also depend on the format being recognised by
// content. A test that needs a certain reader calls readVocabularyFile itself.
ReadResult read(std::string_view bytes, const ReadOptions& o = {}) {
  return readVocabularyFile(bytes, std::nullopt, o);
}

// --- HTML and markup ---

struct HtmlCase {
  // One field as Anki stores it, and the plain text that has to be left of it.
  const char* in;
  const char* out;
};
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.in; }
class HtmlText : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlText, LeavesOnlyTheText) {
  // The field travels as the first column of a small Anki text export. The html line turns the
  // markup handling on, the columns line says which side is English, and the x fills the German
  // side, because a row needs two columns to become a pair.
  ReadResult r = read(std::string("#separator:tab\n#html:true\n#columns:English\tGerman\n") +
                      GetParam().in + "\tx\n");
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  ASSERT_EQ(r.list.pairs.size(), 1u);
  EXPECT_EQ(r.list.pairs[0].english, GetParam().out);
}

// Line breaks and block ends become "; ", but only between texts: an empty block or one that held
// just a sound leaves no separator. A cloze keeps its answer and loses the hint, a run of fixed
// blanks shrinks to one blank, and an entity with an unknown name stays as written. &#228; and
// &#xFC; are ä and ü, once in decimal and once in hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Fields, HtmlText,
    ::testing::Values(HtmlCase{"Stra&szlig;e &amp; Weg", "Straße & Weg"},
                      HtmlCase{"<div>house</div><div>home</div>", "house; home"},
                      HtmlCase{"to go<br>went<br />gone", "to go; went; gone"},
                      HtmlCase{"<b>bold</b>&nbsp;&nbsp;text", "bold text"},
                      HtmlCase{"cat [sound:cat.mp3]", "cat"},
                      HtmlCase{"{{c1::Katze::animal}} meows", "Katze meows"},
                      HtmlCase{"&#228;&#xFC;&unknown;", "äü&unknown;"},
                      HtmlCase{"<style>p{color:red}</style>dog", "dog"},
                      HtmlCase{"<img src=\"a.jpg\">bird", "bird"},
                      HtmlCase{"<div><br></div>owl<div></div>", "owl"},
                      HtmlCase{"<div>[sound:a.mp3]</div><div>eagle</div>", "eagle"}));

// --- Lists and Anki's text export ---

TEST(TextList, FindsTheSeparatorAndTheHeader) {
  // The first three texts begin with a header line that must not turn into a pair; the fourth has
  // none, and its first line must not be taken for one. All four therefore give the same two
  // pairs.
  const std::pair<const char*, const char*> cases[] = {
      {"english\tgerman\ncat\tKatze\ndog\tHund\n", "Tabulator"},
      {"Englisch;Deutsch\ncat;Katze\ndog;Hund\n", "Semikolon"},
      {"English,German\ncat,Katze\ndog,Hund\n", "Komma"},
      {"cat|Katze\ndog|Hund\n", "senkrechter Strich"},
  };
  for (const auto& [text, sep] : cases) {
    ReadResult r = read(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.list.format, Format::kTextList);
    EXPECT_NE(utf8(r.list.detail).find(sep), std::string::npos) << text;
    EXPECT_EQ(pairsOf(r.list), (std::vector<Pair>{{"cat", "Katze", 0}, {"dog", "Hund", 0}}))
        << text;
  }
}

TEST(TextList, TellsGermanFromEnglishByTheTexts) {
  // No header says which column is which, so the articles and the umlaut have to decide. Columns
  // without a name are called by their number, counted from 1, hence "Spalte 2".
  ReadResult r = read("die Katze\tthe cat\nder Hund\tthe dog\nschön\tbeautiful\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.list.englishField, "Spalte 2");
  EXPECT_EQ(r.list.pairs[0].english, "the cat");
  EXPECT_EQ(r.list.pairs[0].german, "die Katze");
  ReadOptions o;
  // With no header the options may give a column by its number. The choice here is the reverse of
  // what the texts suggest, so the test would notice if the guess still won.
  o.englishField = "1";
  o.germanField = "2";
  r = read("die Katze\tthe cat\n", o);
  EXPECT_EQ(r.list.pairs[0].english, "die Katze") << "the user's choice holds";
}

TEST(TextList, ReadsAnkisHeaderLinesDecksAndQuotes) {
  ReadResult r = read(
      "#separator:Semicolon\n#html:true\n#deck column:3\n#tags column:4\n"
      "\"yes; please\";\"ja&nbsp;bitte\";Englisch::Lektion 1;tag1\n"
      "\"say \"\"hi\"\"\";sag hallo;Englisch::Lektion 2;\n"
      "lonely\n");
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  EXPECT_EQ(r.list.format, Format::kAnkiText);
  EXPECT_EQ(pairsOf(r.list),
            (std::vector<Pair>{{"yes; please", "ja bitte", 1}, {"say \"hi\"", "sag hallo", 2}}));
  EXPECT_EQ(r.list.unitNames,
            (std::vector<std::string>{"Englisch::Lektion 1", "Englisch::Lektion 2"}));
  ASSERT_EQ(r.list.skipped.size(), 1u);
  EXPECT_EQ(r.list.skipped[0].where, "Zeile 7");
}

// As Anki 2.1.55 and later export notes with their note type and deck.
TEST(TextList, LeavesOutTheNotetypeDeckAndTagsColumns) {
  // Note type, deck and tags take columns 1, 2 and 5, so the words must come from the other two.
  // These keep their place in the file as their names, 3 and 4, and are not counted afresh.
  ReadResult r = read(
      "#separator:tab\n#html:true\n#notetype column:1\n#deck column:2\n#tags column:5\n"
      "Basic\tEnglisch::Tiere\tthe cat\tdie Katze\tanimal\n"
      "Basic\tEnglisch::Essen\tthe bread\tdas Brot\t\n");
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  EXPECT_EQ(r.list.englishField, "Spalte 3");
  EXPECT_EQ(r.list.germanField, "Spalte 4");
  EXPECT_EQ(pairsOf(r.list),
            (std::vector<Pair>{{"the cat", "die Katze", 1}, {"the bread", "das Brot", 2}}));
  EXPECT_EQ(r.list.unitNames, (std::vector<std::string>{"Englisch::Tiere", "Englisch::Essen"}));
}

TEST(TextList, RefusesWhatCannotBeRead) {
  // 0xE4 is ä in Latin-1 and followed by an s it cannot be UTF-8; the message has to name the
  // line. The text with the zero byte is given with its length of 11, since a string made from the
  // literal alone would end after "cat".
  const std::pair<std::string, const char*> cases[] = {
      {"cat\tKatze\n\"open\tquote\n", "Zeile 2: ein Anführungszeichen wird nicht geschlossen"},
      {"cat\tKatze\nKa\xE4se\tcheese\n", "Zeile 2: keine UTF-8-Datei"},
      {std::string("cat\0\tKatze\n", 11), "Nullbytes"},
      {"one\n", "keine zwei Spalten"},
  };
  for (const auto& [text, says] : cases) {
    ReadResult r = read(text);
    EXPECT_FALSE(r.ok()) << says;
    EXPECT_NE(utf8(r.error).find(says), std::string::npos) << utf8(r.error);
  }
}

// The name of the file plays no part. A byte order mark and blanks before the XML are passed over,
// and the program's own CSV is known by its column names in either case and in either order. The
// unit column is what sets it apart: "English,German" alone is read as a plain list in the test of
// separators above.
TEST(Detect, KnowsEachFormatByItsContent) {
  EXPECT_EQ(detectFormat("PK\x03\x04rest"), Format::kAnkiPackage);
  EXPECT_EQ(detectFormat("\xEF\xBB\xBF  <?xml version=\"1.0\"?><kvtml/>"), Format::kKvtml);
  EXPECT_EQ(detectFormat("#separator:tab\na\tb\n"), Format::kAnkiText);
  EXPECT_EQ(detectFormat("unit,english,german\n1,a,b\n"), Format::kVoktarisCsv);
  EXPECT_EQ(detectFormat("English,German,Unit\na,b,1\n"), Format::kVoktarisCsv);
  EXPECT_EQ(detectFormat("cat;Katze\n"), Format::kTextList);
}

// --- KVTML ---

constexpr const char* kKvtml2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE kvtml PUBLIC "kvtml2.dtd" "http://edu.kde.org/kvtml/kvtml2.dtd">
<kvtml version="2.0">
  <identifiers>
    <identifier id="0"><name>Deutsch</name><locale>de</locale></identifier>
    <identifier id="1"><name>Englisch</name><locale>en</locale></identifier>
  </identifiers>
  <entries>
    <entry id="0">
      <translation id="0"><text>Katze</text></translation>
      <translation id="1"><text>cat</text>
        <grade fromid="0"><currentgrade>3</currentgrade><count>5</count><errorcount>1</errorcount>
          <date>2020-02-03T04:05:06</date></grade></translation>
    </entry>
    <entry id="1">
      <translation id="0"><text>Hund</text>
        <grade><currentgrade>1</currentgrade><count>1</count></grade></translation>
      <translation id="1"><text>dog</text></translation>
    </entry>
    <entry id="2"><translation id="0"><text>allein</text></translation></entry>
    <entry id="3">
      <translation id="0"><text>Maus</text></translation>
      <translation id="1"><text>mouse</text></translation>
    </entry>
  </entries>
  <lessons>
    <container><name>Tiere</name>
      <entry id="0"/>
      <container><name>Haustiere</name><entry id="1"/><entry id="0"/></container>
    </container>
  </lessons>
</kvtml>)";

TEST(Kvtml, Version2TakesLanguagesLessonsAndGrades) {
  ReadResult r = read(kKvtml2);
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  EXPECT_EQ(r.list.englishField, "Englisch");
  // Entry 0 is in both lessons and keeps the first, Tiere. The nested lesson is a unit of its own,
  // named with its parent. The mouse is in no lesson and gets 0, and entry 2 has no English text,
  // so it is skipped under its id and does not shift the others.
  EXPECT_EQ(pairsOf(r.list),
            (std::vector<Pair>{{"cat", "Katze", 1}, {"dog", "Hund", 2}, {"mouse", "Maus", 0}}));
  EXPECT_EQ(r.list.unitNames, (std::vector<std::string>{"Tiere", "Tiere / Haustiere"}));
  ASSERT_EQ(r.list.skipped.size(), 1u);
  EXPECT_EQ(r.list.skipped[0].where, "Eintrag 2");
  ASSERT_EQ(r.list.pairs[0].grades.size(), 1u);
  const LeitnerGrade& g = r.list.pairs[0].grades[0];
  EXPECT_EQ(g.box, 3);
  EXPECT_EQ(g.count, 5);
  EXPECT_EQ(g.errors, 1);
  // The date in the file has no time zone and is taken as local time, so the expected value is
  // worked out by mktime on the machine that runs the test; a fixed number would hold in one zone
  // only.
  std::tm local{};
  // Years count from 1900 and months from 0, so 120 and 1 are February 2020.
  local.tm_year = 120;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  // With -1 mktime finds out by itself whether summer time applied on that date.
  local.tm_isdst = -1;
  EXPECT_EQ(g.timeMs, static_cast<int64_t>(std::mktime(&local)) * 1000) << "local time";
  EXPECT_EQ(g.direction, Direction::kGermanToEnglish) << "asked from German, answered in English";
  // This grade is on the German text and has no fromid. With two languages the question can only
  // have come from the other one, so the direction is English to German.
  ASSERT_EQ(r.list.pairs[1].grades.size(), 1u);
  EXPECT_EQ(r.list.pairs[1].grades[0].direction, Direction::kEnglishToGerman);
}

TEST(Kvtml, Version1TakesOriginalTranslationAndLessonNumbers) {
  // The m of an entry refers to the no of a lesson. Only the first entry states its languages; the
  // later ones have the same two tags without them and must follow the first. The entry without m
  // comes in with unit 0.
  ReadResult r = read(R"(<?xml version="1.0"?>
<kvtml encoding="UTF-8">
 <lesson><desc no="1">Farben</desc><desc no="2">Zahlen</desc></lesson>
 <e m="1"><o l="de">rot</o><t l="en">red</t></e>
 <e m="2"><o>zwei</o><t>two</t></e>
 <e><o>ohne</o><t>without</t></e>
</kvtml>)");
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  EXPECT_EQ(pairsOf(r.list),
            (std::vector<Pair>{{"red", "rot", 1}, {"two", "zwei", 2}, {"without", "ohne", 0}}));
}

TEST(Kvtml, RefusesWhatIsNotAnEnglishGermanKvtml) {
  // Each document gets one step further than the one before: not KVTML at all, XML that breaks
  // off, an unknown version, a single language, and at last two languages that are the wrong ones.
  // The last case has no locale, so the languages have to be told by their names.
  const std::pair<const char*, const char*> cases[] = {
      {"<?xml version=\"1.0\"?><html><body/></html>", "keine KVTML-Datei"},
      {"<kvtml version=\"2.0\"><entries>", "kein gültiges XML (Zeile 1"},
      {"<kvtml version=\"7.0\"/>", "unbekannten Version 7.0"},
      {"<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>de</locale>"
       "</identifier></identifiers></kvtml>",
       "nur eine Sprache"},
      {"<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><name>French</name>"
       "</identifier><identifier id=\"1\"><name>English</name></identifier></identifiers>"
       "</kvtml>",
       "nicht Englisch und Deutsch, sondern French und English"},
  };
  for (const auto& [text, says] : cases) {
    ReadResult r = read(text);
    EXPECT_FALSE(r.ok()) << says;
    EXPECT_NE(utf8(r.error).find(says), std::string::npos) << utf8(r.error);
  }
}

// A tree of a deep or huge XML file would take the stack or gigabytes.
TEST(Kvtml, RefusesADeepOrHugeTreeBeforeBuildingIt) {
  std::string deep = "<kvtml version=\"2.0\">";
  // 250 levels are more than the 200 allowed, and none of them is closed. The depth has to be the
  // reported reason, not the missing end tags, which shows that it is noticed while the text is
  // still being gone through.
  for (int k = 0; k < 250; ++k) {
    deep += "<a>";
  }
  ReadResult r = read(deep);
  EXPECT_NE(r.error.utf8().find("tiefer als 200 Ebenen"), std::string::npos) << r.error.utf8();
  std::string wide = "<kvtml version=\"2.0\">";
  // One element above three million, all side by side, so the depth limit cannot be what stops it.
  // The document is well formed and only about 12 MB long; it is the number of elements that
  // counts.
  for (int k = 0; k < 3000001; ++k) {
    wide += "<a/>";
  }
  wide += "</kvtml>";
  r = read(wide);
  EXPECT_NE(r.error.utf8().find("mehr als 3 Millionen"), std::string::npos) << r.error.utf8();
}

TEST(Kvtml, NeverFetchesAnExternalEntity) {
  ReadResult r = read(R"(<?xml version="1.0"?>
<!DOCTYPE kvtml [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<kvtml version="2.0"><identifiers>
<identifier id="0"><locale>en</locale></identifier><identifier id="1"><locale>de</locale></identifier>
</identifiers><entries><entry id="0"><translation id="0"><text>a&x;</text></translation>
<translation id="1"><text>b</text></translation></entry></entries></kvtml>)");
  // Refusing the document and reading it without the entity are both right. Only the content of
  // the outside file must not turn up, and "root" is a word to be expected in that file on a Unix
  // system.
  if (r.ok()) {
    ASSERT_EQ(r.list.pairs.size(), 1u);
    EXPECT_EQ(r.list.pairs[0].english.find("root"), std::string::npos);
  }
}

// --- Anki packages ---

Collection vocabulary() {
  Collection c;
  c.types = {NoteType{
      .id = 7, .name = "Basic (and reversed card)", .fields = {"Deutsch", "Englisch", "Notiz"}}};
  // The decks are out of order, and the single colon in "Essen: Brot" belongs to the name and must
  // not be taken for the double colon between deck levels. No note is in Default, so it must not
  // become a unit.
  c.decks = {{1, "Default"}, {20, "Englisch::Tiere"}, {10, "Englisch::Essen: Brot"}};
  c.notes = {
      Note{.id = 100,
           .type = 7,
           .fields = {"die Katze", "the <b>cat</b>", ""},
           .deck = 20,
           .cards = 2},
      Note{
          .id = 101, .type = 7, .fields = {"das Brot", "bread [sound:bread.mp3]", "x"}, .deck = 10},
      Note{.id = 102, .type = 7, .fields = {"", "empty", ""}, .deck = 10},
  };
  // The id of an answer is also its time in milliseconds. Cards 1000 and 1001 are the two cards of
  // note 100, so their four answers form the history of the first pair; the last two entries must
  // not reach any pair.
  c.answers = {
      {.id = 1600000000000, .card = 1000, .ease = 1},
      {.id = 1600000100000, .card = 1000, .ease = 2},
      {.id = 1600000200000, .card = 1001, .ease = 3},
      {.id = 1600000300000, .card = 1001, .ease = 4},
      {.id = 1600000400000, .card = 1000, .ease = 0, .type = 4},  // a manual reschedule
      {.id = 1600000500000, .card = 4242, .ease = 3},             // a card that is gone
  };
  return c;
}

class Generations : public ::testing::TestWithParam<Generation> {};

// The same collection is packed in each of the three ways and has to give the same result, so a
// difference between the package formats cannot leak into the vocabulary.
TEST_P(Generations, ReadTheNotesDecksAndHistory) {
  ReadResult r = read(packageOf(vocabulary(), GetParam()));
  ASSERT_TRUE(r.ok()) << utf8(r.error);
  EXPECT_EQ(r.list.format, Format::kAnkiPackage);
  EXPECT_EQ(r.list.fields, (std::vector<std::string>{"Deutsch", "Englisch", "Notiz"}));
  EXPECT_EQ(r.list.englishField, "Englisch");
  EXPECT_EQ(r.list.germanField, "Deutsch");
  // The pairs follow the notes, but the units do not: the cat comes first and is in unit 2,
  // because Essen stands before Tiere in unitNames. Anyone changing the order of the units has to
  // change these numbers as well.
  EXPECT_EQ(pairsOf(r.list),
            (std::vector<Pair>{{"the cat", "die Katze", 2}, {"bread", "das Brot", 1}}));
  EXPECT_EQ(r.list.unitNames,
            (std::vector<std::string>{"Englisch::Essen: Brot", "Englisch::Tiere"}));
  ASSERT_EQ(r.list.skipped.size(), 1u);
  EXPECT_EQ(r.list.skipped[0].where, "Notiz 102");
  const auto& h = r.list.pairs[0].reviews;
  // Six answers less the manual reschedule and the one for the missing card.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].timeMs, 1600000000000);
  // Anki has four answer buttons and the grades here end at 3, so ease 3 and ease 4 both become 3.
  EXPECT_EQ((std::vector<int>{h[0].grade, h[1].grade, h[2].grade, h[3].grade}),
            (std::vector<int>{1, 2, 3, 3}));
  // Card 1 asks the first field (German): German → English; card 2 the other way.
  EXPECT_EQ(h[0].direction, Direction::kGermanToEnglish);
  EXPECT_EQ(h[2].direction, Direction::kEnglishToGerman);
  EXPECT_EQ(h[0].answerMs, 4000);
}

INSTANTIATE_TEST_SUITE_P(AllThree, Generations,
                         ::testing::Values(Generation::kLegacy1, Generation::kLegacy2,
                                           Generation::kLatest));

TEST(AnkiPackage, ChoosesFieldsByTheirTextsAndAsTold) {
  Collection c;  // Front/Back, with German on the front
  // The names Front and Back say nothing about the language, so the reader has to judge by the
  // texts of these six notes.
  for (int k = 0; k < 6; ++k) {
    c.notes.push_back(Note{
        .id = 10 + k,
        .fields = {"der schöne Hund " + std::to_string(k), "the nice dog " + std::to_string(k)}});
  }
  ReadResult r = read(packageOf(c, Generation::kLegacy2));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.list.englishField, "Back");
  EXPECT_EQ(r.list.pairs[0].english, "the nice dog 0");
  ReadOptions o;
  // Written in small letters although the field is called Front: field names given by the user
  // match in either case.
  o.englishField = "front";
  o.germanField = "Back";
  r = read(packageOf(c, Generation::kLegacy2), o);
  EXPECT_EQ(r.list.pairs[0].english, "der schöne Hund 0");
  // An unknown field name is not an error of the file. Reading succeeds with no pairs, and each of
  // the six notes is skipped with the missing field named, so the user can see what to correct.
  o.englishField = "Wort";
  r = read(packageOf(c, Generation::kLegacy2), o);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.list.pairs.empty());
  ASSERT_EQ(r.list.skipped.size(), 6u);
  EXPECT_EQ(utf8(r.list.skipped[0].why), "ihr Notiztyp hat kein Feld Wort");
}

TEST(AnkiPackage, SkipsClozeNotes) {
  Collection c;
  c.types = {NoteType{.id = 5, .name = "Cloze", .fields = {"Text", "Back Extra"}, .cloze = true}};
  // The text would give a usable word, but the note type decides: a cloze note is skipped with a
  // reason, and the package as a whole still reads well.
  c.notes = {Note{.id = 1, .type = 5, .fields = {"{{c1::Katze}} is cat", ""}}};
  ReadResult r = read(packageOf(c, Generation::kLegacy1));
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.list.pairs.empty());
  ASSERT_EQ(r.list.skipped.size(), 1u);
  EXPECT_EQ(utf8(r.list.skipped[0].why), "eine Lückentext-Notiz");
}

// A latest package's collection.anki2 holds only the note asking for a
// newer Anki; a reader that took it imported that one note.
TEST(AnkiPackage, NeverTakesTheDummyOfALatestPackage) {
  ReadResult r = read(packageOf(vocabulary(), Generation::kLatest));
  ASSERT_TRUE(r.ok());
  for (const WordPair& p : r.list.pairs) {
    EXPECT_EQ(p.english.find("update"), std::string::npos);
  }
  // The detail names the member that was really read, which proves the choice even if the text of
  // the dummy should change.
  EXPECT_NE(utf8(r.list.detail).find("collection.anki21b"), std::string::npos);
}

// The central directory's size of member 0 set to `size`.
std::string withDeclaredSize(std::string zip, uint32_t size) {
  // Takes the first central directory signature to be that of member 0. The uncompressed size
  // stands 24 bytes into this record, lowest byte first. Only the declared size changes while the
  // packed data stays small, and the caller's archive is left alone because zip is a copy.
  std::size_t cd = zip.find("PK\x01\x02");
  for (int k = 0; k < 4; ++k) {
    zip[cd + 24 + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
  }
  return zip;
}

TEST(AnkiPackage, RefusesBadPackagesWithTheReason) {
  using testing::sqliteOf;
  using testing::zipOf;
  using testing::zstdOf;
  Collection c = vocabulary();
  // The members called meta are two bytes of protobuf: 0x08 announces field 1 as a number, and the
  // next byte is the package version. Version 4 is unknown; version 3 calls for
  // collection.anki21b, which then is missing, is not compressed, or is cut off after 200 bytes.
  // 0xF0000000 declares 3.75 GiB and stays below 0xFFFFFFFF, which in a ZIP file refers to the
  // ZIP64 size instead.
  const std::pair<std::string, const char*> cases[] = {
      {"PK\x03\x04 but not really a zip", "keine ZIP-Datei"},
      {zipOf({{"readme.txt", "hello"}}), "ZIP-Datei ohne Anki-Sammlung"},
      {zipOf({{"collection.anki2", sqliteOf(c, 11, 99)}}), "unbekannten Schema 99"},
      {zipOf({{"collection.anki2", "not sqlite at all"}}), "keine SQLite-Datenbank"},
      {zipOf({{"collection.anki2", sqliteOf(c, 11)}, {"meta", std::string("\x08\x04", 2)}}),
       "neueren, unbekannten Format (Version 4)"},
      {zipOf({{"collection.anki2", sqliteOf(c, 11)}, {"meta", std::string("\x08\x03", 2)}}),
       "collection.anki21b fehlt"},
      {zipOf({{"collection.anki21b", sqliteOf(c, 18)}, {"meta", std::string("\x08\x03", 2)}}),
       "nicht zstd-komprimiert"},
      {zipOf({{"collection.anki21b", zstdOf(sqliteOf(c, 18)).substr(0, 200)},
              {"meta", std::string("\x08\x03", 2)}}),
       "abgeschnitten"},
      {withDeclaredSize(zipOf({{"collection.anki2", sqliteOf(c, 11)}}), 0xF0000000u), "ZIP-Bombe"},
  };
  for (const auto& [bytes, says] : cases) {
    // The format is given, so the refusal has to come from the package reader itself and not from
    // the recognition of the format.
    ReadResult r = readVocabularyFile(bytes, Format::kAnkiPackage, {});
    EXPECT_FALSE(r.ok()) << says;
    EXPECT_NE(utf8(r.error).find(says), std::string::npos) << says << ": " << utf8(r.error);
  }
}

}  // namespace
}  // namespace vok::exchange
