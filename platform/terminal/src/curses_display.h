// CursesDisplay: a Screen shown on the curses session (private).
//
// It keeps the cells it has shown and draws only those that changed, as
// one refresh; while the terminal is smaller than 80 x 25 it shows the size
// notice instead.
#pragma once

#include <array>
#include <cstdint>

#include "curses_session.h"
#include "platform/screen.h"

namespace vok {

class CursesDisplay : public Display {
 public:
  explicit CursesDisplay(CursesSession& session) : session_(session) {}
  void show(const Screen& screen) override;
  // Everything is drawn anew by the next show (after a resize).
  void invalidate();
  // The size notice stands instead of the screen.
  bool tooSmall() const { return small_; }

 private:
  void drawCell(int row, int col, const Cell& cell);
  void drawTooSmall(int rows, int cols);

  CursesSession& session_;
  std::array<Cell, static_cast<std::size_t>(kRows) * kCols> shown_{};
  bool valid_ = false;
  uint64_t version_ = 0;
  int shape_ = -1;  // curs_set state sent last; -1 unknown
  bool small_ = false;
  int smallRows_ = 0;
  int smallCols_ = 0;
};

}  // namespace vok
