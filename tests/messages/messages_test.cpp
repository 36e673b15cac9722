// Every message the libraries hand to the user is code page 437.
//
// A UTF-8 literal slipped into a message shows as "f├╝r" on the screen. The
// text type keeps them out at compile time; this table of the messages each
// library can return checks the texts themselves: none may hold a UTF-8
// sequence, and none may be empty. The libraries that only return codes
// (help file, toolkit) have no messages of their own.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "store/structure.h"
#include "store/table.h"
#include "store/workspace.h"
#include "vocabulary/structure.h"
#include "vocabulary/validation.h"

using namespace vok;
using namespace vok::literals;
using namespace vok::store;

namespace {

// Whether the bytes hold a well-formed UTF-8 sequence of two or more bytes.
bool holdsUtf8(std::string_view s) {
  // Steps by one byte even past a failed candidate, so a real sequence starting inside a rejected
  // one is still found. Plain ASCII and the stray bytes outside the lead ranges are skipped at
  // once.
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes must follow. 0xC0, 0xC1 and anything above
    // 0xF4 cannot begin well-formed UTF-8, so they count as ordinary code page 437 bytes.
    int extra = b >= 0xC2 && b <= 0xDF   ? 1
                : b >= 0xE0 && b <= 0xEF ? 2
                : b >= 0xF0 && b <= 0xF4 ? 3
                                         : 0;
    if (extra == 0) {
      continue;
    }
    bool all = true;
    for (int k = 1; k <= extra; ++k) {
      // A continuation byte has the form 10xxxxxx, hence the mask. The length is tested first, so
      // a sequence cut off by the end of the text counts as none and nothing past the end is read.
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        all = false;
      }
    }
    if (all) {
      return true;
    }
  }
  return false;
}

// The table layout both message tests build on. The result is unwrapped without a check, so these
// six fields must stay a structure that make accepts.
Structure vocabularyStructure() {
  auto s = Structure::make({{"VOKTARIS", kText, 33, 0},
                            {"DEUTSCH", kText, 33, 0},
                            {"UNIT", kNumber, 4, 0},
                            {"NUMMER", kNumber, 5, 0},
                            {"DATUM", kDate, 8, 0},
                            {"GELERNT", kLogical, 1, 0}});
  return s.value();
}

// Collects the message of every failed status it is given.
struct Messages {
  // Pairs the description of the provoked failure with its message, so a failed check can name the
  // call it came from.
  std::vector<std::pair<std::string, Text>> all;
  void add(const std::string& what, const Status& st) {
    // The assertion leaves only this function: a call that unexpectedly succeeds is reported and
    // adds no entry, and the calling test goes on with its next case.
    ASSERT_FALSE(st.isOk()) << what << " did not fail";
    all.emplace_back(what, st.message());
  }
  template <typename T>
  void add(const std::string& what, const Result<T>& r) {
    add(what, r.status());
  }
};

TEST(Messages, TheCheckSeesUtf8ButNotUmlautsOfCodePage437) {
  EXPECT_TRUE(holdsUtf8("f\xC3\xBCr"));
  // The ß is the telling case. Its byte 0xE1 looks like the lead of a three-byte sequence, but the
  // 'e' after it (0x65) is no continuation byte; the ü is 0x81, below every lead byte.
  EXPECT_FALSE(holdsUtf8("für Straße"_cp));
}

TEST(Messages, TheSystemErrorsAreGermanCodePage437) {
  // Runs over the error numbers 1 to 133, and each must yield some text whether or not it is a
  // case of its own.
  for (int err = 1; err < 134; ++err) {
    Text t = Files::errorText(err);
    EXPECT_FALSE(t.empty()) << err;
    EXPECT_FALSE(holdsUtf8(t.bytes())) << err << ": " << t;
  }
  EXPECT_EQ(Files::errorText(ENOSPC), "Auf dem Datenträger ist nicht genug Platz."_cp);
}

TEST(Messages, NoStoreMessageHoldsUtf8) {
  MemoryFiles files;
  Messages m;
  m.add("missing table", Table::open(files, "FEHLT.DBF"));
  // Assigning to the bytes of a name puts a file of that content in memory, so damaged tables need
  // no disk.
  files.bytes("TEXT.DBF") = "Hallo, das ist keine Tabelle.";
  m.add("not a table", Table::open(files, "TEXT.DBF"));
  ASSERT_TRUE(Table::create(files, "V.DBF", vocabularyStructure()).isOk());
  // A copy of a sound table's bytes. Each damaged file below is made from it with one change, so
  // that change is what open must refuse.
  std::string header = files.bytes("V.DBF");
  // A dBASE header has 32 fixed bytes and then 32 for each field; 40 bytes end inside the first
  // field's entry.
  files.bytes("CUT.DBF") = header.substr(0, 40);
  m.add("header cut", Table::open(files, "CUT.DBF"));
  files.bytes("OLD.DBF") = header;
  // The first byte of a dBASE file names its version; the rest of the header stays sound.
  files.bytes("OLD.DBF")[0] = 0x04;
  m.add("other dBASE version", Table::open(files, "OLD.DBF"));

  m.add("no fields", Structure::make({}));
  m.add("bad field name", Structure::make({{"1X", kText, 5, 0}}));
  m.add("field twice", Structure::make({{"A", kText, 5, 0}, {"A", kText, 5, 0}}));
  m.add("bad width", Structure::make({{"A", kNumber, 40, 0}}));
  m.add("bad type", Structure::make({{"A", 'X', 4, 0}}));

  auto t = Table::open(files, "V.DBF");
  ASSERT_TRUE(t.isOk());
  // Only a reference: the table belongs to t, which therefore has to outlive every use of x.
  Table& x = **t;
  ASSERT_TRUE(x.appendBlank().isOk());
  m.add("no such field", x.put("FEHLT", Value("x")));
  m.add("no such field number", x.put(99, Value("x")));
  m.add("wrong type", x.put("UNIT", Value("x")));
  // UNIT is four characters wide and 123456 needs six.
  m.add("number too long", x.put("UNIT", Value(123456.0)));
  m.add("bad date", x.put("DATUM", Value(Date{2023, 2, 30})));
  // Each filter must be refused: operands left out, an unclosed parenthesis, an unknown field or
  // function, numbers mixed with text, and last a bare number that is no condition.
  for (const char* filter :
       {"UNIT +", "UNIT > ", "FEHLT > 1", "upper(UNIT) > 1", "UNIT .AND. 1", "! UNIT",
        "UNIT = 1 = 2", "(UNIT > 1", "VOKTARIS + 1 > 2", "UNIT * VOKTARIS > 1", "foo() > 1",
        "UNIT.OR.UNIT", "UNIT ~ 1", "UNIT"}) {
    m.add(std::string("filter ") + filter, x.setFilter(filter));
  }
  m.add("key not indexable", x.createIndex("L.NTX", "GELERNT"));
  m.add("copy onto itself", x.copyRecordTo("V.DBF"));
  m.add("sorted copy by a missing field", x.sortedCopyTo("S.DBF", {"FEHLT"}));

  // Opened while t still holds the same table. If that open fails, the case is passed over and the
  // test goes on.
  auto ro = Table::open(files, "V.DBF", {.readOnly = true});
  if (ro.isOk()) {
    m.add("write to a read-only table", (*ro)->put("UNIT", Value(3)));
  }

  Workspace ws(files);
  m.add("no such slot", ws.open("V.DBF", {.slot = 0}));

  // Guards the loop below against checking next to nothing, since cases that did not fail leave no
  // entry. The cases above give up to 33.
  ASSERT_GE(m.all.size(), 25u);
  for (const auto& [what, text] : m.all) {
    EXPECT_FALSE(text.empty()) << what;
    EXPECT_FALSE(holdsUtf8(text.bytes())) << what << ": " << text;
  }
}

TEST(Messages, NoVocabularyCheckMessageHoldsUtf8) {
  Messages m;
  m.add("too many records", vocabulary::checkVocabularyCount(100000));
  m.add("fields of another table",
        vocabulary::checkVocabularyStructure(Structure::make({{"NAME", kText, 20, 0}}).value()));
  m.add("unit too narrow",
        vocabulary::checkVocabularyStructure(Structure::make({{"VOKTARIS", kText, 40, 0},
                                                              {"DEUTSCH", kText, 40, 0},
                                                              {"UNIT", kNumber, 2, 0},
                                                              {"NUMMER", kNumber, 5, 0}})
                                                 .value()));
  MemoryFiles files;
  ASSERT_TRUE(Table::create(files, "VOKTARIS.DBF", vocabularyStructure()));
  {
    // The block ends the table's life before the record check opens the same file by its name.
    auto t = Table::open(files, "VOKTARIS.DBF");
    ASSERT_TRUE(t.isOk());
    // The values follow the field order, so "house" gets unit -3 and number 0. DATUM and GELERNT
    // are not given.
    ASSERT_TRUE(t.value()->importRecords({{Value("house"), Value("Haus"), Value(-3), Value(0)},
                                          {Value("tree"), Value("Baum"), Value(1), Value(2)}}));
    ASSERT_TRUE(t.value()->close());
  }
  std::vector<Text> lines;
  // The callback is handed views, so each line is copied into a text of its own before it is kept.
  auto found = vocabulary::checkVocabularyRecords(files, "VOKTARIS.DBF",
                                                  [&](TextView l) { lines.emplace_back(l); });
  ASSERT_TRUE(found.isOk());
  ASSERT_GE(lines.size(), 2u);
  for (const Text& l : lines) {
    // Report lines are not failed statuses, so they go into the list directly and not through add.
    m.all.emplace_back("record check", l);
  }
  for (const auto& [what, text] : m.all) {
    EXPECT_FALSE(text.empty()) << what;
    EXPECT_FALSE(holdsUtf8(text.bytes())) << what << ": " << text;
  }
}

}  // namespace
