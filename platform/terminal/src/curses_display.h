// CursesDisplay: a Screen shown on the curses session (private).
//
// It keeps the cells it has shown and writes only those that changed, in
// runs, as one write() a screen update: the bytes come from the terminal's
// own entry (cursor addressing, attributes and colours as curses would set
// them), but curses' own screen comparison and cursor-movement search, the
// bulk of a refresh, are left out. curses still clears the screen when the
// whole is drawn anew, so that it takes the terminal back after a stop.
// While the terminal is smaller than 80 x 25 it shows the size notice
// instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "curses_session.h"
#include "platform/screen.h"

namespace vok {

class CursesDisplay : public Display {
 public:
  explicit CursesDisplay(CursesSession& session);
  void show(const Screen& screen) override;
  // Everything is drawn anew by the next show (after a resize).
  void invalidate();
  // The size notice stands instead of the screen.
  bool tooSmall() const { return small_; }

 private:
  // What the terminal's entry says about output, read at the first show.
  struct Output {
    bool ready = false;
    bool ansiAddress = false;  // cup is "\E[%i%p1%d;%p2%dH"
    std::string address;       // cup itself
    bool autoMargin = false;   // writing the bottom right cell may scroll
    std::string marginOff;     // rmam
    std::string marginOn;      // smam
  };
  // The terminal's attribute state: an attribute byte, or curses' plain
  // state (no attributes, colour pair 0).
  static constexpr int kPlain = -1;

  void readOutput();
  void clearWhole();
  void paintRow(const Screen& screen, int row, bool whole);
  void put(int row, int col, const Cell& cell);
  void moveTo(int row, int col);
  void emit(const char* s);
  void setAttr(int attr);
  const std::string& transition(int from, int to);
  void drawTooSmall(int rows, int cols);

  CursesSession& session_;
  std::array<Cell, static_cast<std::size_t>(kRows) * kCols> shown_{};
  bool valid_ = false;
  uint64_t version_ = 0;
  int shape_ = -1;  // curs_set state sent last; -1 unknown
  bool small_ = false;
  int smallRows_ = 0;
  int smallCols_ = 0;

  Output output_;
  // Each byte's glyph as the terminal is sent it (UTF-8, or ASCII).
  std::array<std::array<char, 4>, 256> glyphs_{};
  std::array<uint8_t, 256> glyphLength_{};
  // Attribute bytes a cleared cell shows (the plain state's colours), and
  // those that show no character.
  std::array<bool, 256> plain_{};
  std::array<bool, 256> invisible_{};
  bool moveInStandout_ = false;  // the cursor may move with attributes set
  std::unordered_map<int, std::string> transitions_;
  std::string out_;  // the bytes of the update being made
  int attr_ = kPlain;
  int row_ = -1;  // where the terminal's cursor is; -1 unknown
  int col_ = -1;
  int termRows_ = 0;
  int termCols_ = 0;
};

}  // namespace vok
