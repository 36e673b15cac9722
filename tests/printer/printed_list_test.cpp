// A vocabulary list printed by the program's own printing code (DRUCKEN)
// on the default destination of a real CUPS scheduler, compared with the
// printed file byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_fixture.h"  // tests/app
#include "app/printing.h"
#include "app/vocabulary.h"
#include "app/vocabulary_dialogs.h"
#include "helpfile/sections.h"
#include "platform/keys.h"
#include "printer/cups_printer.h"
#include "private_cupsd.h"

namespace vok {
namespace {

using testing::PrivateCupsd;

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
    ASSERT_TRUE(cupsd_->command({"lpadmin", "-d", "liste"}, error)) << error;
  }

  Context withPrinter(Printer& printer) {
    return Context{.screen = p.screen(),
                   .keyboard = p.keyboard(),
                   .clock = p.clock(),
                   .files = p.files(),
                   .sound = p.sound(),
                   .printer = printer,
                   .mouse = p.mouse(),
                   .speaker = p.speaker(),
                   .programPath = p.context().programPath};
  }

  HeadlessPlatform p;
  Session s;
  std::unique_ptr<PrivateCupsd> cupsd_;
};

TEST_F(PrintedList, OneUnitComesOutOfTheDefaultDestinationInUtf8) {
  p.keys().type('j');
  auto t = openForEntry(p.context(), s);
  ASSERT_TRUE(t);
  struct Word {
    const char* english;
    TextView german;
    int unit;
  };
  using namespace vok::literals;
  for (const Word& w : {Word{"mouse", "Maus"_cp, 2}, Word{"tree", "Baum"_cp, 1},
                        Word{"size", "Größe"_cp, 2}, Word{"street", "Straße"_cp, 2}}) {
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("VOKTARIS", Value(w.english)));
    ASSERT_TRUE(t->put("DEUTSCH", Value(w.german)));
    ASSERT_TRUE(t->put("UNIT", Value(w.unit)));
    ASSERT_TRUE(t->put("NUMMER", Value(static_cast<double>(t->recno()))));
  }
  ASSERT_TRUE(t->close());
  t.reset();

  CupsPrinter cups;
  Context ctx = withPrinter(cups);
  DRUCKEN(ctx, s, 2, 2, kByEnglish);

  // A field is 40 characters wide; an umlaut is two bytes of UTF-8.
  const std::string margin(10, ' ');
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
  ASSERT_TRUE(cupsd_->command({"cupsdisable", "liste"}, error)) << error;

  struct Case {
    const char* name;
    bool noServer;
  } cases[] = {{"stopped queue", false}, {"no server", true}};
  for (const auto& c : cases) {
    if (c.noServer) {
      cupsd_.reset();  // the socket is gone with the scheduler
    }
    CupsPrinter cups;
    Context ctx = withPrinter(cups);
    bool shown = false;
    p.keys().at([&] {
      shown = true;
      EXPECT_NE(p.row(11).find("Der Drucker an LPT1 ist nicht betriebsbereit!"), std::string::npos)
          << c.name << ": " << p.dump();
    });
    p.keys().type(key::kEsc);
    DRUCKEN(ctx, s, 1, 1, kByUnit);
    EXPECT_TRUE(shown) << c.name;
    EXPECT_TRUE(p.keys().empty()) << c.name;
  }
}

}  // namespace
}  // namespace vok
