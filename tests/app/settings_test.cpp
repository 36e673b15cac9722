/*
 * Checks the typed settings that are read from and written back to the CONFIG section of the help
 * file. The first tests work on the conversion alone: a list of values becomes a Settings, and
 * toConfig() turns it back. One test passes that list through H_ARTEXT and compares the whole file
 * byte by byte, and the last drives the real menus with queued keys. The Session test covers the
 * link between them, since LCONFIG() compares the current settings with the stored ones.
 */
#include "app/settings.h"

#include <filesystem>

#include "app/session.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;

namespace {

class SettingsTest : public Installation {};

// Keys from the main menu into the question order menu and the speech menu.
constexpr std::initializer_list<int> kToQuestionOrder = {
    key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kReturn};

}  // namespace

TEST_F(SettingsTest, DeliveredConfigurationReadsIntoTypedFieldsAndBackUnchanged) {
  List delivered = configOf(help());
  ASSERT_EQ(delivered.size(), kConfigValues);
  Settings s = Settings::fromConfig(delivered);
  EXPECT_EQ(s.AFARBE[kColorMenu], "W+/B,N/BG");
  EXPECT_EQ(s.AFARBE[kColorLogo], "GR+/B");
  EXPECT_EQ(s.NMODUS, 1);
  EXPECT_EQ(s.NVOICE, 2);
  EXPECT_EQ(s.NDELAY, 20);

  List back = s.toConfig();
  ASSERT_EQ(back.size(), kConfigValues);
  // The comparison stops before kConfigFiller, so values from that index on may differ; the size
  // check above still counts them.
  for (std::size_t i = 0; i < kConfigFiller; ++i) {
    EXPECT_EQ(back[i], delivered[i]) << "value " << i + 1;
  }
  EXPECT_EQ(Settings::fromConfig(back), s);
}

TEST_F(SettingsTest, RewritingUnchangedSettingsGivesTheSameBytes) {
  const std::string before = readFile(help());
  HeadlessPlatform p;
  p.context().programPath = (bin() / "voktaris").string();
  int h = H_OPENP(p.context(), "VOKTARIS.HLP", 2);
  ASSERT_GE(h, 0);
  Settings s = Settings::fromConfig(configOf(help()));
  // The section is rewritten in place, so toConfig() must render each value exactly as delivered;
  // one different character would show in the byte comparison below.
  ASSERT_EQ(H_ARTEXT(p.context(), h, "CONFIG", Value(s.toConfig())), 0);
  EXPECT_EQ(readFile(help()), before);
}

TEST(Settings, MissingOrMistypedValuesTakeTheirDefaults) {
  Settings defaults;
  struct Case {
    const char* name;
    List config;
    Settings expected;
  };
  Settings colours = defaults;
  colours.AFARBE[0] = "W/B";
  // Expected for the last case: 55.7 loses its fraction and reads as 55, and the empty speech
  // choice falls back to the default.
  Settings numbers = defaults;
  numbers.NMODUS = 3;
  numbers.NDELAY = 55;
  // An order the program has not got once came through as it was.
  auto withOrder = [&defaults](int order) {
    List config = defaults.toConfig();
    config[kConfigModus] = Value(order);
    return config;
  };
  Settings inOrder = defaults;
  inOrder.NMODUS = 3;
  Settings dueFirst = defaults;
  dueFirst.NMODUS = 4;
  const Case cases[] = {
      {"empty record", {}, defaults},
      {"only a first colour", {Value("W/B")}, colours},
      {"a number where a colour belongs", {Value(7)}, defaults},
      {"texts where numbers belong",
       {"a", "b", "c", "d", "e", "f", "g", "h", "1", "2", "3", "....."},
       [] {
         // The texts "1", "2" and "3" are not converted to numbers, so only the colours are taken
         // over and the number fields keep their defaults.
         Settings s;
         s.AFARBE = {"a", "b", "c", "d", "e", "f", "g", "h"};
         return s;
       }()},
      {"a question order above the last", withOrder(7), inOrder},
      {"a question order of 0", withOrder(0), inOrder},
      {"question order 4", withOrder(4), dueFirst},
      {"numbers, speech choice missing",
       {"w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "w+/n,n/w", "n+/w", "n+/n",
        Value(3), Value(), Value(55.7)},
       numbers},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Settings::fromConfig(c.config), c.expected) << c.name;
    // The expected settings must also survive a round trip, so that a corrected value stays as it
    // is once written.
    EXPECT_EQ(Settings::fromConfig(c.expected.toConfig()), c.expected) << c.name;
  }
}

TEST(Session, ConfigurationCountsAsChangedOnlyWhileAValueDiffers) {
  Session s;
  EXPECT_FALSE(s.LCONFIG());
  s.settings.NDELAY = 30;
  EXPECT_TRUE(s.LCONFIG());
  s.settings.NDELAY = s.stored.NDELAY;
  EXPECT_FALSE(s.LCONFIG());  // back at the stored value
  s.settings.AFARBE[kColorHelp] = "R/W";
  EXPECT_TRUE(s.LCONFIG());
  s.speechDelay = 99;  // the run's calibrated speed is no setting
  s.settings = s.stored;
  EXPECT_FALSE(s.LCONFIG());
}

TEST_F(SettingsTest, SettingMenusWriteTheHelpFileOnlyWhenAValueChanged) {
  // The last case picks item 2, opens the menu again with item 2 preselected, and goes up to the
  // stored item: the end state counts, not the number of choices made.
  struct Case {
    const char* name;
    std::vector<int> keys;  // in the menu, before leaving to the end
    bool written;
  } cases[] = {
      {"Esc in the menu", {key::kEsc}, false},
      {"the stored item chosen again", {key::kReturn}, false},
      {"another item", {key::kDown, key::kReturn}, true},
      {"another item, then the stored one again",
       {key::kDown, key::kReturn, key::kReturn, key::kUp, key::kReturn},
       false},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh installation, because a case that writes would change the stored
    // item the next one starts from.
    SetUp();
    const std::string before = readFile(help());
    HeadlessPlatform p;
    p.keys().type(kToQuestionOrder);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    EXPECT_EQ(run(p, {key::kEsc, key::kEsc}), 0) << c.name;
    EXPECT_EQ(readFile(help()) != before, c.written) << c.name;
    EXPECT_FALSE(std::filesystem::exists(userCopy())) << c.name;
  }
}
