// The one structure of the vocabulary and what a table must have to be one.
#include "vocabulary/structure.h"

#include <gtest/gtest.h>

#include <ostream>

#include "helpfile/sections.h"
#include "platform/headless.h"

namespace vok {
namespace {

// The trainer creates VOKTARIS.DBF from the help file's DBSTRUKTUR section,
// voktaris-db from vocabularyStructure(): the two must make the same table.
TEST(VocabularyStructure, IsTheHelpFilesDbstrukturSection) {
  HeadlessPlatform p;
  // Must be set before H_OPENP, which is given the bare file name and needs the program's
  // directory to find the help file that was built.
  p.context().programPath = std::string(VOK_BIN_DIR) + "/voktaris";
  int handle = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
  ASSERT_GE(handle, 0) << "build the target voktaris_hlp";
  // One inner list for each part of a field description: name, type, length and decimals. H_TEXTAR
  // splits the section's lines at ";" and fills them.
  Value rows(List{Value(List{}), Value(List{}), Value(List{}), Value(List{})});
  ASSERT_EQ(H_TEXTAR(p.context(), handle, "DBSTRUKTUR", rows, ";", true), 0);
  auto fromHelp = store::Structure::fromValues(rows.list());
  ASSERT_TRUE(fromHelp) << fromHelp.status().message();
  EXPECT_EQ(*fromHelp, vocabulary::vocabularyStructure());
  // The shared structure must also pass the check, because createVocabulary() refuses one that
  // does not.
  EXPECT_TRUE(vocabulary::checkVocabularyStructure(vocabulary::vocabularyStructure()));
}

struct StructureCase {
  const char* what;
  std::vector<store::FieldDesc> fields;
  const char* says;  // nullptr: accepted
};
// GoogleTest finds this by the argument's namespace, so it must stay beside the type; without it a
// failing case is printed as raw bytes.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.what; }

class VocabularyStructureCheck : public ::testing::TestWithParam<StructureCase> {};

TEST_P(VocabularyStructureCheck, AcceptsOnlyWhatTheScreensCanUse) {
  const StructureCase& c = GetParam();
  // The fields must make a proper table structure first, so that a refusal below comes from the
  // vocabulary's own rules.
  auto s = store::Structure::make(c.fields);
  ASSERT_TRUE(s) << s.status().message();
  store::Status st = vocabulary::checkVocabularyStructure(*s);
  if (c.says == nullptr) {
    EXPECT_TRUE(st) << st.message();
    return;
  }
  ASSERT_FALSE(st);
  EXPECT_EQ(st.code(), store::Code::kForeign);
  EXPECT_EQ(st.message().utf8(), c.says);
  // Measured on the message itself, not on its UTF-8 form, where an umlaut takes two bytes. The
  // longest one here, about NUMMER, has 51 characters.
  EXPECT_LE(st.message().size(), 56u) << "must fit the trainer's framed box";
}

// Four places hold UNIT up to 9999 and five hold NUMMER up to 99999.
const store::FieldDesc kEn{"VOKTARIS", 'C', 40, 0}, kDe{"DEUTSCH", 'C', 40, 0},
    kUnit{"UNIT", 'N', 4, 0}, kNummer{"NUMMER", 'N', 5, 0};

// The first two fields are checked by position, name and type, UNIT and NUMMER by name wherever
// they stand, and further fields are allowed. The first fault found is the one reported: a table
// with VOKTARIS alone also lacks UNIT, but the message names field 2. NUMMER with 8 places and 2
// decimals still has five digits before the point, so there it is the decimals that are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, VocabularyStructureCheck,
    ::testing::Values(
        StructureCase{"the delivered one", {kEn, kDe, kUnit, kNummer}, nullptr},
        StructureCase{"wider fields and one more",
                      {{"VOKTARIS", 'C', 60, 0},
                       {"DEUTSCH", 'C', 20, 0},
                       {"NUMMER", 'N', 6, 0},
                       {"UNIT", 'N', 5, 0},
                       {"NOTIZ", 'C', 10, 0}},
                      nullptr},
        StructureCase{
            "German first", {kDe, kEn, kUnit, kNummer}, "Das 1. Feld ist nicht VOKTARIS (Text)."},
        StructureCase{"English as a number",
                      {{"VOKTARIS", 'N', 10, 0}, kDe, kUnit, kNummer},
                      "Das 1. Feld ist nicht VOKTARIS (Text)."},
        StructureCase{"only one text", {kEn}, "Das 2. Feld ist nicht DEUTSCH (Text)."},
        StructureCase{"no unit", {kEn, kDe, kNummer}, "Das Feld UNIT fehlt."},
        StructureCase{"unit as text",
                      {kEn, kDe, {"UNIT", 'C', 4, 0}, kNummer},
                      "Das Feld UNIT ist keine Zahl."},
        StructureCase{"unit of three places",
                      {kEn, kDe, {"UNIT", 'N', 3, 0}, kNummer},
                      "Das Feld UNIT fasst nicht die Zahlen 0 bis 9999."},
        StructureCase{"nummer of four places",
                      {kEn, kDe, kUnit, {"NUMMER", 'N', 4, 0}},
                      "Das Feld NUMMER fasst nicht die Zahlen 1 bis 99999."},
        StructureCase{"nummer with decimals",
                      {kEn, kDe, kUnit, {"NUMMER", 'N', 8, 2}},
                      "Das Feld NUMMER fasst nicht die Zahlen 1 bis 99999."}));

}  // namespace
}  // namespace vok
