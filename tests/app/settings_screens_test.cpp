/*
 * Runs the colour, speech speed and voice screens of the settings menu without a real display and
 * checks both what they draw and what they leave in the session. Each test queues its keys and
 * screen looks first and then calls the screen, which works through the queue until it returns.
 * The session keeps the settings in use next to the stored ones, and a change shows up as a
 * difference between the two. The speed tests add a speech engine on a recording loudspeaker, so
 * the delay of every spoken phrase can be compared.
 */
#include "app/settings_screens.h"

#include <filesystem>
#include <functional>

#include "app/menus.h"
#include "app/screens.h"
#include "app/session.h"
#include "app/speech_context.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/keys.h"
#include "speech/engine.h"

using namespace vok;
using namespace vok::test;

namespace {

// A session as the start-up makes it from the delivered help file.
class SettingsScreens : public Installation {
 protected:
  // Also called in the middle of a test, to get a freshly delivered installation for each of its
  // cases.
  void SetUp() override {
    Installation::SetUp();
    open(p);
  }
  // Separate from SetUp so that a test can point the same session at another platform. `settings`
  // and `stored` start equal, the state in which LCONFIG() is expected to be false.
  void open(HeadlessPlatform& platform) {
    // Set before the help file is opened, because H_OPENP is given only the bare file name.
    platform.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(platform.context(), "VOKTARIS.HLP", 0);
    ASSERT_GE(s.NHANDLE, 0);
    s.settings = s.stored = Settings::fromConfig(configOf(help()));
    s.colorDisplay = platform.screen().isColor();
    // The speed of the run is kept apart from the setting. Both start at the delivered 20, but a
    // calibrated run can differ from what is stored.
    s.speechDelay = s.settings.NDELAY;
  }

  // The colour strings of a colour section, in order.
  List colorsOf(const char* section) {
    // H_TEXTAR fills two parallel lists from the section, so the argument has to arrive as a pair
    // of empty lists. The colour strings are in the second.
    Value pair(List{Value(List{}), Value(List{})});
    EXPECT_EQ(H_TEXTAR(p.context(), s.NHANDLE, section, pair, ";"), 0) << section;
    return pair.list()[1].list();
  }

  HeadlessPlatform p;
  Session s;
};

// Types the keys that choose item `item` of a menu opened on item 1.
void chooseItem(HeadlessPlatform& p, int item) {
  // Item 1 is already highlighted and needs no Down; item 8 takes seven. The keys are only queued
  // here and take effect when the screen runs.
  for (int i = 1; i < item; ++i) {
    p.keys().type(key::kDown);
  }
  p.keys().type(key::kReturn);
}

}  // namespace

TEST_F(SettingsScreens, MonochromeDisplayRefusesTheColourChoice) {
  HeadlessPlatform mono(false);
  // SetUp has already opened the session on p, so this replaces its colour flag and handle with
  // those of the monochrome platform.
  open(mono);
  const Settings before = s.settings;
  bool shown = false;
  // The look runs when the screen waits. Without the `shown` flag, a look that never ran would let
  // the test pass with none of its rows compared.
  mono.keys().at([&] {
    shown = true;
    expectRows(mono, {{8, ""},
                      {9, std::string(25, ' ') + "┌───────────────────────────┐"},
                      {10, std::string(25, ' ') + "│                           │"},
                      {11, std::string(25, ' ') + "│ Beim Schwarz-Weiß-Monitor │"},
                      {12, std::string(25, ' ') + "│     ist keine Farbwahl    │"},
                      {13, std::string(25, ' ') + "│          möglich!         │"},
                      {14, std::string(25, ' ') + "│                           │"},
                      {15, std::string(25, ' ') + "└───────────────────────────┘"},
                      {16, ""}});
  });
  // No key is queued, so the message can end only by its own timeout, measured on the platform's
  // clock.
  double t0 = mono.clock().now();
  FARBEN(mono.context(), s);
  EXPECT_TRUE(shown);
  EXPECT_DOUBLE_EQ(mono.clock().now() - t0, 4);
  EXPECT_EQ(mono.dump(), std::string(25, '\n'));
  EXPECT_EQ(s.settings, before);
}

TEST_F(SettingsScreens, ColourMenuShowsTheElementsWithTheirHints) {
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    const std::string pad(24, ' ');
    expectRows(p,
               {{5, std::string(37, ' ') + "Farben"},
                {7, pad + "┌──────────────────────────────┐"},
                {8, pad + "│ Vokabeleingabe               │"},
                {9, pad + "│ Menüs und Auswahllisten      │"},
                {10, pad + "│ Meldungen und Eingabefenster │"},
                {11, pad + "│ Hilfezeile und Hilfefenster  │"},
                {12, pad + "│ Abgefragtes Wort             │"},
                {13, pad + "│ Eingabefelder                │"},
                {14, pad + "│ Richtige Übersetzung         │"},
                {15, pad + "│ Hintergrund                  │"},
                {16, pad + "│ Zurück                       │"},
                {17, pad + "└──────────────────────────────┘"},
                {23, "         Der Bildschirm, auf dem Sie Vokabeln aufnehmen und bearbeiten."}});
  });
  // Esc on the untouched menu has to leave the settings equal to the stored ones. The hint on row
  // 23 belongs to the first item, which is highlighted at the start.
  p.keys().type(key::kEsc);
  FARBEN(p.context(), s);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(s.LCONFIG());
}

TEST_F(SettingsScreens, EachMenuItemSetsItsOwnColourEntry) {
  const List foreground = colorsOf("MFARBEN");
  const List background = colorsOf("MFARBEH");
  ASSERT_FALSE(foreground.empty());
  ASSERT_FALSE(background.empty());
  struct Case {
    int item;
    ColorRole role;
  } cases[] = {{1, kColorEntry},    {2, kColorMenu},  {3, kColorMessage},  {4, kColorHelp},
               {5, kColorQuestion}, {6, kColorInput}, {7, kColorSolution}, {8, kColorLogo}};
  for (const auto& c : cases) {
    // Starts every case from the stored colours; otherwise the entry changed by the previous item
    // would still differ and spoil the comparison of the whole settings.
    s.settings = s.stored;
    chooseItem(p, c.item);
    // The last colour of the list, then out of the colour menu.
    p.keys().type({key::kEnd, key::kReturn, key::kEsc});
    FARBEN(p.context(), s);
    // The background has its own list of colours; the other seven items share the foreground list.
    const List& offered = c.role == kColorLogo ? background : foreground;
    Settings expected = s.stored;
    expected.AFARBE[c.role] = offered.back().text();
    // Comparing the complete settings shows two things at once: the right entry took the new
    // colour, and no other entry moved.
    EXPECT_EQ(s.settings, expected) << "item " << c.item;
    EXPECT_TRUE(s.LCONFIG()) << "item " << c.item;
  }
}

// LCONFIG() has to follow the comparison with the stored settings, not the fact that something was
// chosen. In the third case Down and Return choose the next colour, the second Return reopens the
// chooser from the same menu item, now starting on that colour, and Up and Return go back to the
// first one.
TEST_F(SettingsScreens, ChoosingTheColourInUseOrEscChangesNothing) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // in the chooser of the menu colour
  } cases[] = {
      {"the colour in use is highlighted first and chosen", {key::kReturn}},
      {"Esc after moving", {key::kDown, key::kDown, key::kEsc}},
      {"another colour, then the one in use again",
       {key::kDown, key::kReturn, key::kReturn, key::kUp, key::kReturn}},
  };
  for (const auto& c : cases) {
    s.settings = s.stored;
    chooseItem(p, 2);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    // Leaves the colour menu, to which the chooser returns after Return as well as after Esc.
    p.keys().type(key::kEsc);
    FARBEN(p.context(), s);
    EXPECT_EQ(s.settings, s.stored) << c.name;
    EXPECT_FALSE(s.LCONFIG()) << c.name;
    // A leftover key would mean that the screen ended earlier than the case assumes.
    EXPECT_TRUE(p.keys().empty()) << c.name;
  }
}

TEST_F(SettingsScreens, ColourChooserStartsOnTheColourInUseAndPreviewsIt) {
  // The delivered menu colour is one of those offered.
  const List offered = colorsOf("MFARBEN");
  const std::string inUse = s.settings.color(kColorMenu);
  // If the delivered colour were not in the list, the chooser could not start on it and the checks
  // below would say nothing.
  ASSERT_NE(std::find(offered.begin(), offered.end(), Value(inUse)), offered.end());
  // 18 colours, the longest name 48 characters: the box is rows 1 to 20,
  // columns 14 to 65, the names from column 16.
  std::vector<std::string> highlighted;
  uint8_t frame = 0;
  chooseItem(p, 2);
  p.keys().at([&] {
    // Rows 2 to 19 hold the 18 names. Every row in the enhanced colour is collected, so a second
    // highlighted row fails the test just as a missing one does.
    for (int r = 2; r <= 19; ++r) {
      if (p.screen().cell(r, 16).attr == parseColorSpec(inUse).enhanced) {
        highlighted.push_back(row(p, r));
      }
    }
    frame = p.screen().cell(1, 14).attr;
    std::string top = std::string(14, ' ') + "┌";
    // The 50 dashes fill columns 15 to 64, between the corners at 14 and 65.
    for (int i = 0; i < 50; ++i) {
      top += "─";
    }
    EXPECT_EQ(row(p, 1), top + "┐");
    EXPECT_EQ(row(p, 23), std::string(22, ' ') + "Wählen Sie eine geeignete Farbe aus!");
  });
  // The first Esc closes the chooser, the second the colour menu.
  p.keys().type({key::kEsc, key::kEsc});
  FARBEN(p.context(), s);
  // The name has 41 characters; the 8 blanks after it fill up the 48 of the longest name and the
  // one blank before the frame.
  EXPECT_EQ(highlighted, std::vector<std::string>{std::string(14, ' ') +
                                                  "│ Weiß auf Blau, Auswahl Schwarz auf Türkis"
                                                  "        │"});
  // The preview is the box itself: its frame is drawn in the standard half of the highlighted
  // colour.
  EXPECT_EQ(frame, parseColorSpec(inUse).standard);
}

TEST_F(SettingsScreens, NewLogoBackgroundIsDrawnAtOnceAndOnlyWhenItDiffers) {
  const List background = colorsOf("MFARBEH");
  struct Case {
    const char* name;
    std::vector<int> keys;  // in the background chooser
    std::string color;      // of the logo afterwards
    bool redrawn;
  } cases[] = {
      {"another colour", {key::kEnd, key::kReturn}, background.back().text(), true},
      {"the colour in use", {key::kReturn}, s.settings.color(kColorLogo), false},
      {"Esc", {key::kDown, key::kEsc}, s.settings.color(kColorLogo), false},
  };
  for (const auto& c : cases) {
    s.settings = s.stored;
    // Empties the screen so that the top row stays blank unless this case draws the logo. A logo
    // left by an earlier case would otherwise look like a redraw.
    p.screen().clear({0, 0, kLastRow, kLastCol});
    std::string logoRow;
    uint8_t logoColor = 0;
    chooseItem(p, 8);
    for (int k : c.keys) {
      p.keys().type(k);
    }
    // Back in the colour menu: look at the top row behind it.
    p.keys().at([&] {
      logoRow = row(p, 0);
      logoColor = p.screen().cell(0, 0).attr;
    });
    p.keys().type(key::kEsc);
    FARBEN(p.context(), s);
    EXPECT_EQ(s.settings.color(kColorLogo), c.color) << c.name;
    // With the colour unchanged, row 0 must still be as blank as the clear left it.
    if (c.redrawn) {
      EXPECT_EQ(logoRow,
                "░▒▓   ██   ██  ▄█████▄  ██  ▄█▀  ███████   ▄███▄   ██████▄  ████  ▄██████    ▓▒░")
          << c.name;
      EXPECT_EQ(logoColor, parseColorSpec(c.color).standard) << c.name;
    } else {
      EXPECT_EQ(logoRow, "") << c.name;
    }
  }
}

// Goes through the whole program instead of calling FARBEN, because the help file is written only
// when the run ends.
TEST_F(SettingsScreens, ChangedColourIsWrittenAtShutdownAndTheStoredOneIsNot) {
  const List foreground = colorsOf("MFARBEN");
  struct Case {
    const char* name;
    std::vector<int> keys;  // in the chooser of the entry screen colour
    bool written;
  } cases[] = {
      {"another colour", {key::kEnd, key::kReturn}, true},
      {"the stored colour", {key::kReturn}, false},
  };
  for (const auto& c : cases) {
    // Delivers the help file anew, so the second case does not start from the colour the first one
    // has saved. `before` has to be read after this.
    SetUp();
    const std::string before = readFile(help());
    HeadlessPlatform q;
    // Einstellungen, Farben, Vokabeleingabe.
    q.keys().type({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn,
                   key::kDown, key::kReturn, key::kReturn});
    for (int k : c.keys) {
      q.keys().type(k);
    }
    EXPECT_EQ(run(q, {key::kEsc, key::kEsc, key::kEsc}), 0) << c.name;
    // The whole file is compared, so choosing the stored colour must leave it unchanged to the
    // last byte.
    EXPECT_EQ(readFile(help()) != before, c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(configOf(help())[kColorEntry], foreground.back()) << c.name;
    }
  }
}

namespace {

// The loudspeaker as the speed test hears it: the delay of every phrase
// spoken (the wait between the output steps), one entry per phrase.
class PhraseSpeaker : public SpeakerPort {
 public:
  // Gives back the last value written, so code that reads the port, changes bits and writes it
  // back sees its own changes.
  uint8_t read61() override { return port_; }
  void write61(uint8_t value) override { port_ = value; }
  // Each wait overwrites the one before; what remains at the flush is the last delay of the
  // phrase.
  void busyWait(unsigned count) override {
    wait_ = count;
    spoke_ = true;
  }
  // Takes a flush as the end of a phrase, but records one only if there was a wait since the last
  // flush. The callback runs at every flush and gets the count including the phrase just ended.
  void flush() override {
    if (spoke_) {
      delays.push_back(wait_);
    }
    spoke_ = false;
    if (afterPhrase) {
      afterPhrase(delays.size());
    }
  }

  std::vector<unsigned> delays;
  std::function<void(std::size_t phrases)> afterPhrase;

 private:
  uint8_t port_ = 0x4C;
  unsigned wait_ = 0;
  bool spoke_ = false;
};

// Gives the session a working engine whose output goes to the recording speaker, while keys,
// screen and clock stay those of p.
class SpeedScreen : public SettingsScreens {
 protected:
  void SetUp() override {
    SettingsScreens::SetUp();
    // The engine speaks through its own loudspeaker; everything else is p's.
    engineContext_.emplace(derive(p.context(), {.speaker = &speaker_}));
    speechContext_.emplace(*engineContext_);
    engine_.emplace(speechContext_->context());
    ASSERT_EQ(engine_->V_INIT(), speech::kInitOk);
    // The engine and the session each hold the speed, so they are brought into step here as well
    // as wherever a test picks another starting speed.
    engine_->V_SETDELAY(s.speechDelay);
    s.speech = &*engine_;
  }

  // Declared in order of use: each object below refers to the one above it, and C++ destroys
  // members in reverse, so the engine goes first and the speaker last.
  PhraseSpeaker speaker_;
  std::optional<Context> engineContext_;
  std::optional<SpeechContext> speechContext_;
  std::optional<speech::SpeechEngine> engine_;
};

}  // namespace

TEST_F(SpeedScreen, BoxTellsTheKeys) {
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    const std::string pad(24, ' ');
    expectRows(p, {{8, pad + "┌──────────────────────────────┐"},
                   {9, pad + "│                              │"},
                   {10, pad + "│  Ändern der Geschwindigkeit  │"},
                   {11, pad + "│    für die Sprachausgabe!    │"},
                   {12, pad + "│ <Cursor rechts>:  schneller  │"},
                   {13, pad + "│ <Cursor links>:   langsamer  │"},
                   {14, pad + "│ <Return>:       akzeptieren  │"},
                   {15, pad + "│ <Escape>:         abbrechen  │"},
                   {16, pad + "│                              │"},
                   {17, pad + "└──────────────────────────────┘"}});
  });
  p.keys().type(key::kEsc);
  DELAY(p.context(), s);
  EXPECT_TRUE(shown);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

// A smaller delay is faster, and the range is 1 to 100. The phrase is spoken once on opening and
// again for each arrow key, even at a limit: starting at 1, Right gives {1, 1}. "Changed" is
// measured against the speed at opening, so 20, 19, 20 counts as unchanged.
TEST_F(SpeedScreen, EveryStepIsSpokenAndReturnKeepsOnlyAChangedSpeed) {
  struct Case {
    const char* name;
    int start;
    std::vector<int> keys;
    std::vector<unsigned> heard;  // the delay of each phrase spoken
    int result;                   // the speed in force afterwards
    bool changed;
  } cases[] = {
      {"Return at once", 20, {key::kReturn}, {20}, 20, false},
      {"faster twice", 20, {key::kRight, key::kRight, key::kReturn}, {20, 19, 18}, 18, true},
      {"slower", 20, {key::kLeft, key::kReturn}, {20, 21}, 21, true},
      {"faster and back", 20, {key::kRight, key::kLeft, key::kReturn}, {20, 19, 20}, 20, false},
      {"other keys do nothing", 20, {'x', key::kDown, key::kReturn}, {20}, 20, false},
      {"fastest stays fastest", 1, {key::kRight, key::kReturn}, {1, 1}, 1, false},
      {"slowest stays slowest", 100, {key::kLeft, key::kReturn}, {100, 100}, 100, false},
      {"slower from the fastest", 1, {key::kLeft, key::kReturn}, {1, 2}, 2, true},
  };
  for (const auto& c : cases) {
    // 20 is stored; the run may have started at another speed.
    s.settings = s.stored;
    s.speechDelay = c.start;
    engine_->V_SETDELAY(c.start);
    // The speaker is shared by all cases, so phrases of the previous one have to be dropped.
    speaker_.delays.clear();
    for (int k : c.keys) {
      p.keys().type(k);
    }
    DELAY(p.context(), s);
    EXPECT_EQ(speaker_.delays, c.heard) << c.name;
    EXPECT_EQ(s.speechDelay, c.result) << c.name;
    EXPECT_EQ(engine_->state().delay, c.result) << c.name;
    EXPECT_EQ(s.LCONFIG(), c.changed) << c.name;
    // An unchanged speed leaves the setting at the stored 20 even when the run is at 1 or 100.
    EXPECT_EQ(s.settings.NDELAY, c.changed ? c.result : s.stored.NDELAY) << c.name;
  }
}

TEST_F(SpeedScreen, EscSpeaksAtTheOldSpeedAgainAndKeepsTheSetting) {
  p.keys().type({key::kRight, key::kRight, key::kRight, key::kEsc});
  DELAY(p.context(), s);
  EXPECT_EQ(speaker_.delays, (std::vector<unsigned>{20, 19, 18, 17}));
  EXPECT_EQ(s.speechDelay, 20);
  EXPECT_FALSE(s.LCONFIG());
  // Drops the four phrases of the dialogue, so that the next one alone shows which delay the
  // engine was left with after Esc.
  speaker_.delays.clear();
  engine_->V_SPEAK(kSpeedTestPhrase);
  EXPECT_EQ(speaker_.delays, (std::vector<unsigned>{20}));
}

TEST_F(SpeedScreen, KeysTypedWhileThePhraseIsSpokenCountOnce) {
  // Three more Right keys are typed while the first new speed is heard.
  speaker_.afterPhrase = [&](std::size_t phrases) {
    // Phrase 1 is the one on opening at 20, phrase 2 the first step to 19. The three Right keys
    // arriving during it make one step to 18, not three down to 16.
    if (phrases == 2) {
      p.keys().typeAhead({key::kRight, key::kRight, key::kRight});
    }
  };
  p.keys().type({key::kRight, key::kReturn});
  DELAY(p.context(), s);
  EXPECT_EQ(speaker_.delays, (std::vector<unsigned>{20, 19, 18}));
  EXPECT_EQ(s.settings.NDELAY, 18);
}

TEST_F(SpeedScreen, CalibratedSpeedOfTheRunIsStoredOnlyWhenTheUserChangesIt) {
  // The start-up found 50 for this machine while 20 is stored.
  s.speechDelay = 50;
  engine_->V_SETDELAY(50);
  p.keys().type(key::kReturn);
  DELAY(p.context(), s);
  EXPECT_EQ(speaker_.delays, (std::vector<unsigned>{50}));
  EXPECT_FALSE(s.LCONFIG());

  // The step starts from the speed of the run, not from the stored one: 50 becomes 49, and that is
  // what goes into the settings.
  p.keys().type({key::kRight, key::kReturn});
  DELAY(p.context(), s);
  EXPECT_EQ(s.speechDelay, 49);
  EXPECT_EQ(s.settings.NDELAY, 49);
}

TEST_F(SettingsScreens, SpeedIsSetAlsoWithoutSpeech) {
  // With no engine nothing can be heard, but the keys still count: two steps slower take 20 to 22.
  s.speech = nullptr;
  p.keys().type({key::kLeft, key::kLeft, key::kReturn});
  DELAY(p.context(), s);
  EXPECT_EQ(s.speechDelay, 22);
  EXPECT_EQ(s.settings.NDELAY, 22);
  EXPECT_TRUE(s.LCONFIG());
}

// The help call tells ONLINE_HIL which screen is waiting, so F1 in a chooser must bring the
// chooser's chapter and not that of the menu behind it. For the background chooser, End goes to
// the last item, Up to the one above it, and Return opens it.
TEST_F(SettingsScreens, ContextHelpShowsTheChapterOfTheScreenInUse) {
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ONLINE_HIL(p.context(), s.NHANDLE, s.color(kColorHelp), call);
  });
  struct Case {
    const char* name;
    std::function<void()> screen;
    std::vector<int> before;  // keys before F1
    std::vector<int> after;   // keys after the help window closed
    const char* chapter;      // its heading
  } cases[] = {
      {"colour menu", [&] { FARBEN(p.context(), s); }, {}, {key::kEsc}, "Farben"},
      {"colour chooser",
       [&] { FARBEN(p.context(), s); },
       {key::kReturn},
       {key::kEsc, key::kEsc},
       "Farbe wählen"},
      {"background chooser",
       [&] { FARBEN(p.context(), s); },
       {key::kEnd, key::kUp, key::kReturn},
       {key::kEsc, key::kEsc},
       "Hintergrund wählen"},
      {"speed dialogue",
       [&] { DELAY(p.context(), s); },
       {},
       {key::kEsc},
       "Geschwindigkeit der Sprache"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (int k : c.before) {
      p.keys().type(k);
    }
    p.keys().type(key::kF1);
    // Row 7 carries the heading of the help window. It is searched, not compared whole, because
    // other characters may stand around the heading.
    p.keys().at([&] { shown = row(p, 7); });
    p.keys().type(key::kEsc);  // closes the help window
    for (int k : c.after) {
      p.keys().type(k);
    }
    c.screen();
    EXPECT_NE(shown.find(c.chapter), std::string::npos) << c.name << ": " << shown;
    // An empty queue shows that the help window took exactly one Esc and the screen beneath was
    // still there to use the rest.
    EXPECT_TRUE(p.keys().empty()) << c.name;
    EXPECT_EQ(p.dump(), std::string(25, '\n')) << c.name;
    EXPECT_EQ(s.settings, s.stored) << c.name;
  }
}

namespace {

// A clear voice that counts what it was asked to say.
class CountedVoice : public speech::ClearVoice {
 public:
  // Returns empty speech, so nothing sounds and only the calls are counted. Free text and coded
  // phrases are counted separately; the speed test's phrase arrives as codes.
  speech::ClearSpeech text(std::string_view, const std::vector<speech::TaughtWord>&,
                           double) override {
    ++texts;
    return {};
  }
  speech::ClearSpeech codes(std::string_view, double) override {
    ++phrases;
    return {};
  }
  int texts = 0;
  int phrases = 0;
};

}  // namespace

TEST_F(SettingsScreens, TheVoiceIsChosenInItsMenuAndSpeaksAtOnce) {
  // Declared before the engine, which works on its context and so has to be destroyed first.
  SpeechContext speechContext(p.context());
  speech::SpeechEngine engine(speechContext.context());
  ASSERT_EQ(engine.V_INIT(), speech::kInitOk);
  s.speech = &engine;
  CountedVoice voice;
  int made = 0;
  // The session fetches the clear voice through this function. `made` counts the calls, to show
  // that the voice is not requested until it is chosen.
  s.clearVoice = [&]() -> speech::ClearVoice* {
    ++made;
    return &voice;
  };
  applyVoice(s);
  EXPECT_EQ(made, 0) << "the delivered voice is the loudspeaker's";
  EXPECT_EQ(engine.clearVoice(), nullptr);

  bool seen = false;
  p.keys().at([&] {
    seen = true;
    std::string menu;
    // Joins the rows of the menu into one text, so the entries are found without fixing the row of
    // each. The line break after the title checks that nothing follows it on its row.
    for (int r = 8; r <= 14; ++r) {
      menu += row(p, r) + "\n";
    }
    EXPECT_NE(menu.find(" Stimme\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("│ PC-Lautsprecher "), std::string::npos) << menu;
    EXPECT_NE(menu.find("│ klar "), std::string::npos) << menu;
  });
  chooseItem(p, 2);
  STIMME(p.context(), s);
  EXPECT_TRUE(seen);
  EXPECT_EQ(s.settings.NSTIMME, 2);
  EXPECT_TRUE(s.LCONFIG());
  EXPECT_EQ(s.settings.toConfig()[kConfigVoiceKind], Value(2));
  EXPECT_EQ(engine.clearVoice(), &voice) << "in effect at once";

  // The speed dialogue's test phrase is said by the clear voice now.
  p.keys().type(key::kReturn);
  DELAY(p.context(), s);
  // One phrase is spoken on opening, and Return adds no other.
  EXPECT_EQ(voice.phrases, 1);

  // One Up is enough only because the menu opens on item 2, the voice now in force.
  p.keys().type({key::kUp, key::kReturn});  // the menu opens on the voice in force
  STIMME(p.context(), s);
  EXPECT_EQ(s.settings.NSTIMME, 1);
  EXPECT_EQ(engine.clearVoice(), nullptr);
  // Going back to the loudspeaker must not ask for the clear voice again.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

TEST_F(SettingsScreens, TheVoiceMenuHasItsHelpChapterAndAnUnknownValueIsTheLoudspeaker) {
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ONLINE_HIL(p.context(), s.NHANDLE, s.color(kColorHelp), call);
  });
  std::string shown;
  p.keys().type(key::kF1);
  p.keys().at([&] { shown = row(p, 7); });
  // The first Esc closes the help, the second leaves the menu without a choice.
  p.keys().type({key::kEsc, key::kEsc});
  STIMME(p.context(), s);
  EXPECT_NE(shown.find("Stimme"), std::string::npos) << shown;
  EXPECT_EQ(s.settings, s.stored);

  List config = s.settings.toConfig();
  // 7 is not an item of the two-voice menu, so reading the configuration falls back to 1, the
  // loudspeaker.
  config[kConfigVoiceKind] = Value(7);
  EXPECT_EQ(Settings::fromConfig(config).NSTIMME, 1);
  // Removing the entry gives a shorter list without the voice setting, which must be read as 1 as
  // well.
  config.erase(config.begin() + static_cast<long>(kConfigVoiceKind));
  EXPECT_EQ(Settings::fromConfig(config).NSTIMME, 1) << "a configuration from before the setting";
}
