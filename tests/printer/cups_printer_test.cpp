// The printer at LPT1 against a real CUPS scheduler of the test's own.
#include "printer/cups_printer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "private_cupsd.h"

namespace vok {
namespace {

using namespace vok::literals;
using namespace std::chrono_literals;
using testing::JobCount;
using testing::PrivateCupsd;

std::string cp(TextView t) { return std::string(t.bytes()); }

class CupsPrinterTest : public ::testing::Test {
 protected:
  // A scheduler with the queue `name`, the server's default.
  void startWithDefaultQueue(const std::string& name, const std::string& extraConfig = "") {
    std::string error;
    cupsd_ = PrivateCupsd::start(error, extraConfig);
    ASSERT_NE(cupsd_, nullptr) << error;
    ASSERT_TRUE(cupsd_->addQueue(name, error)) << error << cupsd_->logTail();
    ASSERT_TRUE(cupsd_->command({"lpadmin", "-d", name}, error)) << error;
  }
  void run(const std::vector<std::string>& argv) {
    std::string error;
    ASSERT_TRUE(cupsd_->command(argv, error)) << error;
  }

  std::unique_ptr<PrivateCupsd> cupsd_;
};

TEST_F(CupsPrinterTest, PrintsAListAsOneUtf8JobWithItsUmlautsAndClosingFormFeed) {
  ASSERT_NO_FATAL_FAILURE(startWithDefaultQueue("lpt1"));
  CupsPrinter printer;
  ASSERT_TRUE(printer.ready()) << printer.lastError();

  // A list as the printing screen writes it: margin, heading, records in
  // pieces, and the closing line break and form feed.
  const std::string margin(10, ' ');
  EXPECT_TRUE(printer.write("\r\n" + margin + cp(" PC-VOKTARIS-Vokabelliste, Lerneinheit 5"_cp)));
  EXPECT_TRUE(printer.write("\r\n" + margin + "\r\n"));
  for (TextView word :
       {"street     Straße     "_cp, "exercise   Übung      "_cp, "greetings  Grüße      "_cp}) {
    EXPECT_TRUE(printer.write("\r\n" + margin));
    EXPECT_TRUE(printer.write(" " + cp(word)));
  }
  EXPECT_TRUE(printer.write("\r\n\f"));
  ASSERT_TRUE(printer.finish()) << printer.lastError();

  JobCount jobs = cupsd_->waitForJobs("lpt1");
  EXPECT_EQ(jobs.completed, 1) << cupsd_->logTail();
  EXPECT_EQ(jobs.unfinished + jobs.stopped, 0) << cupsd_->logTail();
  EXPECT_EQ(cupsd_->printed("lpt1"),
            "\r\n          "
            " PC-VOKTARIS-Vokabelliste, Lerneinheit 5"
            "\r\n          \r\n"
            "\r\n           street     Straße     "
            "\r\n           exercise   Übung      "
            "\r\n           greetings  Grüße      "
            "\r\n\f");
}

TEST_F(CupsPrinterTest, IsReadyOnlyWhileTheDefaultQueueExistsAcceptsJobsAndIsNotStopped) {
  ASSERT_NO_FATAL_FAILURE(startWithDefaultQueue("lpt1"));
  struct Step {
    std::vector<std::string> command;
    bool ready;
  };
  const Step steps[] = {
      {{}, true},
      {{"cupsdisable", "lpt1"}, false},
      {{"cupsenable", "lpt1"}, true},
      {{"cupsreject", "lpt1"}, false},
      {{"cupsaccept", "lpt1"}, true},
      {{"lpadmin", "-x", "lpt1"}, false},
  };
  CupsPrinter printer;
  for (const Step& step : steps) {
    if (!step.command.empty()) {
      ASSERT_NO_FATAL_FAILURE(run(step.command));
    }
    EXPECT_EQ(printer.ready(), step.ready)
        << "after " << (step.command.empty() ? "adding" : step.command[0]) << ": "
        << printer.lastError();
  }
}

TEST_F(CupsPrinterTest, IsNotReadyWhenNoDestinationIsTheDefault) {
  std::string error;
  cupsd_ = PrivateCupsd::start(error);
  ASSERT_NE(cupsd_, nullptr) << error;
  ASSERT_TRUE(cupsd_->addQueue("lpt1", error)) << error;
  CupsPrinter printer;
  EXPECT_FALSE(printer.ready());
  EXPECT_TRUE(printer.write("text"));
  EXPECT_FALSE(printer.finish());
  EXPECT_EQ(cupsd_->waitForJobs("lpt1").completed, 0);
}

TEST_F(CupsPrinterTest, PrintsWhereCupsPutsTheUsersDefault) {
  struct Case {
    const char* how;
    std::vector<std::string> command;  // run before printing
    const char* variable;              // set to "second" before printing, or none
    const char* queue;                 // where the job must go
  };
  const Case cases[] = {
      {"the server's default", {}, nullptr, "first"},
      {"lpoptions -d", {"lpoptions", "-d", "second"}, nullptr, "second"},
      {"LPDEST", {}, "LPDEST", "second"},
      {"PRINTER", {}, "PRINTER", "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    cupsd_.reset();
    ASSERT_NO_FATAL_FAILURE(startWithDefaultQueue("first"));
    std::string error;
    ASSERT_TRUE(cupsd_->addQueue("second", error)) << error;
    if (!c.command.empty()) {
      ASSERT_NO_FATAL_FAILURE(run(c.command));
    }
    if (c.variable != nullptr) {
      setenv(c.variable, "second", 1);
    }
    CupsPrinter printer;
    EXPECT_TRUE(printer.ready()) << printer.lastError();
    printer.write("Hallo\f");
    EXPECT_TRUE(printer.finish()) << printer.lastError();
    if (c.variable != nullptr) {
      unsetenv(c.variable);
    }
    EXPECT_EQ(cupsd_->waitForJobs(c.queue).completed, 1) << cupsd_->logTail();
    EXPECT_EQ(cupsd_->printed(c.queue), "Hallo\f");
  }
}

TEST_F(CupsPrinterTest, ARejectedJobIsReportedAndItsTextNotSentWithTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(startWithDefaultQueue("lpt1"));
  CupsPrinter printer;
  ASSERT_NO_FATAL_FAILURE(run({"cupsreject", "lpt1"}));
  EXPECT_TRUE(printer.write("first list\f"));
  EXPECT_FALSE(printer.finish());
  EXPECT_FALSE(printer.lastError().empty());

  ASSERT_NO_FATAL_FAILURE(run({"cupsaccept", "lpt1"}));
  EXPECT_TRUE(printer.write("second list\f"));
  ASSERT_TRUE(printer.finish()) << printer.lastError();
  EXPECT_EQ(cupsd_->waitForJobs("lpt1").completed, 1) << cupsd_->logTail();
  EXPECT_EQ(cupsd_->printed("lpt1"), "second list\f");
}

TEST_F(CupsPrinterTest, AJobThatFailsWhileSendingIsCancelledAndPrintsNothing) {
  // The scheduler takes no request body over 4 KiB: the job is created, its
  // document refused half-way.
  ASSERT_NO_FATAL_FAILURE(startWithDefaultQueue("lpt1", "LimitRequestBody 4096"));
  CupsPrinter printer;
  for (int i = 0; i < 2000; ++i) {
    printer.write(cp("Übung      exercise\r\n"_cp));
  }
  EXPECT_FALSE(printer.finish());
  JobCount jobs = cupsd_->waitForJobs("lpt1");
  EXPECT_EQ(jobs.stopped, 1) << cupsd_->logTail();
  EXPECT_EQ(jobs.completed + jobs.unfinished, 0) << cupsd_->logTail();
  EXPECT_EQ(cupsd_->printed("lpt1"), "");
}

// A CUPS_SERVER that leads nowhere, or to a server that never answers:
// every call says no within its time bound instead of hanging the screen.
class NoCupsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vok-nocups-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }
  void TearDown() override {
    if (listener_ >= 0) {
      close(listener_);
    }
    unlink((dir_ + "/silent.sock").c_str());
    rmdir(dir_.c_str());
  }
  // A socket that takes connections into its backlog and never answers.
  void listenSilently() {
    std::string path = dir_ + "/silent.sock";
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener_, 8), 0);
    setenv("CUPS_SERVER", path.c_str(), 1);
  }

  std::string dir_;
  int listener_ = -1;
};

// With no name the default is asked of the server; a name in LPDEST is
// looked for on the server and then among the printers on the network.
const char* const kLpdestCases[] = {nullptr, "lpt1"};

TEST_F(NoCupsServerTest, AMissingServerIsNotReadyAndTakesNoJob) {
  setenv("CUPS_SERVER", (dir_ + "/missing.sock").c_str(), 1);
  for (const char* lpdest : kLpdestCases) {
    SCOPED_TRACE(lpdest != nullptr ? lpdest : "no LPDEST");
    if (lpdest != nullptr) {
      setenv("LPDEST", lpdest, 1);
    }
    CupsPrinter printer(CupsPrinter::Options{.timeout = 1000ms});
    EXPECT_FALSE(printer.ready());
    EXPECT_NE(printer.lastError().find("missing.sock"), std::string::npos) << printer.lastError();
    EXPECT_TRUE(printer.write("text\f"));
    EXPECT_FALSE(printer.finish());
    unsetenv("LPDEST");
  }
}

TEST(CupsPrinterLibraryTest, WithoutLibcupsThePrinterIsNotReadyAndTakesNoJob) {
  const std::string missing = "libvoktaris-no-such-cups.so.2";
  CupsPrinter printer(CupsPrinter::Options{.library = missing});
  EXPECT_FALSE(printer.ready());
  EXPECT_NE(printer.lastError().find(missing), std::string::npos) << printer.lastError();
  EXPECT_TRUE(printer.write("text\f"));
  EXPECT_FALSE(printer.finish());
  EXPECT_NE(printer.lastError().find(missing), std::string::npos) << printer.lastError();
}

TEST_F(NoCupsServerTest, AServerThatNeverAnswersIsNotReadyOnceTheBoundHasPassed) {
  ASSERT_NO_FATAL_FAILURE(listenSilently());
  for (const char* lpdest : kLpdestCases) {
    SCOPED_TRACE(lpdest != nullptr ? lpdest : "no LPDEST");
    if (lpdest != nullptr) {
      setenv("LPDEST", lpdest, 1);
    }
    CupsPrinter printer(CupsPrinter::Options{.timeout = 1000ms});
    // Not a speed figure: a call that waits for an answer that never comes
    // must give up, or the waiting box could never be cancelled. The bound
    // is 1 s a call; 10 s for both leaves room for a slow machine.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(printer.ready());
    EXPECT_TRUE(printer.write("text\f"));
    EXPECT_FALSE(printer.finish());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    unsetenv("LPDEST");
  }
}

}  // namespace
}  // namespace vok
