// Screen: the 25 x 80 text screen as a cell buffer.
//
// The cell buffer is the truth; a Display (the terminal, or nothing in tests)
// only shows it. Every cell holds a code page 437 byte and an attribute byte
// (see color.h). Drawing clips at the screen's edges. The current colour is
// a colour specification text, as the original's SETCOLOR keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/text.h"

namespace vok {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kLastRow = kRows - 1;
inline constexpr int kLastCol = kCols - 1;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of rows top..bottom and columns left..right, all inclusive.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = kLastRow;
  int right = kLastCol;
};

// The saved characters and colours of a rectangle.
struct SavedRect {
  Rect rect;
  std::vector<Cell> cells;
};

enum class CursorShape { kHidden = 0, kNormal = 1, kInsert = 2 };

class Screen;

// Shows the cell buffer somewhere (the terminal).
class Display {
 public:
  virtual ~Display() = default;
  // Brings the display up to date with the screen; called before every
  // blocking wait.
  virtual void show(const Screen& screen) = 0;
};

class Screen {
 public:
  explicit Screen(bool colorDisplay = true);

  // Colour display test; a terminal without colours is monochrome.
  bool isColor() const { return color_; }
  void setColorDisplay(bool color) { color_ = color; }

  // The current colour specification; setColor returns the one before.
  const std::string& colorText() const { return colorText_; }
  std::string setColor(std::string_view spec);
  uint8_t standard() const { return colors_.standard; }
  uint8_t enhanced() const { return colors_.enhanced; }
  // The fifth pair of the colour text: items that cannot be chosen.
  uint8_t unselected() const { return colors_.unselected; }

  // Writes text starting at (row, col), in the current standard colour
  // unless attr is given; cut at the right edge. The cursor moves behind it.
  void write(int row, int col, TextView text, std::optional<uint8_t> attr = {});
  // Writes one cell without moving the cursor.
  void put(int row, int col, uint8_t ch, uint8_t attr);
  // Fills the rectangle with blanks in the current standard colour.
  void clear(Rect r);
  void clear(Rect r, uint8_t attr);
  // A single-line frame on the rectangle's border: ┌─┐│┘─└│.
  void frame(Rect r);
  void frame(Rect r, uint8_t attr);
  // Whole rows, all columns.
  void clearRow(int row) { clear({row, 0, row, kLastCol}); }

  SavedRect save(Rect r) const;
  void restore(const SavedRect& saved);
  SavedRect saveRow(int row) const { return save({row, 0, row, kLastCol}); }

  // Cursor.
  CursorShape cursorShape() const { return shape_; }
  CursorShape setCursorShape(CursorShape shape);  // returns the shape before
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  void setCursor(int row, int col);

  // Reading the buffer (tests, the display).
  const Cell& cell(int row, int col) const { return cells_[row * kCols + col]; }
  std::string rowText(int row) const;  // code page 437 bytes
  std::string rowUtf8(int row) const;  // as shown, trailing blanks kept
  std::string textAt(int row, int col, int length) const;

  // Display.
  void setDisplay(Display* display) { display_ = display; }
  void present() {
    if (display_ != nullptr) {
      display_->show(*this);
    }
  }
  // Counts every change, so a display can tell whether to redraw.
  uint64_t version() const { return version_; }

 private:
  bool valid(int row, int col) const { return row >= 0 && row < kRows && col >= 0 && col < kCols; }

  std::array<Cell, static_cast<std::size_t>(kRows) * kCols> cells_{};
  bool color_;
  std::string colorText_ = "W/N,N/W";
  ColorSpec colors_;
  CursorShape shape_ = CursorShape::kNormal;
  int row_ = 0;
  int col_ = 0;
  Display* display_ = nullptr;
  uint64_t version_ = 0;
};

// Saves the current colour and puts it back when the scope ends.
class ColorGuard {
 public:
  ColorGuard(Screen& s, std::string_view spec) : s_(s), old_(s.setColor(spec)) {}
  ~ColorGuard() { s_.setColor(old_); }
  ColorGuard(const ColorGuard&) = delete;
  ColorGuard& operator=(const ColorGuard&) = delete;

 private:
  Screen& s_;
  std::string old_;
};

}  // namespace vok
