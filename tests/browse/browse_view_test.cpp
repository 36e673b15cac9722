// The browse view over a plain list of rows: stepwise repainting, the
// reached flags, painted rectangles and the row-stepping callback.
#include "browse/browse_view.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/headless.h"

using namespace vok;
using namespace vok::literals;

namespace {

// A data source of `rows` numbered rows, standing on `at` (0-based).
struct Rows {
  int count;
  int at = 0;
  int steps = 0;
  long step(long n) {
    ++steps;
    // The distance really moved is returned, so a result shorter than asked tells the view that it
    // met an end: from at = 2 of 3 rows, step(1) returns 0. Without rows the upper bound is max(0,
    // -1) = 0, which keeps the clamp range valid.
    long target = std::clamp<long>(at + n, 0, std::max(0, count - 1));
    long moved = target - at;
    at = static_cast<int>(target);
    return moved;
  }
};

// The view reaches the fixture's screen and rows through callbacks that capture this, so it must
// be destroyed before the fixture is.
class ViewTest : public ::testing::Test {
 protected:
  // A view in rows 1 to 6 (four data rows between the separators), two
  // columns of width 4 and 3.
  std::unique_ptr<BrowseView> make(int count) {
    rows.count = count;
    auto v = std::make_unique<BrowseView>(
        p.screen(), Rect{1, 0, 6, 20}, [this] { rows.at = 0; },
        [this] { rows.at = std::max(0, rows.count - 1); }, [this](long n) { return rows.step(n); });
    v->setHeadingSeparator("─┬─"_cp);
    v->setColumnSeparator(" │ "_cp);
    v->setFootingSeparator("─┴─"_cp);
    v->setColorTable("W/N,N/W,W/B,B/W,GR/N,N/GR");
    BrowseView::Column a;
    // Reads whatever row the source stands on at the time of the call, so the view has to step the
    // source there before it asks for the text.
    a.get = [this] { return Value("r" + std::to_string(rows.at + 1)); };
    a.width = 4;
    // Colour numbers count from 1 in the table above: 3 is W/B, 4 is B/W, 5 is GR/N and 6 is N/GR.
    a.normalColor = 3;
    a.highColor = 4;
    BrowseView::Column b;
    b.get = [this] { return Value(rows.at + 1); };
    b.width = 3;
    b.normalColor = 5;
    b.highColor = 6;
    v->addColumn(a);
    v->addColumn(b);
    return v;
  }
  static void stabilize(BrowseView& v) {
    while (!v.stabilizeStep()) {
    }
  }
  // Row r as shown, trailing blanks cut.
  std::string line(int r) {
    std::string s = p.row(r);
    while (!s.empty() && s.back() == ' ') {
      s.pop_back();
    }
    return s;
  }

  HeadlessPlatform p;
  Rows rows{0};
};

}  // namespace

TEST_F(ViewTest, RepaintsOneRowAStepFromTheTop) {
  auto v = make(10);
  int steps = 0;
  while (!v->stabilizeStep()) {
    ++steps;
    if (steps == 3) {  // re-reading, the separator rows, the first data row
      EXPECT_EQ(line(2), "r1   │ 1");
      EXPECT_EQ(line(3), "");
    }
  }
  // Counts the calls that returned false: one for re-reading, one for the separators and four for
  // the data rows.
  EXPECT_EQ(steps, 2 + 4);
  EXPECT_EQ(line(1), "─────┬───────────────");
  EXPECT_EQ(line(5), "r4   │ 4");
  EXPECT_EQ(line(6), "─────┴───────────────");
  EXPECT_EQ(rows.at, 0);  // back on the current row
  EXPECT_EQ(p.screen().cursorRow(), 2);
  EXPECT_EQ(p.screen().cursorCol(), 0);
  EXPECT_EQ(p.screen().cell(2, 0).attr, parseColorPair("B/W"));
  // Column 2 starts at 4 + 3 = 7, after the first column and its separator, and is not current, so
  // it has its normal colour 5.
  EXPECT_EQ(p.screen().cell(2, 7).attr, parseColorPair("GR/N"));
}

TEST_F(ViewTest, AMoveWithinTheWindowRepaintsOnlyTheTwoRows) {
  auto v = make(10);
  stabilize(*v);
  v->down();
  int steps = 0;
  while (!v->stabilizeStep()) {
    ++steps;
  }
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(v->rowPos(), 2);
  EXPECT_EQ(p.screen().cursorRow(), 3);
}

TEST_F(ViewTest, MovingPastTheEndsSetsTheReachedFlagsUntilTheNextMove) {
  auto v = make(3);
  stabilize(*v);
  v->up();
  EXPECT_TRUE(v->hitTop());
  v->down();
  EXPECT_FALSE(v->hitTop());
  v->down();
  // With three rows the second down reaches row 3, and this third one finds nothing below it.
  v->down();
  EXPECT_TRUE(v->hitBottom());
  EXPECT_EQ(v->rowPos(), 3);
  stabilize(*v);
  EXPECT_TRUE(v->hitBottom());  // a redraw keeps it
  v->pageUp();
  EXPECT_FALSE(v->hitBottom());
  // The source has already moved although no repaint has run since the page up.
  EXPECT_EQ(rows.at, 0);
  EXPECT_EQ(v->rowPos(), 1);
}

TEST_F(ViewTest, PagesAndEndsMoveTheWindow) {
  auto v = make(10);
  stabilize(*v);
  v->pageDown();
  stabilize(*v);
  EXPECT_EQ(line(2), "r5   │ 5");
  EXPECT_EQ(rows.at, 4);
  v->goBottom();
  stabilize(*v);
  EXPECT_EQ(v->rowPos(), 4);
  // The last page is filled from the bottom: rows 7 to 10 fill the four data rows.
  EXPECT_EQ(line(2), "r7   │ 7");
  EXPECT_EQ(line(5), "r10  │ 10");
  v->goTop();
  stabilize(*v);
  EXPECT_EQ(line(2), "r1   │ 1");
  EXPECT_EQ(rows.at, 0);
}

TEST_F(ViewTest, APaintedRowKeepsItsColoursAcrossColumnMovesUntilRefreshed) {
  auto v = make(10);
  stabilize(*v);
  v->colorRect(1, 1, 1, 2, {2, 2});
  stabilize(*v);
  EXPECT_EQ(p.screen().cell(2, 7).attr, parseColorPair("N/W"));
  v->right();
  stabilize(*v);
  EXPECT_EQ(p.screen().cell(2, 0).attr, parseColorPair("N/W"));
  v->refreshCurrent();
  stabilize(*v);
  // The refresh drops the painted colour. Column 2 is current by now, so column 1 gets its normal
  // colour 3, not the highlight.
  EXPECT_EQ(p.screen().cell(2, 0).attr, parseColorPair("W/B"));
}

TEST_F(ViewTest, AnEmptySourceShowsOneCurrentRowAndNeverMoves) {
  auto v = make(0);
  stabilize(*v);
  v->down();
  EXPECT_TRUE(v->hitBottom());
  v->pageDown();
  v->goBottom();
  stabilize(*v);
  EXPECT_EQ(v->rowPos(), 1);
  EXPECT_EQ(p.screen().cursorRow(), 2);
}

TEST_F(ViewTest, TheSteppingCallbackCanBeReplaced) {
  auto v = make(10);
  stabilize(*v);
  int asked = 0;
  // Returning 0 means that the source did not move, which the view takes as the end even though
  // nine rows follow.
  v->setStepper([&](long) {
    ++asked;
    return 0L;
  });
  v->down();
  EXPECT_TRUE(v->hitBottom());
  EXPECT_GT(asked, 0);
}
