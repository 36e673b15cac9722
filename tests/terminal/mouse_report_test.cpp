/*
 * Runs byte strings, as they stand after "Esc [", through MouseReportDecoder and checks both the
 * result and how many bytes it took. The helper decode() offers the first byte to begin() and the
 * others to feed() until a step other than kMore comes back, with a fresh decoder for each string.
 * One table holds well-formed SGR and X10 reports with their cells and buttons, the other holds
 * input that must be dropped or is cut short. The byte count matters because whatever a report
 * does not take is read as new input.
 */
#include "terminal/mouse_report.h"

#include <gtest/gtest.h>

#include <string>

namespace vok::terminal {
namespace {

using Step = MouseReportDecoder::Step;

// What the decoder made of the bytes after "Esc [": the step it ended on,
// the bytes it used up (a byte handed back is not) and the report.
struct Outcome {
  // This stays kMore when the bytes run out before the decoder decides, which is what the cut
  // reports expect.
  Step step = Step::kMore;
  std::size_t used = 0;
  PointerReport report;
};

Outcome decode(const std::string& bytes) {
  MouseReportDecoder d;
  Outcome o;
  // A first byte that begin() refuses counts as not used, so "A" gives kDropped with 0 bytes.
  if (bytes.empty() || !d.begin(static_cast<unsigned char>(bytes[0]))) {
    o.step = Step::kDropped;
    return o;
  }
  for (o.used = 1; o.used < bytes.size(); ++o.used) {
    // The cast keeps bytes above 0x7F positive where char is signed; 0xFF would otherwise arrive
    // as -1.
    MouseReportDecoder::Result r = d.feed(static_cast<unsigned char>(bytes[o.used]));
    if (r.step != Step::kMore) {
      o.step = r.step;
      o.report = r.report;
      // Here used is still the index of the deciding byte. In "<0;1" followed by Esc that index is
      // 4: the Esc is handed back and the count stays 4, while a final M would be counted too.
      o.used += r.again ? 0 : 1;
      return o;
    }
  }
  return o;
}

// Cells are zero-based here, row first, while the bytes carry the column first. SGR counts from 1,
// so "<0;10;5M" is row 4, column 9. X10 adds 33 to a cell: + is 43, column 10, and & is 38, row 5.
struct ReportCase {
  const char* name;
  std::string bytes;
  int row, col, pressed, released;
};

TEST(MouseReportDecoder, TurnsSgrAndX10ReportsIntoPointerReports) {
  const ReportCase cases[] = {
      {"SGR left press", "<0;10;5M", 4, 9, kLeftButton, 0},
      {"SGR left release", "<0;10;5m", 4, 9, 0, kLeftButton},
      {"SGR right press at the top left", "<2;1;1M", 0, 0, kRightButton, 0},
      {"SGR right release", "<2;80;25m", 24, 79, 0, kRightButton},
      {"SGR movement without a button", "<35;11;5M", 4, 10, 0, 0},
      {"SGR movement with the left button down", "<32;12;5M", 4, 11, 0, 0},
      {"SGR middle button: position only", "<1;3;4M", 3, 2, 0, 0},
      {"SGR wheel: position only", "<64;3;4M", 3, 2, 0, 0},
      {"SGR extra button: position only", "<128;3;4M", 3, 2, 0, 0},
      {"SGR Ctrl+left press", "<16;3;4M", 3, 2, kLeftButton, 0},
      {"SGR five-digit cell", "<0;99999;12345M", 12344, 99998, kLeftButton, 0},
      {"SGR leading zeros", "<00000;00003;00004M", 3, 2, kLeftButton, 0},
      {"X10 left press", "M +&", 5, 10, kLeftButton, 0},
      {"X10 right press", "M\"+&", 5, 10, kRightButton, 0},
      {"X10 release: both buttons up", "M#+&", 5, 10, 0, kLeftButton | kRightButton},
      {"X10 movement", "MC,&", 5, 11, 0, 0},
      {"X10 far cell, bytes above 0x7F", "M \xFF\x80", 95, 222, kLeftButton, 0},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = decode(c.bytes);
    // The other fields mean something only for a finished report, so a wrong step ends the test
    // here.
    ASSERT_EQ(o.step, Step::kReport);
    EXPECT_EQ(o.used, c.bytes.size());
    EXPECT_EQ(o.report.row, c.row);
    EXPECT_EQ(o.report.col, c.col);
    EXPECT_EQ(o.report.pressed, c.pressed);
    EXPECT_EQ(o.report.released, c.released);
  }
}

struct DropCase {
  const char* name;
  std::string bytes;
  Step step;
  std::size_t used;  // the bytes the report took; the rest begin something new
};

// Malformed reports are taken up to their final byte, so that their tail does not turn into typed
// text. A control byte, DEL or a byte above 0x7E ends an SGR report early and is not taken, as it
// may begin a key or character.
TEST(MouseReportDecoder, DropsMalformedOverlongAndCutReportsWithinBoundedBytes) {
  // This is 41 bytes long and must be taken whole, which needs a kMaxLength of at least 41.
  const std::string crash = "<5;" + std::string(32, ';') + ";11;5M";
  const DropCase cases[] = {
      {"no report", "A", Step::kDropped, 0},
      {"four numbers", "<0;1;1;1M", Step::kDropped, 9},
      {"an empty number", "<0;;1M", Step::kDropped, 6},
      {"an empty first number", "<;1;1M", Step::kDropped, 6},
      {"no number at the end", "<0;1;M", Step::kDropped, 6},
      {"two numbers", "<0;1M", Step::kDropped, 5},
      {"six digits", "<0;123456;1M", Step::kDropped, 12},
      {"column 0", "<0;0;1M", Step::kDropped, 7},
      {"row 0", "<0;1;0m", Step::kDropped, 7},
      {"a foreign final byte", "<0;1;1x", Step::kDropped, 7},
      {"a foreign parameter byte", "<0:1;1;1M", Step::kDropped, 9},
      {"a run of semicolons", crash, Step::kDropped, crash.size()},
      {"a control byte inside", "<0;1\033[A", Step::kDropped, 4},
      {"a byte above 0x7E inside", "<0;1\xC3\xA4", Step::kDropped, 4},
      {"DEL inside", "<0;1\x7F", Step::kDropped, 4},
      {"X10 with a control byte", "M \r!", Step::kDropped, 2},
      {"X10 at column 0", "M  !", Step::kDropped, 4},
      {"overlong", "<" + std::string(200, '1'), Step::kDropped,
       static_cast<std::size_t>(MouseReportDecoder::kMaxLength)},
      {"overlong skipped", "<1::" + std::string(200, ';'), Step::kDropped,
       static_cast<std::size_t>(MouseReportDecoder::kMaxLength)},
      {"cut SGR", "<0;10", Step::kMore, 5},
      {"cut X10", "M +", Step::kMore, 3},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = decode(c.bytes);
    EXPECT_EQ(o.step, c.step);
    EXPECT_EQ(o.used, c.used);
  }
}

}  // namespace
}  // namespace vok::terminal
