// BrowseView: a scrolling grid over a data source in a screen rectangle.
//
// The view knows nothing of tables: it moves its data source through three
// actions given at creation (go to the first row, go to the last row, step n
// rows and say how many were stepped; the stepper is replaceable) and reads
// the cells through each column's getter while the source stands on a row.
// Between calls the source always stands on the current row.
//
// Layout of the rectangle from its top row: a heading row when any column
// has a heading, the heading separator row when that separator is not empty,
// the data rows, the footing separator row, a footing row when any column
// has a footing. Columns are laid out from the left, joined by the column
// separator; headings and footings are joined by blanks of its width. The
// separator rows are lines of the separator's first character with the
// whole separator where two columns meet.
//
// Colours come from the colour table, a list of colour pairs ("W/N,N/W,...")
// numbered from 1: separators, headings and empty space in colour 1; a cell
// in its column's normal colour, the current cell in its highlighted colour.
//
// Movements act on the data source at once and mark what must be repainted;
// stabilizeStep() repaints one piece (a row, or the heading and separator
// rows) and reports whether the view is complete. A complete view has its
// current cell highlighted and the screen cursor on the cell's first
// position. A move down that finds no further row leaves the view where it
// is and sets hitBottom() (up: hitTop()); every vertical movement and every
// refresh request clears both first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/text.h"
#include "platform/value.h"

namespace vok {

class BrowseView {
 public:
  using Stepper = std::function<long(long n)>;
  using Action = std::function<void()>;

  struct Column {
    std::function<Value()> get;
    std::function<void(const Value&)> put;
    // The cell text of a value; absent: text as it is, numbers in their
    // shortest form, dates as dd.mm.yyyy, logicals as T or F.
    std::function<std::string(const Value&)> show;
    int width = 1;
    std::optional<Text> heading;
    std::optional<Text> footing;
    int normalColor = 1;
    int highColor = 2;
  };

  BrowseView(Screen& screen, Rect rect, Action goFirst, Action goLast, Stepper step);

  void setStepper(Stepper step) { step_ = std::move(step); }
  void addColumn(Column column);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  // REQUIRES: 1 <= n <= columnCount().
  Column& column(int n) { return columns_[n - 1]; }
  // After columns were changed through column().
  void columnsChanged() { layout(); }

  void setHeadingSeparator(TextView s);
  void setColumnSeparator(TextView s);
  void setFootingSeparator(TextView s);
  void setColorTable(std::string_view spec);
  // Attribute of colour number n (1-based); white on black when absent.
  uint8_t color(int n) const;

  // The rectangle's top and bottom rows, heading and footing rows included.
  int top() const { return rect_.top; }
  int bottom() const { return rect_.bottom; }
  void setTop(int row);
  void setBottom(int row);
  // Screen rows of the data area.
  int dataTop() const { return dataTop_; }
  int dataRows() const { return rows_; }

  // One step of repainting; true when the view is complete.
  bool stabilizeStep();
  bool stable() const { return stable_; }

  // Vertical movements.
  void down();
  void up();
  void pageDown();
  void pageUp();
  void goTop();
  void goBottom();
  // Horizontal movements.
  void right();
  void left();
  void home();  // leftmost column on the screen
  void end();   // rightmost column on the screen
  void panLeft();
  void panRight();
  void panHome();  // first column
  void panEnd();   // last column

  int colPos() const { return colPos_; }
  int rowPos() const { return rowPos_; }
  int leftVisible() const { return leftVis_; }
  int rightVisible() const { return rightVis_; }

  bool hitBottom() const { return hitBottom_; }
  void setHitBottom(bool b) { hitBottom_ = b; }
  bool hitTop() const { return hitTop_; }
  void setHitTop(bool b) { hitTop_ = b; }

  void refreshCurrent();
  void refreshAll();
  // Paints the cells of view rows rowFrom..rowTo and columns colFrom..colTo
  // in the colour numbers (normal, highlighted) until those rows are
  // refreshed or scroll out of the view.
  void colorRect(int rowFrom, int colFrom, int rowTo, int colTo, std::pair<int, int> colors);

 private:
  using Paint = std::vector<std::optional<std::pair<int, int>>>;

  void layout();
  void computeVisible();
  void makeVisible();
  void markRow(int r);
  void markAll();
  void scroll(int by);
  void resync();
  void drawSeparators();
  void drawRow(int r);
  std::string cellText(const Column& c) const;
  int cellColumn(int n) const;  // screen column of column n, when visible
  void placeCursor();
  void moved() {
    hitTop_ = false;
    hitBottom_ = false;
    stable_ = false;
  }
  int lastRow() const { return rows_ > 0 ? rows_ : 1; }

  Screen& screen_;
  Rect rect_;
  Action goFirst_, goLast_;
  Stepper step_;
  std::vector<Column> columns_;
  Text headSep_, colSep_, footSep_;
  std::vector<uint8_t> colors_;

  int dataTop_ = 0;
  int rows_ = 0;
  int rowPos_ = 1;
  int colPos_ = 1;
  int leftVis_ = 1;
  int rightVis_ = 0;
  bool hitTop_ = false;
  bool hitBottom_ = false;
  bool stable_ = false;
  bool sepDirty_ = true;
  bool resync_ = true;
  std::vector<bool> dirty_;
  std::vector<Paint> paint_;
};

}  // namespace vok
