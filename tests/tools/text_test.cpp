// voktaris-db's text handling: strict UTF-8, the escaping of quoted input,
// the CSV writer and reader, and the messages about an import file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "csv.h"
#include "message.h"
#include "utf8.h"
#include "words.h"

namespace vok::dbtool {
namespace {

struct EscapeCase {
  const char* what;
  std::string in, out;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.what; }

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

// A CSV field holding ESC [31m ... ESC ] 0;... BEL was echoed to the
// terminal byte for byte, and so were DEL, C1 controls and bytes that are
// not UTF-8.
TEST_P(Escaping, ShowsControlAndInvalidBytesAsEscapes) {
  EXPECT_EQ(escaped(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    ::testing::Values(EscapeCase{"plain words", "Größe, 3 €", "Größe, 3 €"},
                      EscapeCase{"colour and title sequences", "\x1b[31mrot\x1b]0;x\x07",
                                 "\\x1b[31mrot\\x1b]0;x\\x07"},
                      EscapeCase{"tab, line feed, carriage return", "a\tb\nc\r", "a\\tb\\nc\\r"},
                      EscapeCase{"a backslash", "a\\b", "a\\\\b"},
                      EscapeCase{"DEL", "x\x7fy", "x\\x7fy"},
                      EscapeCase{"C1 control NEL and CSI", "\xc2\x85\xc2\x9b", "\\x85\\x9b"},
                      EscapeCase{"a Latin-1 byte", "\xc4pfel", "\\xc4pfel"},
                      EscapeCase{"0xFF", "\xff", "\\xff"},
                      EscapeCase{"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
                      EscapeCase{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"a sequence cut short", "ab\xe2\x82", "ab\\xe2\\x82"},
                      EscapeCase{"a right-to-left override",
                                 "a\xe2\x80\xae"
                                 "b",
                                 "a\\u{202e}b"},
                      EscapeCase{"the invisible marks of direction and a byte order mark",
                                 "a\xe2\x80\x8f"
                                 "b\xd8\x9c"
                                 "c\xef\xbb\xbf"
                                 "d",
                                 "a\\u{200f}b\\u{061c}c\\u{feff}d"},
                      EscapeCase{"a zero width space, a soft hyphen and a tag",
                                 "a\xe2\x80\x8b"
                                 "b\xc2\xad"
                                 "c\xf3\xa0\x80\x81"
                                 "d",
                                 "a\\u{200b}b\\xadc\\u{e0001}d"},
                      EscapeCase{"a NUL byte", std::string("a\0b", 3), "a\\x00b"}));

TEST(StrictUtf8, FindsTheFirstByteThatIsNotUtf8) {
  EXPECT_EQ(firstInvalidUtf8("unit,english\n1,\xc3\xa4,x"), std::nullopt);
  EXPECT_EQ(firstInvalidUtf8("ab\xe4"), 2u);
  EXPECT_EQ(firstInvalidUtf8("\xf4\x90\x80\x80"), 0u) << "above U+10FFFF";
  EXPECT_EQ(firstInvalidUtf8("ok\xf0\x9f\x98"), 2u) << "cut at the end";
}

// csvLine() wrote a field that starts with the bytes of a byte order mark
// unquoted; at the start of a file the reader skips those bytes, so the
// field did not read back as written (found by the CSV fuzz target).
TEST(Csv, AFieldStartingLikeAByteOrderMarkReadsBackAsWritten) {
  std::vector<std::string> fields = {"\xEF\xBB\xBFUnit", "x"};
  std::string line = csvLine(fields);
  EXPECT_EQ(line, "\"\xEF\xBB\xBFUnit\",x");
  CsvResult back = parseCsv(line + "\n");
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0].fields, fields);
}

TEST(Csv, WrittenFieldsReadBackWithTheirLines) {
  const std::vector<std::vector<std::string>> rows = {{"unit", "english", "german"},
                                                      {"1", "yes, please", "ja, bitte"},
                                                      {"2", "say \"hi\"", " padded "},
                                                      {"3", "two\nlines", "x"},
                                                      {"4", "a", "b"}};
  std::string text;
  for (const auto& r : rows) {
    text += csvLine(r) + "\r\n";
  }
  CsvResult back = parseCsv(text);
  ASSERT_TRUE(back.error.empty()) << back.error;
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back.rows[i].fields, rows[i]);
  }
  EXPECT_EQ(back.rows[4].line, 6) << "the quoted line break counts";
}

// One row is read into again and again: each time it holds that line's
// fields only, however many the line before had.
TEST(Csv, ARowReadIntoAgainHoldsOnlyItsOwnFields) {
  CsvReader reader("a,b,c,d\n1,2\n\"x\",,\nlast\n\"q,\"\"q\",\"\"\n");
  const std::vector<std::vector<std::string>> want = {
      {"a", "b", "c", "d"}, {"1", "2"}, {"x", "", ""}, {"last"}, {"q,\"q", ""}};
  CsvRow row;
  for (const auto& fields : want) {
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, fields);
  }
  EXPECT_FALSE(reader.next(row));
  EXPECT_TRUE(reader.error().empty());
}

// The words keep their texts one after the other in one string: each
// word's texts are its own, trimmed and in code page 437, whatever mix of
// ASCII and other characters they hold.
TEST(ImportFile, EachWordHasItsOwnTextsInCodePage437) {
  WordsResult r = readWords("in.csv",
                            "unit,english,german\n"
                            "1,  street ,Stra\xc3\x9f"
                            "e\n"
                            "22,\xc3\xa9t\xc3\xa9,Sommer\n"
                            "0,a b c,\xc3\xbc"
                            "ber Gr\xc3\xbc\xc3\x9f"
                            "e\n",
                            40, 40);
  ASSERT_TRUE(r.problems.empty()) << r.problems[0].utf8();
  ASSERT_EQ(r.words.size(), 3u);
  const std::vector<std::tuple<int, std::string, std::string>> want = {{1, "street",
                                                                        "Stra\xe1"
                                                                        "e"},
                                                                       {22, "\x82t\x82", "Sommer"},
                                                                       {0, "a b c",
                                                                        "\x81"
                                                                        "ber Gr\x81\xe1"
                                                                        "e"}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    const Word& w = r.words.list[k];
    EXPECT_EQ(w.unit, std::get<0>(want[k]));
    EXPECT_EQ(r.words.english(w), std::get<1>(want[k]));
    EXPECT_EQ(r.words.german(w), std::get<2>(want[k]));
    EXPECT_EQ(w.line, static_cast<int>(k) + 2);
  }
}

struct FileCase {
  const char* what;
  std::string csv;
  std::string says;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.what; }

class ImportFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImportFile, SaysWhatIsWrongWithItsLineAndNoRawControlByte) {
  WordsResult r =
      readWords("in.csv", "unit,english,german\n1,cat,Katze\n" + GetParam().csv, 40, 40);
  EXPECT_TRUE(r.words.empty());
  ASSERT_EQ(r.problems.size(), 1u);
  const std::string& m = r.problems[0].utf8();
  EXPECT_EQ(m, GetParam().says);
  for (char c : m) {
    auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "raw byte " << int(b) << " in " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportFile,
    ::testing::Values(
        // A Latin-1 file was reported as "character not in code page 437"
        // with the raw byte.
        FileCase{"a Latin-1 file", "2,apple,\xc4pfel\n",
                 "in.csv, Zeile 3: keine UTF-8-Datei: das Byte \\xc4 an Stelle 9 ist kein UTF-8 "
                 "(vielleicht Latin-1 oder Windows-1252?). Bitte als UTF-8 speichern."},
        FileCase{"0xFF", "2,x\xff,y\n",
                 "in.csv, Zeile 3: keine UTF-8-Datei: das Byte \\xff an Stelle 4 ist kein UTF-8 "
                 "(vielleicht Latin-1 oder Windows-1252?). Bitte als UTF-8 speichern."},
        FileCase{"terminal sequences", "2,\x1b[31mred\x1b]0;title\x07,rot\n",
                 "in.csv, Zeile 3: im englischen Text: das Steuerzeichen \\x1b ist in einer "
                 "Vokabel nicht möglich."},
        // A line break inside quotes was "das Zeichen Steuerzeichen".
        FileCase{"a line break inside quotes", "2,\"two\nlines\",zwei\n",
                 "in.csv, Zeile 3: im englischen Text: ein Zeilenumbruch (\\n) ist in einer "
                 "Vokabel nicht möglich."},
        FileCase{"DEL", "2,x,y\x7f\n",
                 "in.csv, Zeile 3: im deutschen Text: das Steuerzeichen \\x7f ist in einer "
                 "Vokabel nicht möglich."},
        FileCase{"a C1 control",
                 "2,x,\xc2\x9b"
                 "2J\n",
                 "in.csv, Zeile 3: im deutschen Text: das Steuerzeichen \\x9b ist in einer "
                 "Vokabel nicht möglich."},
        FileCase{"a character code page 437 lacks", "2,euro,\xe2\x82\xac\n",
                 "in.csv, Zeile 3: im deutschen Text: das Zeichen „€“ gibt es in Codepage 437 "
                 "nicht."},
        FileCase{"a unit with an escape", "\x1b[2J,x,y\n",
                 "in.csv, Zeile 3: die Unit „\\x1b[2J“ ist keine Zahl von 0 bis 9999."}));

TEST(ImportFile, AFileNameWithControlBytesIsEscapedToo) {
  WordsResult r = readWords("a\x1b]0;x\x07.csv", "english,german\n", 40, 40);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].utf8(),
            "a\\x1b]0;x\\x07.csv, Zeile 1: Die Kopfzeile muss „unit,english,german“ lauten.");
}

}  // namespace
}  // namespace vok::dbtool
