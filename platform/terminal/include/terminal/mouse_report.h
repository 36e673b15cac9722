// Mouse reports as the terminal sends them, read by the program itself.
//
// Two forms follow the "Esc [" that begins a report: X10 ("M", then the
// button + 32, the column + 33 and the row + 33 as one byte each) and SGR
// ("<", the button, column and row in decimal, 1-based, parted by ";",
// then "M" for a press or movement and "m" for a release). The decoder
// takes the bytes after "Esc [" one at a time and turns a well-formed
// report into a PointerReport (0-based cell, left and right button).
//
// Whatever else comes is dropped, never more than kMaxLength bytes: an SGR
// report that goes wrong (a fourth number, an empty one, too many digits,
// a foreign final byte) is a control sequence of its own and is taken to
// its final byte; a byte no report or control sequence holds (a control
// character, a byte above 0x7E) ends it and is not used up (`again`: it
// begins something new). A report the input cuts short is the caller's to
// drop: the decoder never waits.
#pragma once

#include "terminal/terminal_mouse.h"

namespace vok::terminal {

class MouseReportDecoder {
 public:
  // The most bytes after "Esc [" a report may take.
  static constexpr int kMaxLength = 64;

  enum class Step { kMore, kReport, kDropped };
  struct Result {
    Step step = Step::kMore;
    PointerReport report;  // when step is kReport
    bool again = false;    // kDropped: the byte begins something new
  };

  // The first byte after "Esc [": true when it begins a report ("M" or
  // "<"), which the following bytes then go on.
  bool begin(unsigned char byte);
  // The next byte of the report begun.
  Result feed(unsigned char byte);

 private:
  enum class Form { kX10, kSgr, kSkip };
  Result dropped(bool again);

  Form form_ = Form::kX10;
  int length_ = 0;  // bytes taken since "Esc ["
  int values_[3] = {0, 0, 0};
  int count_ = 0;   // values begun (X10: bytes taken)
  int digits_ = 0;  // digits of the value being read (SGR)
};

}  // namespace vok::terminal
