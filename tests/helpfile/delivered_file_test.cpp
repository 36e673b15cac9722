// The delivered help file VOKTARIS.HLP, as the build made it: every section
// the program uses is there, in the shape its readers expect.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "help_test_util.h"
#include "helpfile/record.h"
#include "platform/cp437.h"

namespace vok::testing {
namespace {

using namespace vok::literals;

// The file in the build directory, used for messages and for comparing bytes. The tests open it by
// its bare name through the program path.
const std::string kDelivered = std::string(VOK_BIN_DIR) + "/VOKTARIS.HLP";

// Gives each test a fresh headless platform and the delivered file opened for reading. A test that
// wants to write makes its own copy first, so the tests stay independent of their order.
class DeliveredFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // H_OPENP looks for the bare file name beside the program, so the path has to be set before
    // the call.
    ctx().programPath = std::string(VOK_BIN_DIR) + "/voktaris";
    handle_ = H_OPENP(ctx(), "VOKTARIS.HLP", 0);  // read only: the test never changes it
    ASSERT_GE(handle_, 0) << kDelivered << " missing: build the target voktaris_hlp";
  }
  Context& ctx() { return platform_.context(); }

  // Splits a section into lines at CR LF, with the bytes still in code page 437. A missing section
  // is recorded as a failure and gives no lines.
  std::vector<std::string> textLines(const std::string& name) {
    Text text;
    EXPECT_GT(XTEXTBLOCK(ctx(), handle_, name, text), 0) << name;
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.bytes().find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      lines.push_back(text.bytes().substr(at, end - at));
    }
    // The loop takes only lines that have an end, so a rest behind the last CR LF would be dropped
    // without notice; this check makes it a failure.
    EXPECT_EQ(at, text.size()) << name << " has text behind its last line end";
    return lines;
  }

  HeadlessPlatform platform_;
  int handle_ = -1;
};

// Section names have ten characters at most, and longer words are cut, as in DATENVERWA. They must
// stand here exactly as the file has them.
const char* const kTextSections[] = {"LOGO",      "INFO",       "HAUPTMENUE", "TRAINING",
                                     "SUCHE",     "DATENVERWA", "EINSTELLUN", "DATENSTRUK",
                                     "LERNMODUS", "SPRUECHE",   "INFORMATIO", "BEWERTUNG",
                                     "LERNSTAND", "STIMME",     "LERNORT",    "BEHALTEN"};

// What a menu section must hold. The count leaves out the title line but includes the item that
// leaves the menu, so MHAUPT with 9 has ten lines.
struct MenuCase {
  const char* section;
  std::size_t items;
  const char* exitItem;  // the last item, if the menu has one
};

const MenuCase kMenus[] = {
    {"MHAUPT", 9, "Programm beenden"}, {"MSPRACHE1", 6, "Zurück"},  {"MTRAINING", 14, "Zurück"},
    {"MSPRACHE2", 3, "Zurück"},        {"MDATENVERW", 4, "Zurück"}, {"MEINSTELL", 9, "Zurück"},
    {"MSTRUKTUR", 4, "Zurück"},        {"MLERNMODUS", 4, nullptr},  {"MSPRACHE", 3, nullptr},
    {"MBEWERTUNG", 3, nullptr},        {"MSTIMME", 2, nullptr},     {"MLERNORT", 2, nullptr},
    {"MBEHALTEN", 7, nullptr},         {"MDRUCKSORT", 5, "Zurück"}, {"MTESTART", 3, nullptr},
};

TEST_F(DeliveredFile, HoldsEverySectionTheProgramUsesNow) {
  std::vector<std::string> names(std::begin(kTextSections), std::end(kTextSections));
  // The menus come from the same table that the other tests use, so a menu added there is also
  // looked for here.
  for (const auto& m : kMenus) {
    names.push_back(m.section);
  }
  names.push_back("CONFIG");
  names.push_back("DBSTRUKTUR");
  for (const auto& name : names) {
    Text text;
    EXPECT_GT(XTEXTBLOCK(ctx(), handle_, name, text), 0) << name;
  }
}

TEST_F(DeliveredFile, ConfigReadsAsSixteenValuesWithTheFillerLast) {
  // The list starts empty and H_TEXTAR fills it: eight colours as text, seven numbers, and the
  // filler, 16 in all. Readers go by position, so a new value in the middle would shift the ones
  // behind it.
  Value config{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), handle_, "CONFIG", config), 0);
  const List& v = config.list();
  ASSERT_EQ(v.size(), 16u);
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(v[i].isText()) << i;
    EXPECT_NE(v[i].text().find('/'), std::string::npos) << "colour " << i + 1;
  }
  EXPECT_EQ(v[8], Value(1));
  EXPECT_EQ(v[9], Value(2));
  EXPECT_EQ(v[10], Value(20));
  EXPECT_EQ(v[11], Value(1));   // judging: exactly
  EXPECT_EQ(v[12], Value(1));   // voice: the PC loudspeaker's
  EXPECT_EQ(v[13], Value(1));   // learning files beside the vocabulary
  EXPECT_EQ(v[14], Value(90));  // desired retention 90 %
  ASSERT_TRUE(v[15].isText());
  // The filler is dots and nothing else, and at least 100 of them, so that longer values can be
  // written later.
  EXPECT_GE(v[15].text().size(), 100u) << "room for the configuration to grow";
  EXPECT_EQ(v[15].text().find_first_not_of('.'), std::string::npos);
}

TEST_F(DeliveredFile, AnUnchangedConfigWritesBackByteForByte) {
  // Works on a copy, because the delivered file is needed unchanged by the other tests and for the
  // comparison. The program path has to move to the copy as well, or H_OPENP would open the
  // original.
  std::string dir = makeTempDir();
  std::filesystem::copy_file(kDelivered, dir + "/VOKTARIS.HLP");
  ctx().programPath = dir + "/voktaris";
  int h = H_OPENP(ctx(), "VOKTARIS.HLP", 2);
  ASSERT_GE(h, 0);
  Value config{List{}};
  ASSERT_EQ(H_TEXTAR(ctx(), h, "CONFIG", config), 0);
  ASSERT_EQ(H_ARTEXT(ctx(), h, "CONFIG", config), 0);
  EXPECT_EQ(readFile(dir + "/VOKTARIS.HLP"), readFile(kDelivered));

  // The longest colours the chooser could offer still fit.
  for (int i = 0; i < 8; ++i) {
    // Each colour has 15 characters here, so the eight take up to 120 before any separators.
    // Together with the three digits of the next change this has to fit into the section as
    // delivered.
    config.list()[i] = Value("GR+*/RB,GR+*/RB");
  }
  config.list()[10] = Value(100);
  EXPECT_EQ(H_ARTEXT(ctx(), h, "CONFIG", config), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(DeliveredFile, EveryMenuIsATitleAndItsItemsWithOneHintEach) {
  for (const auto& m : kMenus) {
    // The shape handed in tells the reader what to do: with two lists inside, each line is split
    // at the semicolon, the item going to the first list and its hint to the second.
    Value pair{List{List{}, List{}}};
    ASSERT_EQ(H_TEXTAR(ctx(), handle_, m.section, pair, ";", false, true), 0) << m.section;
    const List& items = pair.list()[0].list();
    const List& hints = pair.list()[1].list();
    ASSERT_EQ(items.size(), hints.size()) << m.section;
    ASSERT_EQ(items.size(), m.items + 1) << m.section << ": title and items";
    std::set<uint8_t> letters;
    for (std::size_t i = 0; i < items.size(); ++i) {
      ASSERT_TRUE(items[i].isText() && hints[i].isText()) << m.section << " line " << i + 1;
      EXPECT_FALSE(items[i].text().empty()) << m.section << " line " << i + 1;
      EXPECT_LE(items[i].text().size(), 76u) << m.section << ": " << items[i].text();
      EXPECT_LE(hints[i].text().size(), 78u) << m.section << ": " << hints[i].text();
      if (i > 0) {
        letters.insert(cp437::upper(static_cast<uint8_t>(items[i].text()[0])));
      }
    }
    if (m.exitItem != nullptr) {
      EXPECT_EQ(items.back(), Value(cp437::fromUtf8(m.exitItem))) << m.section;
    }
    // The training menu is the exception, and its 14 items need not differ in their first letters.
    if (std::string_view(m.section) != "MTRAINING") {
      EXPECT_EQ(letters.size(), m.items) << m.section << ": first letters choose";
    }
  }
}

TEST_F(DeliveredFile, TheMainMenuOffersItsItemsInTheirOrder) {
  Value pair{List{List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), handle_, "MHAUPT", pair, ";", false, true), 0);
  const List& items = pair.list()[0].list();
  const char* starts[] = {"Neue",          "Vokabeln",  "Training",    "Suchen",  "Datenverwaltung",
                          "Einstellungen", "Laufwerke", "Information", "Programm"};
  for (int i = 0; i < 9; ++i) {
    // rfind with position 0 tests only the beginning of the item, so its wording may change behind
    // the first word. The + 1 steps over the title.
    EXPECT_EQ(items[i + 1].text().rfind(starts[i], 0), 0u) << items[i + 1].text();
  }
}

TEST_F(DeliveredFile, TheTableStructureHasTheFourFields) {
  // One empty list for each expected field. A row is name, type, width and decimals, so UNIT goes
  // up to 9999 and NUMMER up to 99999. The order is part of the check, since fields are also read
  // by their position.
  Value rows{List{List{}, List{}, List{}, List{}}};
  ASSERT_EQ(H_TEXTAR(ctx(), handle_, "DBSTRUKTUR", rows, std::nullopt, true), 0);
  EXPECT_EQ(rows, Value(List{List{"VOKTARIS", "C", 40, 0}, List{"DEUTSCH", "C", 40, 0},
                             List{"UNIT", "N", 4, 0}, List{"NUMMER", "N", 5, 0}}));
}

struct TextLimit {
  const char* section;
  std::size_t lines;
  std::size_t width;
};

TEST_F(DeliveredFile, TextsFitWhereTheyAreShown) {
  // The logo may fill a whole screen of 25 by 80, and the info text has 22 lines of 76. For the
  // other texts only the width of 60 is a real limit. Code page 437 has one byte for each
  // character, so the size of a line is its width on the screen.
  std::vector<TextLimit> limits = {{"LOGO", 25, 80}, {"INFO", 22, 76}};
  for (const char* chapter : kTextSections) {
    if (std::string_view(chapter) != "LOGO" && std::string_view(chapter) != "INFO") {
      limits.push_back({chapter, 1000, 60});  // the help window scrolls
    }
  }
  for (const auto& l : limits) {
    auto lines = textLines(l.section);
    EXPECT_LE(lines.size(), l.lines) << l.section;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), l.width) << l.section << ": " << cp437::toUtf8(line);
    }
  }
}

TEST_F(DeliveredFile, TheLogoCarriesTheNameOnTopAndTheSubtitleBelowTheMenu) {
  auto lines = textLines("LOGO");
  // The rows count from 0 and the loop below goes up to index 21, so at least 22 lines must be
  // there before any of them is looked at.
  ASSERT_GE(lines.size(), 22u);
  for (int r = 0; r < 4; ++r) {
    EXPECT_NE(lines[r].find("█"_cp), std::string::npos) << "row " << r;
  }
  bool subtitle = false;
  // The subtitle may be in any of these five rows, so the logo can be redrawn a little without
  // breaking the test.
  for (int r = 17; r <= 21; ++r) {
    subtitle |= lines[r].find("Vokabeltrainer Englisch") != std::string::npos;
  }
  EXPECT_TRUE(subtitle);
}

}  // namespace
}  // namespace vok::testing
