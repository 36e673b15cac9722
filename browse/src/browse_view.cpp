/*
 * Paints table records as rows of a character grid and keeps the highlighted cell matched to the
 * table's current record. Movements run through the step callback at once, but they just mark rows
 * dirty; stabilizeStep later does one piece of drawing a call, so a caller can stop between pieces
 * for a waiting key. The shared rule is that the table rests on the record of row rowPos_: code
 * that steps away to look at other rows must step back by the count it really moved. Changes to
 * columns, separators or edges go through layout, which recomputes the geometry and schedules a
 * full redraw.
 */
#include "browse/browse_view.h"

#include <algorithm>
#include <cstdio>

#include "platform/color.h"

namespace vok {

namespace {

// Ends a cell whose text goes on beyond it: "»" in code page 437.
constexpr uint8_t kCutMark = 0xAF;

// Text for a column that has no show function. Numbers keep ten significant digits, so 12345678901
// comes out as 1.23456789e+10. An empty date gives blanks with the dots in place, ten characters
// like a filled one, and a value of no listed type gives empty text.
std::string plainForm(const Value& v) {
  if (v.isText()) {
    return v.text();
  }
  if (v.isNumber()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v.number());
    return buf;
  }
  if (v.isDate()) {
    Date d = v.date();
    if (d.empty()) {
      return "  .  .    ";
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day % 100, d.month % 100, d.year % 10000);
    return buf;
  }
  if (v.isLogical()) {
    return v.logical() ? "T" : "F";
  }
  return {};
}

}  // namespace

BrowseView::BrowseView(Screen& screen, Rect rect, Action goFirst, Action goLast, Stepper step)
    : screen_(screen),
      rect_(rect),
      goFirst_(std::move(goFirst)),
      goLast_(std::move(goLast)),
      step_(std::move(step)) {
  setColorTable("W/N,N/W");
  layout();
}

void BrowseView::addColumn(Column column) {
  // Widths are later cast to size_t for resizing strings, where a negative one would become a huge
  // length.
  column.width = std::max(column.width, 0);
  columns_.push_back(std::move(column));
  layout();
}

void BrowseView::setHeadingSeparator(TextView s) {
  headSep_ = s;
  layout();
}

void BrowseView::setColumnSeparator(TextView s) {
  colSep_ = s;
  layout();
}

void BrowseView::setFootingSeparator(TextView s) {
  footSep_ = s;
  layout();
}

void BrowseView::setColorTable(std::string_view spec) {
  colors_.clear();
  std::size_t start = 0;
  while (true) {
    std::size_t comma = spec.find(',', start);
    // When no comma is left, comma is npos and the oversized count makes substr take the rest. An
    // empty spec therefore still yields one pair, parsed from empty text.
    colors_.push_back(parseColorPair(spec.substr(start, comma - start)));
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  sepDirty_ = true;
  markAll();
}

// Pairs are numbered from 1, as in the column definitions; a number outside the table falls back
// to a fixed attribute instead of reading past the vector.
uint8_t BrowseView::color(int n) const {
  if (n < 1 || n > static_cast<int>(colors_.size())) {
    return 0x07;
  }
  return colors_[n - 1];
}

void BrowseView::setTop(int row) {
  rect_.top = row;
  layout();
}

void BrowseView::setBottom(int row) {
  rect_.bottom = row;
  layout();
}

// Splits the rectangle into heading, separator, data and footing rows. With top 5, bottom 20, a
// heading and a heading separator but no footing parts, data starts at row 7 and rows_ is 14.
// Painted colours of rows that remain are kept. Because rowPos_ may be clamped here without the
// table moving, a resync is scheduled to match the two again.
void BrowseView::layout() {
  bool heading = std::any_of(columns_.begin(), columns_.end(),
                             [](const Column& c) { return c.heading.has_value(); });
  bool footing = std::any_of(columns_.begin(), columns_.end(),
                             [](const Column& c) { return c.footing.has_value(); });
  dataTop_ = rect_.top + (heading ? 1 : 0) + (headSep_.empty() ? 0 : 1);
  int dataBottom = rect_.bottom - (footing ? 1 : 0) - (footSep_.empty() ? 0 : 1);
  rows_ = std::max(0, dataBottom - dataTop_ + 1);
  dirty_.assign(static_cast<std::size_t>(lastRow()), true);
  paint_.resize(static_cast<std::size_t>(lastRow()));
  rowPos_ = std::clamp(rowPos_, 1, lastRow());
  colPos_ = std::clamp(colPos_, 1, std::max(1, columnCount()));
  computeVisible();
  makeVisible();
  sepDirty_ = true;
  resync_ = true;
  stable_ = false;
}

// Finds the last column that fits, starting from leftVis_. With an area of 20, a separator of 1
// and widths 8, 8, 8, the first two take 17 and the third would need 26, so two are shown. The
// leftmost column is accepted even if it is wider than the area, so there is a visible column
// whenever columns exist.
void BrowseView::computeVisible() {
  int n = columnCount();
  if (n == 0) {
    leftVis_ = 1;
    rightVis_ = 0;
    return;
  }
  leftVis_ = std::clamp(leftVis_, 1, n);
  int area = std::max(0, rect_.right - rect_.left + 1);
  int sep = static_cast<int>(colSep_.size());
  int x = 0;
  rightVis_ = leftVis_;
  for (int c = leftVis_; c <= n; ++c) {
    int need = columns_[c - 1].width + (c > leftVis_ ? sep : 0);
    if (c > leftVis_ && x + need > area) {
      break;
    }
    x += need;
    rightVis_ = c;
  }
}

void BrowseView::makeVisible() {
  if (columnCount() == 0) {
    return;
  }
  int oldLeft = leftVis_, oldRight = rightVis_;
  if (colPos_ < leftVis_) {
    leftVis_ = colPos_;
    computeVisible();
  }
  // The left edge advances one column at a time until the current one fits; at worst the current
  // column becomes the leftmost, which computeVisible accepts at any width.
  while (colPos_ > rightVis_ && leftVis_ < colPos_) {
    ++leftVis_;
    computeVisible();
  }
  if (leftVis_ != oldLeft || rightVis_ != oldRight) {
    sepDirty_ = true;
    markAll();
  }
}

// A row outside the grid sets no flag, but the grid still counts as unsettled.
void BrowseView::markRow(int r) {
  if (r >= 1 && r <= lastRow()) {
    dirty_[r - 1] = true;
  }
  stable_ = false;
}

void BrowseView::markAll() {
  std::fill(dirty_.begin(), dirty_.end(), true);
  stable_ = false;
}

// Moves the painted colours with the records: by 1 gives each row the colours of the row below it
// and leaves the last row plain, by -1 the reverse. The table has already been stepped by the
// caller.
void BrowseView::scroll(int by) {
  // The painted colours travel with their rows.
  int n = lastRow();
  Paint none;
  std::vector<Paint> moved(paint_.size());
  for (int r = 0; r < n; ++r) {
    int from = r + by;
    moved[r] = from >= 0 && from < n ? paint_[from] : none;
  }
  paint_ = std::move(moved);
  markAll();
}

// Fits rowPos_ to the records that really lie above the current one. On row 5 with just two
// records above, the step back returns -2, the step forward returns 2, and rowPos_ becomes 3. The
// current record is unchanged except in the top row case below.
void BrowseView::resync() {
  step_(0);
  int back = rowPos_ > 1 ? static_cast<int>(-step_(-(rowPos_ - 1))) : 0;
  if (back > 0) {
    rowPos_ = static_cast<int>(step_(back)) + 1;
    return;
  }
  // On the top row: it must be reachable from the row above it, else the
  // row above becomes current (the end row of an append that was left).
  rowPos_ = 1;
  if (step_(-1) != 0) {
    step_(1);
  } else {
    step_(0);  // the look upwards leaves no beginning flag behind
  }
}

bool BrowseView::stabilizeStep() {
  if (stable_) {
    // Even a settled grid places the cursor again, since other output may have moved it and a
    // field entry opens at the cursor.
    placeCursor();
    return true;
  }
  if (resync_) {
    // Resync comes before any drawing because it can change rowPos_, from which drawRow works out
    // the record of each row; all rows are marked again for the same reason.
    resync_ = false;
    resync();
    markAll();
    return false;
  }
  if (sepDirty_) {
    sepDirty_ = false;
    drawSeparators();
    return false;
  }
  for (int r = 1; r <= rows_; ++r) {
    if (dirty_[r - 1]) {
      dirty_[r - 1] = false;
      drawRow(r);
      return false;
    }
  }
  placeCursor();
  stable_ = true;
  return true;
}

int BrowseView::cellColumn(int n) const {
  int x = rect_.left;
  int sep = static_cast<int>(colSep_.size());
  for (int c = leftVis_; c < n && c <= columnCount(); ++c) {
    x += columns_[c - 1].width + sep;
  }
  return x;
}

// Pads or cuts the text to exactly the column width. The mark appears only when something other
// than blanks is lost: at width 5, "Smith   " shows as "Smith", while "Smithson" shows as "Smit"
// and the mark.
std::string BrowseView::cellText(const Column& c) const {
  Value v = c.get ? c.get() : Value();
  std::string s = c.show ? c.show(v) : plainForm(v);
  const auto width = static_cast<std::size_t>(c.width);
  const bool cut = s.size() > width && s.find_first_not_of(' ', width) != std::string::npos;
  s.resize(width, ' ');
  if (cut && width > 0) {
    s.back() = static_cast<char>(kCutMark);  // more follows than the cell shows
  }
  return s;
}

void BrowseView::drawSeparators() {
  bool heading = std::any_of(columns_.begin(), columns_.end(),
                             [](const Column& c) { return c.heading.has_value(); });
  bool footing = std::any_of(columns_.begin(), columns_.end(),
                             [](const Column& c) { return c.footing.has_value(); });
  uint8_t attr = color(1);
  int sep = static_cast<int>(colSep_.size());
  auto textRow = [&](int y, bool head) {
    for (int x = rect_.left; x <= rect_.right; ++x) {
      screen_.put(y, x, ' ', attr);
    }
    for (int c = leftVis_; c <= rightVis_; ++c) {
      const Column& col = columns_[c - 1];
      std::string t(head ? col.heading.value_or(Text()).bytes()
                         : col.footing.value_or(Text()).bytes());
      t.resize(static_cast<std::size_t>(col.width), ' ');
      int x0 = cellColumn(c);
      for (int i = 0; i < col.width && x0 + i <= rect_.right; ++i) {
        screen_.put(y, x0 + i, static_cast<uint8_t>(t[i]), attr);
      }
    }
  };
  // The first byte of the separator fills the line, and its bytes are then laid over the column
  // gaps position by position. With "=+=" and a column separator " | ", the plus lands in line
  // with each bar. The text must not be empty, which the callers check.
  auto lineRow = [&](int y, const Text& s) {
    uint8_t fill = static_cast<uint8_t>(s.bytes()[0]);
    for (int x = rect_.left; x <= rect_.right; ++x) {
      screen_.put(y, x, fill, attr);
    }
    for (int c = leftVis_; c < rightVis_; ++c) {
      int x0 = cellColumn(c) + columns_[c - 1].width;
      for (int i = 0; i < sep && x0 + i <= rect_.right; ++i) {
        uint8_t ch = i < static_cast<int>(s.size()) ? static_cast<uint8_t>(s.bytes()[i]) : fill;
        screen_.put(y, x0 + i, ch, attr);
      }
    }
  };
  int y = rect_.top;
  if (heading) {
    textRow(y++, true);
  }
  if (!headSep_.empty()) {
    lineRow(y, headSep_);
  }
  y = rect_.bottom;
  if (footing) {
    textRow(y--, false);
  }
  if (!footSep_.empty()) {
    lineRow(y, footSep_);
  }
}

// Steps from the current record to the one for row r, collects the texts, and steps back before
// painting. The current row needs no step and is read even when the table stands on no record.
void BrowseView::drawRow(int r) {
  int y = dataTop_ + r - 1;
  int d = r - rowPos_;
  long got = d != 0 ? step_(d) : 0;
  // A shorter move than asked means that the row lies beyond the records and is drawn blank.
  bool have = got == d;
  std::vector<std::string> texts;
  for (int c = leftVis_; c <= rightVis_; ++c) {
    const Column& col = columns_[c - 1];
    texts.push_back(have ? cellText(col) : std::string(static_cast<std::size_t>(col.width), ' '));
  }
  // The way back is the distance really covered: if 3 were asked and 2 found, it is -2. Using d
  // here would shift the current record.
  if (got != 0) {
    step_(-got);
  } else if (d != 0) {
    step_(0);  // a step that found nothing leaves no flag behind
  }
  const Paint& paint = paint_[r - 1];
  uint8_t base = color(1);
  int x = rect_.left;
  for (int c = leftVis_; c <= rightVis_; ++c) {
    const Column& col = columns_[c - 1];
    std::pair<int, int> pair{col.normalColor, col.highColor};
    // Colours set by colorRect replace the column's own pair; the list may be shorter than the
    // column count, and an unset entry leaves the column's pair in force.
    if (c - 1 < static_cast<int>(paint.size()) && paint[c - 1]) {
      pair = *paint[c - 1];
    }
    uint8_t attr = color(r == rowPos_ && c == colPos_ ? pair.second : pair.first);
    const std::string& t = texts[c - leftVis_];
    for (int i = 0; i < col.width && x <= rect_.right; ++i, ++x) {
      screen_.put(y, x, static_cast<uint8_t>(t[i]), attr);
    }
    if (c < rightVis_) {
      for (std::size_t i = 0; i < colSep_.size() && x <= rect_.right; ++i, ++x) {
        screen_.put(y, x, static_cast<uint8_t>(colSep_.bytes()[i]), base);
      }
    }
  }
  for (; x <= rect_.right; ++x) {
    screen_.put(y, x, ' ', base);
  }
}

void BrowseView::placeCursor() {
  int row = dataTop_ + rowPos_ - 1;
  int col = columnCount() > 0 ? cellColumn(colPos_) : rect_.left;
  screen_.setCursor(row, col);
}

// Steps the table first and lets the result decide: no record sets hitBottom_ and leaves the row,
// a free row below takes the highlight, and on the last row the contents scroll under it.
void BrowseView::down() {
  moved();
  if (step_(1) == 0) {
    hitBottom_ = true;
  } else if (rowPos_ < lastRow()) {
    markRow(rowPos_);
    markRow(++rowPos_);
  } else {
    scroll(1);
  }
}

void BrowseView::up() {
  moved();
  if (step_(-1) == 0) {
    hitTop_ = true;
  } else if (rowPos_ > 1) {
    markRow(rowPos_);
    markRow(--rowPos_);
  } else {
    scroll(-1);
  }
}

// Moves up to a page of records. With 10 rows, on row 3 with four records left, the highlight just
// goes to row 7. On row 8 the same four would pass the edge, so it goes to row 10 and all rows are
// redrawn. A full page keeps the row and changes the records.
void BrowseView::pageDown() {
  moved();
  int page = lastRow();
  int n = static_cast<int>(step_(page));
  if (n == 0) {
    hitBottom_ = true;
  } else if (rowPos_ + n <= page) {
    markRow(rowPos_);
    rowPos_ += n;
    markRow(rowPos_);
  } else {
    if (n < page) {
      rowPos_ = page;
    }
    std::fill(paint_.begin(), paint_.end(), Paint());
    markAll();
  }
}

// Mirror of pageDown: with 10 rows and four records above, row 8 becomes row 4, while row 3
// becomes row 1 with a full redraw.
void BrowseView::pageUp() {
  moved();
  int page = lastRow();
  int n = static_cast<int>(-step_(-page));
  if (n == 0) {
    hitTop_ = true;
  } else if (rowPos_ - n >= 1) {
    markRow(rowPos_);
    rowPos_ -= n;
    markRow(rowPos_);
  } else {
    if (n < page) {
      rowPos_ = 1;
    }
    std::fill(paint_.begin(), paint_.end(), Paint());
    markAll();
  }
}

void BrowseView::goTop() {
  moved();
  goFirst_();
  rowPos_ = 1;
  std::fill(paint_.begin(), paint_.end(), Paint());
  markAll();
}

void BrowseView::goBottom() {
  moved();
  goLast_();
  // Counts how many records fit above the last one, then returns to it. With three records in ten
  // rows back is 2, so the last record sits on row 3 rather than at the bottom edge.
  long back = -step_(-(lastRow() - 1));
  if (back > 0) {
    back = step_(back);
  }
  rowPos_ = static_cast<int>(back) + 1;
  std::fill(paint_.begin(), paint_.end(), Paint());
  markAll();
}

void BrowseView::right() {
  if (colPos_ < columnCount()) {
    markRow(rowPos_);
    ++colPos_;
    makeVisible();
  }
  stable_ = false;
}

void BrowseView::left() {
  if (colPos_ > 1) {
    markRow(rowPos_);
    --colPos_;
    makeVisible();
  }
  stable_ = false;
}

void BrowseView::home() {
  markRow(rowPos_);
  colPos_ = std::max(1, leftVis_);
}

void BrowseView::end() {
  markRow(rowPos_);
  colPos_ = std::max(1, rightVis_);
}

// Shifts the window by one column, and the current column follows only when it would fall outside.
void BrowseView::panLeft() {
  stable_ = false;
  if (leftVis_ > 1) {
    --leftVis_;
    computeVisible();
    colPos_ = std::min(colPos_, rightVis_);
    sepDirty_ = true;
    markAll();
  }
}

void BrowseView::panRight() {
  stable_ = false;
  if (rightVis_ < columnCount()) {
    ++leftVis_;
    computeVisible();
    colPos_ = std::max(colPos_, leftVis_);
    sepDirty_ = true;
    markAll();
  }
}

void BrowseView::panHome() {
  markRow(rowPos_);
  colPos_ = 1;
  makeVisible();
}

void BrowseView::panEnd() {
  markRow(rowPos_);
  colPos_ = std::max(1, columnCount());
  makeVisible();
}

// Also drops the row's painted colours, so colorRect has to be called after this, not before.
void BrowseView::refreshCurrent() {
  moved();
  paint_[rowPos_ - 1].clear();
  markRow(rowPos_);
}

// For use when the records themselves may have changed: the resync recounts the rows above the
// current record before anything is drawn.
void BrowseView::refreshAll() {
  moved();
  std::fill(paint_.begin(), paint_.end(), Paint());
  markAll();
  resync_ = true;
  sepDirty_ = true;
}

// Paints cells in their own colour numbers, normal and highlighted, until a refresh or a jump
// clears them. Bounds are 1-based, inclusive and cut to the grid; columns up to colTo that were
// not painted stay unset and keep their own colours.
void BrowseView::colorRect(int rowFrom, int colFrom, int rowTo, int colTo,
                           std::pair<int, int> colors) {
  rowFrom = std::max(rowFrom, 1);
  rowTo = std::min(rowTo, lastRow());
  colFrom = std::max(colFrom, 1);
  colTo = std::min(colTo, columnCount());
  for (int r = rowFrom; r <= rowTo; ++r) {
    Paint& p = paint_[r - 1];
    if (static_cast<int>(p.size()) < colTo) {
      p.resize(static_cast<std::size_t>(colTo));
    }
    for (int c = colFrom; c <= colTo; ++c) {
      p[c - 1] = colors;
    }
    markRow(r);
  }
}

}  // namespace vok
