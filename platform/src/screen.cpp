/*
 * Holds a text screen as one array of cells, each a code page 437 byte with its attribute, found
 * at row * kCols + col. Drawing is clipped to the screen, so callers may pass positions outside
 * it. Changes to cells or cursor raise version_, by which a reader can tell that something may
 * have changed.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vok {

Screen::Screen(bool colorDisplay) : color_(colorDisplay) { colors_ = parseColorSpec(colorText_); }

// Returns the old text so that a caller can set it again later.
std::string Screen::setColor(std::string_view spec) {
  std::string old = colorText_;
  colorText_ = std::string(spec);
  colors_ = parseColorSpec(spec);
  return old;
}

void Screen::write(int row, int col, TextView text, std::optional<uint8_t> attr) {
  uint8_t a = attr.value_or(colors_.standard);
  int c = col;
  for (char ch : text.bytes()) {
    if (valid(row, c)) {
      cells_[row * kCols + c] = {static_cast<uint8_t>(ch), a};
    }
    // Counts on for cells off the screen as well, so a text written at column -2 shows from its
    // third character.
    ++c;
  }
  ++version_;
  setCursor(row, std::min(c, kLastCol));
}

void Screen::put(int row, int col, uint8_t ch, uint8_t attr) {
  if (valid(row, col)) {
    cells_[row * kCols + col] = {ch, attr};
    ++version_;
  }
}

void Screen::clear(Rect r) { clear(r, colors_.standard); }

void Screen::clear(Rect r, uint8_t attr) {
  for (int y = std::max(r.top, 0); y <= std::min(r.bottom, kLastRow); ++y) {
    for (int x = std::max(r.left, 0); x <= std::min(r.right, kLastCol); ++x) {
      cells_[y * kCols + x] = {' ', attr};
    }
  }
  ++version_;
}

void Screen::frame(Rect r) { frame(r, colors_.standard); }

void Screen::frame(Rect r, uint8_t attr) {
  // ┌ ─ ┐ │ ┘ └ in code page 437
  constexpr uint8_t kTopLeft = 0xDA, kHorizontal = 0xC4, kTopRight = 0xBF, kVertical = 0xB3,
                    kBottomRight = 0xD9, kBottomLeft = 0xC0;
  // The edges leave out the corners, which are put last. put() clips each cell, so a frame partly
  // off the screen shows the part that fits.
  for (int x = r.left + 1; x < r.right; ++x) {
    put(r.top, x, kHorizontal, attr);
    put(r.bottom, x, kHorizontal, attr);
  }
  for (int y = r.top + 1; y < r.bottom; ++y) {
    put(y, r.left, kVertical, attr);
    put(y, r.right, kVertical, attr);
  }
  put(r.top, r.left, kTopLeft, attr);
  put(r.top, r.right, kTopRight, attr);
  put(r.bottom, r.right, kBottomRight, attr);
  put(r.bottom, r.left, kBottomLeft, attr);
}

SavedRect Screen::save(Rect r) const {
  SavedRect s;
  // The clipped rectangle is stored, not the one asked for, so restore() walks the same cells in
  // the same order. A rectangle wholly outside gives empty loops and no cells.
  s.rect = {std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, kLastRow),
            std::min(r.right, kLastCol)};
  for (int y = s.rect.top; y <= s.rect.bottom; ++y) {
    for (int x = s.rect.left; x <= s.rect.right; ++x) {
      s.cells.push_back(cells_[y * kCols + x]);
    }
  }
  return s;
}

void Screen::restore(const SavedRect& s) {
  std::size_t i = 0;
  for (int y = s.rect.top; y <= s.rect.bottom; ++y) {
    // The test on i stops the copy if there are fewer cells than the rectangle has room for.
    for (int x = s.rect.left; x <= s.rect.right && i < s.cells.size(); ++x) {
      cells_[y * kCols + x] = s.cells[i++];
    }
  }
  ++version_;
}

CursorShape Screen::setCursorShape(CursorShape shape) {
  CursorShape old = shape_;
  shape_ = shape;
  ++version_;
  return old;
}

void Screen::setCursor(int row, int col) {
  // A position outside moves to the nearest edge, so the cursor is on the screen at all times
  // after this.
  row_ = std::clamp(row, 0, kLastRow);
  col_ = std::clamp(col, 0, kLastCol);
  ++version_;
}

std::string Screen::rowText(int row) const {
  std::string s;
  if (row < 0 || row >= kRows) {
    return s;
  }
  for (int x = 0; x < kCols; ++x) {
    s.push_back(static_cast<char>(cells_[row * kCols + x].ch));
  }
  return s;
}

std::string Screen::rowUtf8(int row) const { return cp437::toUtf8(rowText(row)); }

std::string Screen::textAt(int row, int col, int length) const {
  std::string s = rowText(row);
  // A row outside the screen gives an empty string, so this test rejects it as well.
  if (col < 0 || col >= static_cast<int>(s.size())) {
    return {};
  }
  // A length past the end of the row is cut there. A negative one converts to a huge count and
  // also gives the rest of the row.
  return s.substr(col, length);
}

}  // namespace vok
