#include <filesystem>

#include "app/settings.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;

class StartUpTest : public Installation {};

TEST_F(StartUpTest, FatalErrorsArePrintedBeforeAnyScreen) {
  struct Case {
    const char* name;
    std::function<void(StartUpTest&)> damage;
    const char* message;
  } cases[] = {
      {"no help file", [](StartUpTest& t) { std::filesystem::remove(t.help()); },
       "Fehler beim Öffnen der Datei VOKTARIS.HLP!\n\n"},
      {"no CONFIG section",
       [](StartUpTest& t) {
         writeFile(t.help(), helpFileBytes({{"LOGO", "Logo\n"}}));
       },
       "Fehler beim Lesen in der Datei VOKTARIS.HLP!\n\n"},
      {"no phoneme file", [](StartUpTest& t) { std::filesystem::remove(t.bin() / "VOKTARIS.BIN"); },
       "Fehler beim Öffnen der Datei VOKTARIS.BIN!\n\n"},
  };
  for (const auto& c : cases) {
    SetUp();  // a fresh installation for each case
    c.damage(*this);
    console_.str("");
    screensStarted_ = 0;
    HeadlessPlatform p;
    std::string before = p.dump();
    EXPECT_EQ(run(p), 1) << c.name;
    EXPECT_EQ(console_.str(), c.message) << c.name;
    EXPECT_EQ(p.dump(), before) << c.name;
    EXPECT_EQ(screensStarted_, 0) << c.name;
  }
}

TEST_F(StartUpTest, MainMenuStandsOverTheLogoWithTheF1Notice) {
  HeadlessPlatform p;
  bool seen = false;
  p.keys().at([&] {
    seen = true;
    EXPECT_NE(
        p.row(22).find("Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!"),
        std::string::npos);
    EXPECT_NE(p.row(6).find("┌"), std::string::npos);
    EXPECT_NE(p.row(16).find("└"), std::string::npos);
    EXPECT_NE(p.row(24).find("Wählen: <Return> <1.Zeichen>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("MV.BIN") == false);  // deleted after the speech set-up
  });
  std::string helpBefore = readFile(help());
  EXPECT_EQ(run(p, {key::kEsc}), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));  // the screen found at start is back
  EXPECT_EQ(readFile(help()), helpBefore);     // nothing changed, nothing written
}

TEST_F(StartUpTest, QuestionOrderIsKeptInTheConfigurationAndPreselectedNextTime) {
  std::string before = readFile(help());
  {
    HeadlessPlatform p;
    // Einstellungen (item 6), Abfragereihenfolge (item 1), item 2, back, end.
    run(p, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kReturn,
            key::kDown, key::kReturn, key::kEsc, key::kEsc});
  }
  std::string after = readFile(help());
  ASSERT_EQ(after.size(), before.size());
  ASSERT_NE(after, before);

  // Only the bytes of the CONFIG section changed.
  HeadlessPlatform p;
  p.context().programPath = (bin() / "voktaris").string();
  int h = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
  Text text;
  long offset = 0;
  int length = XTEXTBLOCK(p.context(), h, "CONFIG", text, offset);
  ASSERT_GT(length, 0);
  EXPECT_EQ(after.substr(0, static_cast<std::size_t>(offset)),
            before.substr(0, static_cast<std::size_t>(offset)));
  EXPECT_EQ(after.substr(static_cast<std::size_t>(offset + length)),
            before.substr(static_cast<std::size_t>(offset + length)));
  Value config{List{}};
  ASSERT_EQ(H_TEXTAR(p.context(), h, "CONFIG", config), 0);
  EXPECT_EQ(config.list()[kConfigModus], Value(2));
  EXPECT_EQ(config.list().size(), 12u);

  // Started again, the menu offers item 2. Its box (title and three items,
  // bottom row 22) has the items on rows 11 to 13.
  ASSERT_TRUE(config.list()[1].isText());
  uint8_t highlight = parseColorSpec(config.list()[1].text()).enhanced;
  HeadlessPlatform q;
  q.keys().type(
      {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kReturn});
  bool checked = false;
  q.keys().at([&] {
    checked = true;
    EXPECT_EQ(q.screen().cell(12, 40).attr, highlight);
    EXPECT_NE(q.screen().cell(11, 40).attr, highlight);
  });
  run(q, {key::kEsc, key::kEsc, key::kEsc});
  EXPECT_TRUE(checked);
}

TEST(Calibration, NewSpeedOnlyWhenItDiffersByTenOrMore) {
  struct Case {
    long figure;
    int stored, result;
  } cases[] = {
      {49 * 55, 40, 40}, {50 * 55, 40, 50}, {82, 40, 1},       {5528, 40, 100}, {30 * 55, 40, 30},
      {31 * 55, 40, 40}, {0, 5, 5},         {1000000, 95, 95}, {2722, 40, 40},  {2750, 40, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calibratedDelay(c.figure, c.stored), c.result) << c.figure << " " << c.stored;
  }
}

TEST_F(StartUpTest, SpeechIsStartedWithTheCalibratedSpeed) {
  struct Case {
    long figure;
    long delay;
  } cases[] = {{20 * 55, 20}, {25 * 55, 20}, {50 * 55, 50}, {82, 1}};
  for (const auto& c : cases) {
    HeadlessPlatform p;
    speech::SpeechEngine engine(p.context());
    p.context().programPath = (bin() / "voktaris").string();
    p.keys().type(key::kEsc);
    StartUp s;
    s.speech = &engine;
    s.processorFigure = [&] { return c.figure; };
    EXPECT_EQ(VOKTARIS(p.context(), s), 0);
    EXPECT_EQ(engine.state().delay, c.delay) << c.figure;
    EXPECT_EQ(engine.state().resolution, 1);
    EXPECT_EQ(engine.state().spacing, 2);
    EXPECT_EQ(engine.state().samples.size(), 36u);
    EXPECT_FALSE(std::filesystem::exists("MV.BIN"));
  }
}

TEST_F(StartUpTest, MonochromeDisplayIgnoresButKeepsTheConfiguredColours) {
  HeadlessPlatform p(/*colorDisplay=*/false);
  bool seen = false;
  p.keys().at([&] {
    seen = true;
    // Menus draw in "w/n,n/w" on a monochrome display: black on white marks
    // the highlighted item.
    EXPECT_EQ(p.screen().cell(7, 40).attr, 0x70);
    EXPECT_EQ(p.screen().cell(8, 40).attr, 0x07);
  });
  // Change a setting so that the configuration is written back.
  run(p, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kDown,
          key::kDown, key::kReturn, key::kDown, key::kReturn, key::kEsc, key::kEsc});
  EXPECT_TRUE(seen);
  HeadlessPlatform q;
  q.context().programPath = (bin() / "voktaris").string();
  int h = H_OPENP(q.context(), "VOKTARIS.HLP", 0);
  Value config{List{}};
  ASSERT_EQ(H_TEXTAR(q.context(), h, "CONFIG", config), 0);
  EXPECT_EQ(config.list()[1], Value("W+/B,N/BG"));  // still the colour of the file
  EXPECT_EQ(config.list()[kConfigVoice], Value(3));  // the speech choice made
}
