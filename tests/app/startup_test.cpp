#include <filesystem>

#include "app/settings.h"
#include "app/speech_context.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "platform/keys.h"
#include "speech/inventory.h"
#include "speech/store_dictionary.h"
#include "store/table.h"
#include "store/workspace.h"

using namespace vok;
using namespace vok::test;

namespace {

class StartUpTest : public Installation {};

const char* const kOpenHelp = "Fehler beim Öffnen der Datei VOKTARIS.HLP!\n\n";
const char* const kReadHelp = "Fehler beim Lesen in der Datei VOKTARIS.HLP!\n\n";
const char* const kOpenSamples = "Fehler beim Öffnen der Datei VOKTARIS.BIN!\n\n";

void cutTo(const std::filesystem::path& file, std::uintmax_t size) {
  std::filesystem::resize_file(file, size);
}

// Keys from the main menu into the question order menu.
constexpr std::initializer_list<int> kToQuestionOrder = {
    key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kReturn};

}  // namespace

TEST_F(StartUpTest, FatalErrorsArePrintedBeforeAnyScreenAndEndTheProgramWithOne) {
  const auto helpSize = std::filesystem::file_size(help());
  struct Case {
    std::string name;
    std::function<void(StartUpTest&)> damage;
    const char* message;
  };
  std::vector<Case> cases = {
      {"no help file", [](StartUpTest& t) { std::filesystem::remove(t.help()); }, kOpenHelp},
      {"no CONFIG section",
       [](StartUpTest& t) {
         writeFile(t.help(), helpFileBytes({{"LOGO", "Logo\n"}}));
       },
       kReadHelp},
      {"no phoneme file", [](StartUpTest& t) { std::filesystem::remove(t.samples()); },
       kOpenSamples},
  };
  // Regression: a help file cut short made the trainer end at once, without
  // a word and with exit code 0. Cut anywhere: in the directory, right
  // before its end mark, in CONFIG, in the logo, in the main menu, one byte
  // short.
  for (std::uintmax_t cut :
       {std::uintmax_t{0}, std::uintmax_t{100}, std::uintmax_t{528}, std::uintmax_t{600},
        std::uintmax_t{6832}, std::uintmax_t{8000}, helpSize - 1}) {
    cases.push_back({"help file cut at " + std::to_string(cut),
                     [cut](StartUpTest& t) { cutTo(t.help(), cut); }, kReadHelp});
  }
  // Samples of the wrong length: none, one block, one byte short, one too many.
  for (std::uintmax_t size : {0, 575, 20699, 20701}) {
    cases.push_back({"phoneme file of " + std::to_string(size) + " bytes",
                     [size](StartUpTest& t) {
                       if (size > 20700) {
                         writeFile(t.samples(), readFile(t.samples()) + "x");
                       } else {
                         cutTo(t.samples(), size);
                       }
                     },
                     kOpenSamples});
  }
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
    expectRows(p, {
                      {6,
                       "║                   ┌──────────────────────────────────────┐"
                       "                   ║"},
                      {7,
                       "║                   │ Neue Vokabeln aufnehmen              │"
                       "                   ║"},
                      {8,
                       "║                   │ Vokabeln bearbeiten                  │"
                       "                   ║"},
                      {15,
                       "║                   │ Programm beenden                     │"
                       "                   ║"},
                      {16,
                       "║                   └──────────────────────────────────────┘"
                       "                   ║"},
                      {22,
                       "     Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste "
                       "aktiviert werden!"},
                      {23,
                       "   Neue Wortpaare eingeben: englisches Wort, deutsche Bedeutung, "
                       "Lerneinheit."},
                      {24,
                       " Wählen: <Return> <1.Zeichen>   Abbrechen: <Escape>   Scrollen: "
                       "<Cursor> <Bild>"},
                  });
    // The logo in GR+/B around the menu in W+/B with the highlight in N/BG.
    EXPECT_EQ(colors(p, 6), "1e*20 1f*40 1e*20");
    EXPECT_EQ(colors(p, 7), "1e*20 1f*2 30*36 1f*2 1e*20");
    EXPECT_EQ(colors(p, 8), "1e*20 1f*40 1e*20");
  });
  std::string helpBefore = readFile(help());
  EXPECT_EQ(run(p, {key::kEsc}), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));  // the screen found at start is back
  EXPECT_EQ(readFile(help()), helpBefore);     // nothing changed, nothing written
  EXPECT_FALSE(std::filesystem::exists(userCopy()));
}

// Regression: the first logo, in bright white, was drawn but never shown,
// since the output was only brought up to date while waiting for a key.
TEST_F(StartUpTest, FirstLogoIsShownInBrightWhiteBeforeTheSpeechStarts) {
  struct Recorder : Display {
    void show(const Screen& s) override { shown.push_back({s.rowUtf8(0), s.cell(0, 0).attr}); }
    std::vector<std::pair<std::string, uint8_t>> shown;
  } display;
  HeadlessPlatform p;
  p.screen().setDisplay(&display);
  p.context().programPath = (bin() / "voktaris").string();
  SpeechContext speechContext(p.context());
  speech::SpeechEngine engine(speechContext.context());
  p.keys().type(key::kEsc);
  StartUp s = startUp(&engine);
  std::size_t shownBeforeCalibration = 0;
  s.processorFigure = [&] {
    shownBeforeCalibration = display.shown.size();
    return 20L * 55;
  };
  EXPECT_EQ(VOKTARIS(p.context(), s), 0);
  ASSERT_EQ(shownBeforeCalibration, 1u);
  EXPECT_EQ(display.shown[0].first,
            "░▒▓   ██   ██  ▄█████▄  ██  ▄█▀  ███████   ▄███▄   ██████▄  ████  ▄██████    ▓▒░");
  EXPECT_EQ(display.shown[0].second, 0x1f);  // W+/B
}

TEST_F(StartUpTest, TheLearningPlaceAndTheDesiredRetentionAreKeptInTheConfiguration) {
  {
    HeadlessPlatform p;
    // Einstellungen (item 6); Lernstand (item 7): Pro Benutzer; Erinnerungsziel
    // (item 8): from 90 % one down to 95 %; back, end.
    const int down = key::kDown;
    const int enter = key::kReturn;
    run(p, {down,      down,     down, down, down, enter,         // Einstellungen
            down,      down,     down, down, down, down,  enter,  // Lernstand
            down,      enter,                                     // Pro Benutzer
            down,      enter,                                     // Erinnerungsziel
            down,      enter,                                     // 95 %
            key::kEsc, key::kEsc});
  }
  List config = configOf(help());
  ASSERT_EQ(config.size(), kConfigValues);
  EXPECT_EQ(config[kConfigLearningPlace], Value(kLearningPerUser));
  EXPECT_EQ(config[kConfigRetention], Value(95));
  Settings read = Settings::fromConfig(config);
  EXPECT_EQ(read.NLERNORT, kLearningPerUser);
  EXPECT_EQ(read.NBEHALTEN, 95);
  // Values out of range read as the nearest sound one.
  for (auto [stored, want] : {std::pair{60, 70}, {99, 97}, {85, 85}}) {
    config[kConfigRetention] = Value(stored);
    EXPECT_EQ(Settings::fromConfig(config).NBEHALTEN, want) << stored;
  }
  config[kConfigLearningPlace] = Value(7);
  EXPECT_EQ(Settings::fromConfig(config).NLERNORT, kLearningBesideVocabulary);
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
  List config = configOf(help());
  ASSERT_EQ(config.size(), kConfigValues);
  EXPECT_EQ(config[kConfigModus], Value(2));

  // Started again, the menu offers item 2: its row highlighted, its hint
  // on row 23.
  HeadlessPlatform q;
  q.keys().type(kToQuestionOrder);
  bool checked = false;
  q.keys().at([&] {
    checked = true;
    expectRows(q, {
                      {10,
                       "║                      │ Zufällig, jede Vokabel einmal │"
                       "                       ║"},
                      {11,
                       "║                      │ Mit Wiederholungen, zufällig  │"
                       "                       ║"},
                      {12,
                       "║                      │ Nach Einheit und Nummer       │"
                       "                       ║"},
                      {13,
                       "║                      │ Fällige zuerst                │"
                       "                       ║"},
                  });
    EXPECT_EQ(colors(q, 10), "1e*23 1f*33 1e*24");
    EXPECT_EQ(colors(q, 11), "1e*23 1f*2 30*29 1f*2 1e*24");
    EXPECT_NE(row(q, 23).find("wiederkehren"), std::string::npos) << row(q, 23);
  });
  run(q, {key::kEsc, key::kEsc, key::kEsc});
  EXPECT_TRUE(checked);
}

TEST(Calibration, NewSpeedOnlyWhenItDiffersByTenOrMore) {
  struct Case {
    long figure;
    int stored, result;
  } cases[] = {
      {49L * 55, 40, 40}, {50L * 55, 40, 50}, {82, 40, 1}, {5528, 40, 100},
      {30L * 55, 40, 30}, {31L * 55, 40, 40}, {0, 5, 5},   {1000000, 95, 95},
      {2722, 40, 40},     {2750, 40, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calibratedDelay(c.figure, c.stored), c.result) << c.figure << " " << c.stored;
  }
}

TEST_F(StartUpTest, SpeechIsStartedWithTheCalibratedSpeedWhichIsNotStored) {
  struct Case {
    long figure;
    long delay;
  } cases[] = {{20L * 55, 20}, {25L * 55, 20}, {50L * 55, 50}, {82, 1}};
  const std::string before = readFile(help());
  for (const auto& c : cases) {
    HeadlessPlatform p;
    p.context().programPath = (bin() / "voktaris").string();
    SpeechContext speechContext(p.context());
    speech::SpeechEngine engine(speechContext.context());
    p.keys().type(key::kEsc);
    StartUp s = startUp(&engine);
    s.processorFigure = [&] { return c.figure; };
    EXPECT_EQ(VOKTARIS(p.context(), s), 0);
    EXPECT_EQ(engine.state().delay, c.delay) << c.figure;
    EXPECT_EQ(engine.state().resolution, 1);
    EXPECT_EQ(engine.state().spacing, 2);
    EXPECT_EQ(engine.state().samples.size(), 36u);
    EXPECT_EQ(readFile(help()), before) << c.figure;
  }
  EXPECT_TRUE(std::filesystem::is_empty(vocab()));  // no copy of the samples was made
}

// Regression: the samples were copied to MV.BIN in the current directory
// and that file deleted at the end, so a user's own MV.BIN was overwritten
// and then lost.
TEST_F(StartUpTest, AUsersFileNamedMvBinIsNeitherReadNorTouched) {
  const std::string mine(20700, 'x');
  writeFile(vocab() / "MV.BIN", mine);
  HeadlessPlatform p;
  p.context().programPath = (bin() / "voktaris").string();
  SpeechContext speechContext(p.context());
  speech::SpeechEngine engine(speechContext.context());
  p.keys().type(key::kEsc);
  EXPECT_EQ(VOKTARIS(p.context(), startUp(&engine)), 0);
  ASSERT_EQ(engine.state().samples.size(), 36u);
  EXPECT_EQ(engine.state().samples[0], readFile(samples()).substr(0, 575));
  EXPECT_EQ(readFile(vocab() / "MV.BIN"), mine);
}

// Regression: the start copied the samples into the current directory, so
// it failed in a read-only vocabulary directory and left MV.BIN.part behind
// on a full disk.
TEST_F(StartUpTest, StartsWithoutWriteAccessAnywhere) {
  struct Case {
    const char* name;
    int err;
  } cases[] = {{"read-only", EROFS}, {"full disk", ENOSPC}};
  for (const auto& c : cases) {
    SetUp();
    const std::string before = readFile(help());
    auto files =
        std::make_unique<UnwritableFiles>(c.err, std::vector<std::string>{tmp_.path().string()});
    UnwritableFiles& layer = *files;
    HeadlessPlatform p(true, true, std::move(files));
    p.context().programPath = (bin() / "voktaris").string();
    SpeechContext speechContext(p.context());
    speech::SpeechEngine engine(speechContext.context());
    bool menu = false;
    p.keys().at([&] {
      menu = true;
      EXPECT_EQ(row(p, 22),
                "     Fallbezogene Hilfe kann jederzeit mit der <F1>-Taste aktiviert werden!");
    });
    p.keys().type(key::kEsc);
    EXPECT_EQ(VOKTARIS(p.context(), startUp(&engine)), 0) << c.name;
    EXPECT_TRUE(menu) << c.name;
    EXPECT_EQ(console_.str(), "") << c.name;
    EXPECT_EQ(engine.state().samples.size(), 36u) << c.name;
    // Only the help file's open for writing was tried, and refused.
    EXPECT_EQ(layer.refusals(), 1) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(vocab())) << c.name;
    EXPECT_EQ(readFile(help()), before) << c.name;
  }
}

TEST_F(StartUpTest, MonochromeDisplayIgnoresButKeepsTheConfiguredColours) {
  HeadlessPlatform p(/*colorDisplay=*/false);
  bool seen = false;
  p.keys().at([&] {
    seen = true;
    // A monochrome display shows white on black, and black on white for
    // the highlighted item.
    EXPECT_EQ(colors(p, 7), "07*22 70*36 07*22");
    EXPECT_EQ(colors(p, 8), "07*80");
  });
  // Change a setting so that the configuration is written back.
  run(p, {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kDown,
          key::kDown, key::kReturn, key::kDown, key::kReturn, key::kEsc, key::kEsc});
  EXPECT_TRUE(seen);
  List config = configOf(help());
  ASSERT_EQ(config.size(), kConfigValues);
  EXPECT_EQ(config[1], Value("W+/B,N/BG"));   // still the colour of the file
  EXPECT_EQ(config[kConfigVoice], Value(3));  // the speech choice made
}

TEST_F(StartUpTest, SpeechTakesTheDictionariesAndGoesOnWithoutADamagedOne) {
  // An own dictionary of one word in the vocabulary directory.
  auto structure = store::Structure::make({{"V_RAW", store::kText, 8, 0},
                                           {"V_PACK", store::kText, 8, 0},
                                           {"V_LEN", store::kNumber, 3, 0}});
  ASSERT_TRUE(structure);
  const std::string blorf = {speech::phoneme::kB, speech::phoneme::kL, speech::phoneme::kOH};
  std::vector<char> record(structure->recordLength(), ' ');
  std::string bytes = " BLORF   " + blorf + "       3";
  std::copy(bytes.begin(), bytes.end(), record.begin());
  {
    HeadlessPlatform p;
    ASSERT_TRUE(store::Table::write(p.context().files, (vocab() / "EIGENE.DBF").string(),
                                    *structure, {}, record, 1));
  }
  struct Case {
    const char* name;
    bool mainDamaged;
    bool mainOpen;
  } cases[] = {{"no main dictionary", false, false}, {"a damaged one", true, false}};
  for (const auto& c : cases) {
    std::filesystem::remove(bin() / "WOERTER.DBF");
    if (c.mainDamaged) {
      writeFile(bin() / "WOERTER.DBF", "not a table");
    }
    HeadlessPlatform p;
    p.context().programPath = (bin() / "voktaris").string();
    SpeechContext speechContext(p.context());
    store::Workspace ws(speechContext.context().files);
    speech::StoreDictionaryTables tables(ws);
    speech::SpeechEngine engine(speechContext.context(), &tables);
    p.keys().type(key::kEsc);
    StartUp s = startUp(&engine);
    s.mainDictionary = (bin() / "WOERTER.DBF").string();
    s.customDictionary = "EIGENE.DBF";
    s.processorFigure = [] { return 50 * 55; };
    EXPECT_EQ(VOKTARIS(p.context(), s), 0) << c.name;
    EXPECT_FALSE(engine.state().mainDictionaryOpen) << c.name;
    EXPECT_TRUE(engine.state().customDictionaryOpen) << c.name;
    EXPECT_EQ(engine.state().delay, 50) << c.name << ": the speech settings are made";
    EXPECT_EQ(engine.state().spacing, 2) << c.name;
    EXPECT_EQ(engine.state().samples.size(), 36u) << c.name;
  }
  // With the main dictionary the own one is searched after it.
  std::filesystem::copy_file(vocab() / "EIGENE.DBF", bin() / "WOERTER.DBF",
                             std::filesystem::copy_options::overwrite_existing);
  HeadlessPlatform p;
  p.context().programPath = (bin() / "voktaris").string();
  SpeechContext speechContext(p.context());
  store::Workspace ws(speechContext.context().files);
  speech::StoreDictionaryTables tables(ws);
  speech::SpeechEngine engine(speechContext.context(), &tables);
  p.keys().type(key::kEsc);
  StartUp s = startUp(&engine);
  s.mainDictionary = (bin() / "WOERTER.DBF").string();
  s.customDictionary = "EIGENE.DBF";
  EXPECT_EQ(VOKTARIS(p.context(), s), 0);
  EXPECT_TRUE(engine.state().mainDictionaryOpen);
  const std::string said =
      blorf + static_cast<char>(speech::phoneme::kS) + static_cast<char>(speech::phoneme::kPause);
  EXPECT_EQ(engine.V_WPACK("blorfs"), said);
}
