/*
 * Runs the printing entry points DRUCKEN, DRUCKWAHL and DRUCKAUSWA without real devices and
 * compares the bytes each job sends with text rebuilt by line() and job(). The calls return only
 * when their dialogues are over, so every test queues its keys first; a callback queued among them
 * with at() looks at the screen while the program waits at that point. The fixture opens the help
 * file, and makeVocabulary() then fills a table from kWords, which the expected lists depend on.
 * Printers derived from CapturedPrinter are swapped in through withPrinter() to watch, delay or
 * fail a job. Time is the virtual clock of the platform, so waits of many seconds can be measured
 * exactly.
 */
#include "app/printing.h"

#include <filesystem>
#include <functional>

#include "app/screens.h"
#include "app/vocabulary.h"
#include "app_fixture.h"
#include "helpfile/sections.h"
#include "helpview/helpview.h"
#include "platform/keys.h"

using namespace vok;
using namespace vok::test;
namespace fs = std::filesystem;

namespace {

// The mark defaults to false, so only the rows of kWords that are to be deleted spell it out, as
// cat and fish do.
struct Word {
  const char* english;
  const char* german;
  int unit;
  bool deleted = false;
};

// Unit 1 comes out differently in each order; unit 7 holds only deleted
// words, unit 3 none at all.
const Word kWords[] = {
    {"house", "Haus", 1},  {"apple", "Apfel", 1},     {"window", "Fenster", 1},
    {"tree", "Baum", 5},   {"cat", "Katze", 5, true}, {"dog", "Hund", 0},
    {"bird", "Vogel", 11}, {"moon", "Mond", 12},      {"fish", "Fisch", 7, true},
    {"ten", "zehn", 10},
};

// A printer that lets the test act on every piece of the job.
class WatchedPrinter : public CapturedPrinter {
 public:
  // The base class captures the piece before the hook runs, so the hook acts after the bytes have
  // gone out. The result is that of the base class; the hook cannot change it.
  bool write(std::string_view cp437) override {
    bool ok = CapturedPrinter::write(cp437);
    if (onWrite) {
      onWrite(cp437);
    }
    return ok;
  }
  // May stay empty, which write() checks. The tests' lambdas capture locals by reference, so those
  // must live as long as the printer is written to.
  std::function<void(std::string_view)> onWrite;
};

class Printing : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    // A negative handle means the help file did not open; the test stops here instead of failing
    // later in a menu or help window.
    ASSERT_GE(s.NHANDLE, 0);
    s.settings.AFARBE.fill("W+/R,GR+/R");
  }

  // Returns void because the ASSERT macros leave a function with a plain return. Call it before
  // queueing other keys, as its own key must be the first one read.
  void makeVocabulary() {
    // The answer has to be waiting before openForEntry() is called, because that call does not
    // return until its question is settled.
    p.keys().type('j');
    auto t = openForEntry(p.context(), s);
    ASSERT_TRUE(t);
    for (const Word& w : kWords) {
      ASSERT_TRUE(t->appendBlank());
      ASSERT_TRUE(t->put("VOKTARIS", Value(w.english)));
      ASSERT_TRUE(t->put("DEUTSCH", Value(w.german)));
      ASSERT_TRUE(t->put("UNIT", Value(w.unit)));
      // The record number just after appending, so house gets 1, apple 2 and ten, the last row,
      // gets 10.
      ASSERT_TRUE(t->put("NUMMER", Value(static_cast<double>(t->recno()))));
      // Marking keeps the record in the table: cat and fish can still be met by the printing code,
      // which has to skip them.
      ASSERT_TRUE(t->setDeleted(w.deleted));
    }
    ASSERT_TRUE(t->flush());
  }

  HeadlessPlatform p;
  Session s;
};

// The left margin, repeated after the line break of the heading, of every record and of the form
// feed.
const std::string kMargin(10, ' ');

// One printed record: a blank, both fields in their full width of 40, each
// followed by a blank.
std::string line(const std::string& first, const std::string& second) {
  // Pads with blanks to 40 bytes, so "house" is followed by 35 of them. A longer text would be
  // cut. Bytes equal columns here because the test words are plain ASCII.
  auto field = [](std::string t) {
    t.resize(40, ' ');
    return t;
  };
  // After the line break this makes 10 + 1 + 40 + 1 + 40 + 1 = 93 characters, trailing blanks
  // included, and the comparisons count them all.
  return "\r\n" + kMargin + " " + field(first) + " " + field(second) + " ";
}

// A whole job: a line break, the heading, an empty line, the records, and
// the form feed on a line of its own.
std::string job(const std::string& heading, const std::vector<std::string>& lines) {
  // The heading is joined directly to "Lerneinheit", so the caller passes the rest of the phrase:
  // " 1" gives "Lerneinheit 1", and "en 11 bis zum Ende" gives "Lerneinheiten 11 bis zum Ende".
  // Its closing line break and the one that opens the first record together make the empty line.
  std::string j = "\r\n" + kMargin + " PC-VOKTARIS-Vokabelliste, Lerneinheit" + heading + "\r\n";
  for (const auto& l : lines) {
    j += l;
  }
  return j + "\r\n" + kMargin + "\f";
}

}  // namespace

// By unit, the words of unit 1 keep the order in which they were appended. By German, the columns
// change places as well as the order, so Apfel stands before apple. Order 7 has to give the same
// list as kByGerman.
TEST_F(Printing, OneUnitInEachOrder) {
  makeVocabulary();
  struct Case {
    int order;
    std::string expected;
  } cases[] = {
      {kByUnit,
       job(" 1", {line("house", "Haus"), line("apple", "Apfel"), line("window", "Fenster")})},
      {kByEnglish,
       job(" 1", {line("apple", "Apfel"), line("house", "Haus"), line("window", "Fenster")})},
      {kByGerman,
       job(" 1", {line("Apfel", "apple"), line("Fenster", "window"), line("Haus", "house")})},
      {7, job(" 1", {line("Apfel", "apple"), line("Fenster", "window"), line("Haus", "house")})},
  };
  for (const auto& c : cases) {
    // All passes share one printer, which keeps finished jobs; without clearing, the count of one
    // would fail from the second pass on.
    p.printer().jobs.clear();
    DRUCKEN(p.context(), s, 1, 1, c.order);
    ASSERT_EQ(p.printer().jobs.size(), 1u) << "order " << c.order;
    EXPECT_EQ(p.printer().jobs[0], c.expected) << "order " << c.order;
    // No bytes may be left over outside the finished job.
    EXPECT_EQ(p.printer().current, "");
  }
  // Twenty-five empty rows: whatever was drawn during printing has been taken away again.
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

// The full range shows that units are ordered as numbers and not by record: dog of unit 0 comes
// first though it was appended sixth, and ten of unit 10 comes before bird of unit 11 though it
// was appended last. An upper limit of kToTheEnd changes the heading to the plural form; equal
// limits give the singular.
TEST_F(Printing, RangesHaveTheirHeadingsAndOnlyTheirUnmarkedWords) {
  makeVocabulary();
  struct Case {
    const char* name;
    int first, last;
    std::string expected;
  } cases[] = {
      {"all units, unit 0 included", 0, kToTheEnd,
       job("en 0 bis zum Ende",
           {line("dog", "Hund"), line("house", "Haus"), line("apple", "Apfel"),
            line("window", "Fenster"), line("tree", "Baum"), line("ten", "zehn"),
            line("bird", "Vogel"), line("moon", "Mond")})},
      {"from unit 11 on", 11, kToTheEnd,
       job("en 11 bis zum Ende", {line("bird", "Vogel"), line("moon", "Mond")})},
      {"one unit with a deleted word", 5, 5, job(" 5", {line("tree", "Baum")})},
      {"unit 0 alone", 0, 0, job(" 0", {line("dog", "Hund")})},
  };
  for (const auto& c : cases) {
    p.printer().jobs.clear();
    DRUCKEN(p.context(), s, c.first, c.last, kByUnit);
    ASSERT_EQ(p.printer().jobs.size(), 1u) << c.name;
    EXPECT_EQ(p.printer().jobs[0], c.expected) << c.name;
  }
}

TEST_F(Printing, WaitBoxIsShownWhileTheListGoesOut) {
  makeVocabulary();
  WatchedPrinter printer;
  std::vector<std::pair<int, std::string>> shown;
  printer.onWrite = [&](std::string_view) {
    // Only the first piece takes the picture; later ones find the vector filled. Rows 9 and 16 lie
    // just outside the box and are captured to prove that it reaches no further.
    if (shown.empty()) {
      for (int r = 9; r <= 16; ++r) {
        shown.emplace_back(r, row(p, r));
      }
    }
  };
  // Only the printer is replaced. Screen, keys and clock are still those of p, which is why the
  // test can go on reading them there.
  Context ctx = withPrinter(p.context(), printer);
  DRUCKEN(ctx, s, 5, 5, kByUnit);
  const std::string pad(30, ' ');
  EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{9, ""},
                                                             {10, pad + "┌──────────────────┐"},
                                                             {11, pad + "│  Die gewählten   │"},
                                                             {12, pad + "│  Lerneinheiten   │"},
                                                             {13, pad + "│ werden gedruckt! │"},
                                                             {14, pad + "│  Bitte warten!   │"},
                                                             {15, pad + "└──────────────────┘"},
                                                             {16, ""}}));
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

// The keys arrive in the middle of the job, from the write hook. The x is read and dropped after
// house, so apple is still printed; the Esc typed during apple stops the list before window.
TEST_F(Printing, EscStopsTheListBeforeTheNextRecordAndOtherKeysAreDropped) {
  makeVocabulary();
  WatchedPrinter printer;
  // A key typed while house is printed, Esc while apple is.
  printer.onWrite = [&](std::string_view bytes) {
    // Finds the word only if it lies within a single piece, so the hook relies on the English
    // field not being split over two writes.
    if (bytes.find("house") != std::string_view::npos) {
      p.keys().typeAhead({'x'});
    }
    if (bytes.find("apple") != std::string_view::npos) {
      p.keys().typeAhead({key::kEsc});
    }
  };
  Context ctx = withPrinter(p.context(), printer);
  DRUCKEN(ctx, s, 1, 1, kByUnit);
  ASSERT_EQ(printer.jobs.size(), 1u);
  // A list broken off is still ended properly: job() includes the form feed, so the sheet is
  // ejected after apple.
  EXPECT_EQ(printer.jobs[0], job(" 1", {line("house", "Haus"), line("apple", "Apfel")}));
  EXPECT_TRUE(p.keys().empty());
}

// The two cases with keys never see the printer ready within their run, as 1e9 virtual seconds are
// out of reach. The two without keys have to go on by themselves as soon as ready() turns true.
TEST_F(Printing, PrinterNotReadyShowsTheWaitingBoxUntilReadyOrEsc) {
  makeVocabulary();
  struct Case {
    const char* name;
    std::vector<int> keys;
    double readyAt;  // virtual time at which the printer comes ready
    bool printed;
  } cases[] = {
      {"Esc cancels", {key::kEsc}, 1e9, false},
      {"Return asks again, then Esc", {key::kReturn, key::kEsc}, 1e9, false},
      {"ready after five seconds", {}, 5, true},
      {"ready after a minute and a half", {}, 90, true},
  };
  for (const auto& c : cases) {
    struct LatePrinter : CapturedPrinter {
      explicit LatePrinter(Clock& c, double at) : clock(c), at(at) {}
      bool ready() override {
        ++asked;
        // Readiness depends on the virtual clock alone, so the case of 90 seconds passes without a
        // real wait.
        return clock.now() >= at;
      }
      Clock& clock;
      double at;
      int asked = 0;
    };
    // Taken anew in each pass because the clock runs on from one case to the next. With readyAt 90
    // the printer is ready at t0 + 90, and the whole call must be over by t0 + 91.
    const double t0 = p.clock().now();
    LatePrinter printer(p.clock(), t0 + c.readyAt);
    Context ctx = withPrinter(p.context(), printer);
    bool shown = false;
    // Queued before the keys of the case, so it sees the box before Esc or Return can close it.
    p.keys().at([&] {
      shown = true;
      const std::string pad(15, ' ');
      expectRows(p, {{9, ""},
                     {10, pad + "┌───────────────────────────────────────────────┐"},
                     {11, pad + "│ Der Drucker an LPT1 ist nicht betriebsbereit! │"},
                     {12, pad + "│Drucker einschalten oder Druckpapier nachlegen!│"},
                     {13, pad + "│              Fertig:    <Return>              │"},
                     {14, pad + "│              Abbrechen: <Escape>              │"},
                     {15, pad + "└───────────────────────────────────────────────┘"},
                     {16, ""}});
    });
    for (int k : c.keys) {
      p.keys().type(k);
    }
    DRUCKEN(ctx, s, 1, 1, kByUnit);
    EXPECT_TRUE(shown) << c.name;
    // A cancelled job must not reach the printer at all, not even as an empty one.
    EXPECT_EQ(printer.jobs.size(), c.printed ? 1u : 0u) << c.name;
    EXPECT_EQ(printer.current, "") << c.name;
    EXPECT_EQ(p.dump(), std::string(25, '\n')) << c.name;
    if (c.printed) {
      // Asked again at least every second, so printing starts at once.
      EXPECT_LE(p.clock().now() - t0, c.readyAt + 1) << c.name;
      EXPECT_EQ(printer.jobs[0], job(" 1", {line("house", "Haus"), line("apple", "Apfel"),
                                            line("window", "Fenster")}))
          << c.name;
    }
  }
}

// makeVocabulary() is left out on purpose here, so there is no table to open. Printing only reads,
// so it must create neither the table nor an index on the way to its message.
TEST_F(Printing, WithoutATableTheMissingTableMessageShowsAndNothingIsPrinted) {
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    const std::string pad(24, ' ');
    expectRows(p, {{8, pad + "┌──────────────────────────────┐"},
                   {9, pad + "│                              │"},
                   {10, pad + "│   Die benötigte Datenbank    │"},
                   {11, pad + "│         VOKTARIS.DBF         │"},
                   {12, pad + "│  ist in diesem Verzeichnis   │"},
                   {13, pad + "│       nicht vorhanden!       │"},
                   {14, pad + "│                              │"},
                   {15, pad + "└──────────────────────────────┘"}});
  });
  const double t0 = p.clock().now();
  DRUCKEN(p.context(), s, 0, kToTheEnd, kByUnit);
  EXPECT_TRUE(shown);
  // No key is queued, so the message goes by its own time limit of exactly four virtual seconds.
  EXPECT_DOUBLE_EQ(p.clock().now() - t0, 4);
  EXPECT_TRUE(p.printer().jobs.empty());
  EXPECT_FALSE(fs::exists("VOKTARIS.DBF"));
  EXPECT_FALSE(fs::exists("UNIT.NTX"));
}

TEST_F(Printing, UnitsWithoutUnmarkedWordsAreSaidSoAndNothingIsPrinted) {
  makeVocabulary();
  struct Case {
    const char* name;
    int unit;
  } cases[] = {{"only deleted words", 7}, {"no words at all", 3}};
  for (const auto& c : cases) {
    // Were the printer asked before the words are looked for, its own box would come up and the
    // rows expected below would not match.
    p.printer().isReady = false;  // not even asked
    bool shown = false;
    p.keys().at([&] {
      shown = true;
      const std::string pad(24, ' ');
      expectRows(p, {{8, pad + "┌──────────────────────────────┐"},
                     {9, pad + "│                              │"},
                     {10, pad + "│       In den gewählten       │"},
                     {11, pad + "│        Lerneinheiten         │"},
                     {12, pad + "│     sind keine Vokabeln      │"},
                     {13, pad + "│          vorhanden!          │"},
                     {14, pad + "│                              │"},
                     {15, pad + "└──────────────────────────────┘"}});
    });
    const double t0 = p.clock().now();
    DRUCKEN(p.context(), s, c.unit, c.unit, kByEnglish);
    EXPECT_TRUE(shown) << c.name;
    EXPECT_DOUBLE_EQ(p.clock().now() - t0, 4) << c.name;
    EXPECT_TRUE(p.printer().jobs.empty()) << c.name;
    EXPECT_EQ(p.printer().current, "") << c.name;
    EXPECT_EQ(p.dump(), std::string(25, '\n')) << c.name;
  }
}

// Checks which units each menu item stands for. Items 3, 7 and 12 print units 1, 5 and 10, two
// less than their position; item 1 prints everything and item 13 all from unit 11 on.
TEST_F(Printing, UnitMenuItemsPrintTheirUnits) {
  makeVocabulary();
  struct Case {
    int item;
    std::string heading;  // of the job printed in the first order
  } cases[] = {
      {1, "en 0 bis zum Ende"}, {3, " 1"}, {7, " 5"}, {12, " 10"}, {13, "en 11 bis zum Ende"}};
  for (const auto& c : cases) {
    p.printer().jobs.clear();
    // The first item is selected when the menu opens, so item 7 takes six presses of the down key.
    for (int i = 1; i < c.item; ++i) {
      p.keys().type(key::kDown);
    }
    // The item, the first order, then back out of both menus.
    p.keys().type({key::kReturn, key::kReturn, key::kEsc, key::kEsc});
    DRUCKWAHL(p.context(), s);
    ASSERT_EQ(p.printer().jobs.size(), 1u) << "item " << c.item;
    const std::string& printed = p.printer().jobs[0];
    std::string expected =
        "\r\n" + kMargin + " PC-VOKTARIS-Vokabelliste, Lerneinheit" + c.heading + "\r\n";
    // Only the start of the job is compared, which is enough to tell the units; the records are
    // checked in the tests above.
    EXPECT_EQ(printed.substr(0, expected.size()), expected) << "item " << c.item;
    EXPECT_TRUE(p.keys().empty()) << "item " << c.item;
  }
}

// The prompt opens with 1 already entered, and typing 0 replaces it, since the jobs are headed
// with unit 0 and not 10 or 1.
TEST_F(Printing, UnitNumberPromptLeadsToTheOrderMenuForThatUnit) {
  makeVocabulary();
  bool asked = false;
  p.keys().at([&] {
    asked = true;
    const std::string pad(24, ' ');
    expectRows(p, {{8, pad + "┌──────────────────────────────┐"},
                   {9, pad + "│                              │"},
                   {10, pad + "│       Bitte geben Sie        │"},
                   {11, pad + "│  die Nummer der gewünschten  │"},
                   {12, pad + "│       Lerneinheit ein:       │"},
                   {13, pad + "│                              │"},
                   {14, pad + "│                1             │"},
                   {15, pad + "│                              │"},
                   {16, pad + "└──────────────────────────────┘"}});
  });
  bool orderMenu = false;
  p.keys().type({'0', key::kReturn});
  // Stands in the queue between the keys of the prompt and those of the order menu, so it runs
  // when that menu waits for its first key.
  p.keys().at([&] { orderMenu = row(p, 23).find("Nach Lerneinheit") != std::string::npos; });
  // The first order, then the second, then back.
  p.keys().type({key::kReturn, key::kDown, key::kReturn, key::kEsc});
  DRUCKAUSWA(p.context(), s);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(orderMenu);
  ASSERT_EQ(p.printer().jobs.size(), 2u);
  EXPECT_EQ(p.printer().jobs[0], job(" 0", {line("dog", "Hund")}));
  // Equal to the first job although the order differs, because dog is the only word in unit 0.
  EXPECT_EQ(p.printer().jobs[1], job(" 0", {line("dog", "Hund")}));
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}

// The 4 is typed but not confirmed, so Esc drops it and the unit offered at the start, 1, stays in
// force. The Return then picks the first order and the last Esc leaves its menu.
TEST_F(Printing, EscInTheUnitPromptStillLeadsToTheOrderMenuForUnit1) {
  makeVocabulary();
  p.keys().type({'4', key::kEsc, key::kReturn, key::kEsc});
  DRUCKAUSWA(p.context(), s);
  ASSERT_EQ(p.printer().jobs.size(), 1u);
  EXPECT_EQ(p.printer().jobs[0],
            job(" 1", {line("house", "Haus"), line("apple", "Apfel"), line("window", "Fenster")}));
}

TEST_F(Printing, ContextHelpShowsTheChapterOfThePrintingStepInUse) {
  makeVocabulary();
  // F1 opens the help from inside whatever dialogue is waiting for a key, and the HandlerCall
  // passed on is the only thing that differs between the cases.
  p.keyboard().setHandler(key::kF1, [&](const HandlerCall& call) {
    ONLINE_HIL(p.context(), s.NHANDLE, s.color(kColorHelp), call);
  });
  struct Case {
    const char* name;
    std::vector<int> before;  // keys in the unit menu before F1
    // One Esc for each level still open. The number prompt needs three because Esc there leads on
    // to the order menu, which is left next, and then the unit menu.
    std::vector<int> after;   // keys after the help window closed
    const char* chapter;      // its heading
    bool ready = true;
  } cases[] = {
      {"unit menu", {}, {key::kEsc}, "Vokabellisten drucken"},
      {"unit number prompt",
       {key::kDown, key::kReturn},
       {key::kEsc, key::kEsc, key::kEsc},
       "Lerneinheit eingeben"},
      {"order menu", {key::kReturn}, {key::kEsc, key::kEsc}, "Reihenfolge der Liste"},
      {"printer not ready",
       {key::kReturn, key::kReturn},
       {key::kEsc, key::kEsc, key::kEsc},
       "Drucker nicht bereit",
       false},
  };
  for (const auto& c : cases) {
    // Set in every pass, since the last case turns it off and the others need a printer that would
    // accept a job.
    p.printer().isReady = c.ready;
    std::string shown;
    for (int k : c.before) {
      p.keys().type(k);
    }
    p.keys().type(key::kF1);
    // Row 7 carries the heading of the help window; it has to be read before the next Esc closes
    // that window.
    p.keys().at([&] { shown = row(p, 7); });
    p.keys().type(key::kEsc);  // closes the help window
    for (int k : c.after) {
      p.keys().type(k);
    }
    DRUCKWAHL(p.context(), s);
    EXPECT_NE(shown.find(c.chapter), std::string::npos) << c.name << ": " << shown;
    EXPECT_TRUE(p.keys().empty()) << c.name;
    EXPECT_TRUE(p.printer().jobs.empty()) << c.name;
    EXPECT_EQ(p.dump(), std::string(25, '\n')) << c.name;
  }
}

TEST_F(Printing, ListIsPrintedFromTheMainMenu) {
  makeVocabulary();
  // Datenverwaltung, Vokabellisten drucken, Lerneinheit 5, by unit; then
  // back out to the end of the program.
  p.keys().type({key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn, key::kReturn});
  // Six presses lead to item 7, which is unit 5, where the marked cat must be missing from the
  // list.
  for (int i = 1; i < 7; ++i) {
    p.keys().type(key::kDown);
  }
  p.keys().type({key::kReturn, key::kReturn});
  // Four levels are open after printing, and each Esc closes one: the order menu, the unit menu,
  // Datenverwaltung and the main menu.
  EXPECT_EQ(run(p, {key::kEsc, key::kEsc, key::kEsc, key::kEsc}), 0);
  ASSERT_EQ(p.printer().jobs.size(), 1u);
  EXPECT_EQ(p.printer().jobs[0], job(" 5", {line("tree", "Baum")}));
}

TEST_F(Printing, ListThePrinterDidNotTakeIsReported) {
  makeVocabulary();
  struct FailingPrinter : CapturedPrinter {
    bool finish() override {
      // The job is captured first and refused afterwards, so the test can see that the whole list
      // was sent and that only the closing step failed.
      CapturedPrinter::finish();
      return false;
    }
  } printer;
  Context ctx = withPrinter(p.context(), printer);
  bool shown = false;
  p.keys().at([&] {
    shown = true;
    const std::string pad(15, ' ');
    expectRows(p, {{10, pad + "┌───────────────────────────────────────────────┐"},
                   {11, pad + "│                                               │"},
                   {12, pad + "│         Die Vokabelliste konnte nicht         │"},
                   {13, pad + "│         an den Drucker gegeben werden!        │"},
                   {14, pad + "│                                               │"},
                   {15, pad + "└───────────────────────────────────────────────┘"}});
  });
  DRUCKEN(ctx, s, 5, 5, kByUnit);
  EXPECT_TRUE(shown);
  EXPECT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(p.dump(), std::string(25, '\n'));
}
