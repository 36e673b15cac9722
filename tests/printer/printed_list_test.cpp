// A vocabulary list printed by the program's own printing code (DRUCKEN)
// on the default destination of a real CUPS scheduler, compared with the
// printed file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "app/app_fixture.h"  // tests/app
#include "app/exam_sheets.h"
#include "app/printing.h"
#include "app/vocabulary.h"
#include "app/vocabulary_dialogs.h"
#include "helpfile/sections.h"
#include "learning/exam_sheets.h"
#include "learning/review_log.h"
#include "learning/run_records.h"
#include "platform/keys.h"
#include "printer/cups_printer.h"
#include "private_cupsd.h"

namespace vok {
namespace {

using testing::PrivateCupsd;

// Gives every test an installation with the help file open and a scheduler of its own, whose
// single queue "liste" receives what is printed.
class PrintedList : public test::Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    p.context().programPath = (bin() / "voktaris").string();
    s.NHANDLE = H_OPENP(p.context(), "VOKTARIS.HLP", 0);
    ASSERT_GE(s.NHANDLE, 0);
    std::string error;
    cupsd_ = PrivateCupsd::start(error);
    ASSERT_NE(cupsd_, nullptr) << "cupsd does not start here: " << error;
    ASSERT_TRUE(cupsd_->addQueue("liste", error)) << error << cupsd_->logTail();
    // The printers in these tests are built without a queue name, so the job only arrives here if
    // "liste" is the default destination.
    ASSERT_TRUE(cupsd_->command({"lpadmin", "-d", "liste"}, error)) << error;
  }

  HeadlessPlatform p;
  Session s;
  std::unique_ptr<PrivateCupsd> cupsd_;
};

TEST_F(PrintedList, OneUnitComesOutOfTheDefaultDestinationInUtf8) {
  // Keys are queued before the call that reads them, as nobody can type while it runs. The 'j' is
  // for openForEntry.
  p.keys().type('j');
  auto t = openForEntry(p.context(), s);
  ASSERT_TRUE(t);
  struct Word {
    const char* english;
    TextView german;
    int unit;
  };
  using namespace vok::literals;
  // "tree" lies in unit 1 and must be missing from the list of unit 2. The other three appear in
  // the order of their English words.
  for (const Word& w : {Word{"mouse", "Maus"_cp, 2}, Word{"tree", "Baum"_cp, 1},
                        Word{"size", "Größe"_cp, 2}, Word{"street", "Straße"_cp, 2}}) {
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("VOKTARIS", Value(w.english)));
    ASSERT_TRUE(t->put("DEUTSCH", Value(w.german)));
    ASSERT_TRUE(t->put("UNIT", Value(w.unit)));
    ASSERT_TRUE(t->put("NUMMER", Value(static_cast<double>(t->recno()))));
  }
  // Printing is given only the context and the session and reads the table from the files, so the
  // entries are closed and released first.
  ASSERT_TRUE(t->close());
  t.reset();

  CupsPrinter cups;
  // Only the printer is exchanged; files, keyboard and clock remain those of the headless
  // platform.
  Context ctx = withPrinter(p.context(), cups);
  DRUCKEN(ctx, s, 2, 2, kByEnglish);

  // A field is 40 characters wide; an umlaut is two bytes of UTF-8.
  const std::string margin(10, ' ');
  // The number of characters is passed in because size() counts bytes. "Größe" has 5 characters
  // but 7 bytes in UTF-8: the field needs 40 - 5 = 35 blanks, and size() would give 33.
  auto line = [&](const std::string& en, std::size_t enChars, const std::string& de,
                  std::size_t deChars) {
    return "\r\n" + margin + " " + en + std::string(40 - enChars, ' ') + " " + de +
           std::string(40 - deChars, ' ') + " ";
  };
  const std::string expected = "\r\n" + margin + " PC-VOKTARIS-Vokabelliste, Lerneinheit 2\r\n" +
                               line("mouse", 5, "Maus", 4) + line("size", 4, "Größe", 5) +
                               line("street", 6, "Straße", 6) + "\r\n" + margin + "\f";
  auto jobs = cupsd_->waitForJobs("liste");
  EXPECT_EQ(jobs.completed, 1) << cupsd_->logTail();
  EXPECT_EQ(cupsd_->printed("liste"), expected);
}

TEST_F(PrintedList, AnExamSheetIsPrintedWithItsKeyAndItsMarksComeBackAsReviews) {
  p.keys().type('j');
  auto t = openForEntry(p.context(), s);
  ASSERT_TRUE(t);
  using namespace vok::literals;
  int number = 0;
  for (auto [english, german, unit] : {std::tuple{"mouse", "Maus"_cp, 2},
                                       {"tree", "Baum"_cp, 1},
                                       {"size", "Größe"_cp, 2},
                                       {"street", "Straße"_cp, 2}}) {
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("VOKTARIS", Value(english)));
    ASSERT_TRUE(t->put("DEUTSCH", Value(german)));
    ASSERT_TRUE(t->put("UNIT", Value(unit)));
    ASSERT_TRUE(t->put("NUMMER", Value(++number)));
  }
  ASSERT_TRUE(t->close());
  t.reset();

  CupsPrinter cups;
  Context ctx = withPrinter(p.context(), cups);
  // Taken before printing and compared for equality further down. That works because the headless
  // clock runs on virtual time.
  const learning::Moment printed = learning::nowOf(p.context().clock);
  p.keys().typeText("3");
  p.keys().type(key::kReturn);  // three words
  p.keys().type(key::kReturn);  // German to English
  TESTDRUCK(ctx, s, 2, 2);

  const Date d = learning::dateOfDay(printed.day);
  // The date takes ten characters and the closing zero, as in 05.03.2024.
  char date[16];
  std::snprintf(date, sizeof date, "%02d.%02d.%04d", d.day, d.month, d.year);
  const std::string margin(10, ' ');
  const std::string title = std::string("PC-VOKTARIS-Test Nr. 1 vom ") + date;
  // One question line: margin 10, number 5, word 40, a blank, 19 underscores and the 4 characters
  // of the mark box make 79 columns. The character count is again passed apart from the bytes.
  auto line = [&](const char* n, const std::string& given, std::size_t chars) {
    return margin + n + given + std::string(40 - chars, ' ') + " " + std::string(19, '_') +
           " [ ]\r\n";
  };
  // Sheet and solutions form a single job. The form feed after the sheet puts the key on a page of
  // its own, so it can be held back from the pupil.
  const std::string expected =
      "\r\n" + margin + title + ", Lerneinheit 2\r\n\r\n" + margin +
      "Name: " + std::string(32, '_') + "\r\n\r\n" + line("  1. ", "Maus", 4) +
      line("  2. ", "Größe", 5) + line("  3. ", "Straße", 6) + "\r\n\f" + "\r\n" + margin +
      "Lösungen zum " + title + "\r\n\r\n" + margin + "  1. Maus = mouse\r\n" + margin +
      "  2. Größe = size\r\n" + margin + "  3. Straße = street\r\n" + "\r\n\f";
  auto jobs = cupsd_->waitForJobs("liste");
  EXPECT_EQ(jobs.completed, 1) << cupsd_->logTail();
  EXPECT_EQ(cupsd_->printed("liste"), expected);

  // The marked sheet comes back a day later: right, partly right, wrong.
  p.clock().advance(86400);
  // The number of the sheet, as printed in its title.
  p.keys().typeText("1");
  p.keys().type(key::kReturn);
  // One mark for each word in sheet order: r is right, t partly right, f wrong, giving the grades
  // 3, 2 and 1. The capital F shows that upper case is taken too.
  p.keys().typeText("rtF");
  TESTEINTRA(p.context(), s);
  auto log = learning::readReviews(p.context().files, "", {});
  ASSERT_TRUE(log.isOk()) << log.status().message().bytes();
  ASSERT_EQ(log->size(), 3u);
  const int grades[] = {3, 2, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*log)[i].when, printed) << "dated the day the sheet was printed";
    EXPECT_EQ((*log)[i].grade, grades[i]);
    EXPECT_EQ((*log)[i].direction, learning::kToEnglish);
  }
  // The log keeps the word in code page 437, unlike the printed job, which is UTF-8.
  EXPECT_EQ((*log)[1].german, "Größe"_cp.bytes());
  auto runs = learning::readRuns(p.context().files, {});
  ASSERT_TRUE(runs.isOk());
  // The three marks make one run, whose counts add up to the three words asked.
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->front().when, printed);
  EXPECT_EQ(runs->front().asked, 3);
  EXPECT_EQ(runs->front().right, 1);
  EXPECT_EQ(runs->front().partly, 1);
  EXPECT_EQ(runs->front().wrong, 1);
  auto kept = learning::findSheet(p.context().files, "", {}, 1);
  // The lookup itself must succeed and come back empty; a failed read would not prove that the
  // sheet was removed.
  ASSERT_TRUE(kept.isOk());
  EXPECT_FALSE(kept->has_value()) << "an entered sheet is done";
}

TEST_F(PrintedList, AStoppedQueueOrNoServerShowsTheWaitingBoxAndEscCancels) {
  p.keys().type('j');
  auto t = openForEntry(p.context(), s);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->appendBlank());
  ASSERT_TRUE(t->put("VOKTARIS", Value("tree")));
  ASSERT_TRUE(t->put("UNIT", Value(1)));
  ASSERT_TRUE(t->close());
  t.reset();
  std::string error;
  // Stops the queue while the scheduler keeps running, which is the first of the two cases.
  ASSERT_TRUE(cupsd_->command({"cupsdisable", "liste"}, error)) << error;

  struct Case {
    const char* name;
    bool noServer;
  } cases[] = {{"stopped queue", false}, {"no server", true}};
  // The case without a server has to come last, since the scheduler is not started again within
  // the loop.
  for (const auto& c : cases) {
    if (c.noServer) {
      cupsd_.reset();  // the socket is gone with the scheduler
    }
    CupsPrinter cups;
    Context ctx = withPrinter(p.context(), cups);
    bool shown = false;
    // Queued like a key: the check runs when the program comes to read at this point, while the
    // waiting box is still on the screen. The Esc typed after it then ends the wait.
    p.keys().at([&] {
      shown = true;
      EXPECT_NE(p.row(11).find("Der Drucker an LPT1 ist nicht betriebsbereit!"), std::string::npos)
          << c.name << ": " << p.dump();
    });
    p.keys().type(key::kEsc);
    DRUCKEN(ctx, s, 1, 1, kByUnit);
    // Without this a DRUCKEN that never waited for a key would pass, because the check inside the
    // callback would not have run.
    EXPECT_TRUE(shown) << c.name;
    // An empty queue shows that the Esc was really taken, so none is left over for the next case.
    EXPECT_TRUE(p.keys().empty()) << c.name;
  }
}

}  // namespace
}  // namespace vok
