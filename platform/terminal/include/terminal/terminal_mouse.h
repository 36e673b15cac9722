// The mouse driver on a terminal's mouse reports.
//
// The terminal reports the cell under the pointer and the button presses
// and releases. The driver turns movement from one cell to another into
// motion counters: kMickeysPerCell mickeys per cell at the driver's default
// sensitivity of 50, scaled in proportion to the sensitivity set (16 gives
// 3 mickeys a cell), at least 1, the same horizontally and vertically;
// right and down count positive. The first report only fixes the position.
// After each movement or button press the installed handler runs, on the
// program's thread, inside the keyboard wait that received the report.
//
// Reports are asked of the terminal only while a handler is installed, so
// the terminal's own text selection works otherwise.
#pragma once

#include <functional>

#include "platform/mouse.h"

namespace vok {

// One mouse report of the terminal.
struct PointerReport {
  int row = 0;
  int col = 0;
  int pressed = 0;   // MouseButton bits pressed with this report
  int released = 0;  // MouseButton bits released with this report
};

class TerminalMouse : public Mouse {
 public:
  static constexpr int kMickeysPerCell = 8;
  static constexpr int kDefaultSensitivity = 50;

  // `tracking(on)` turns the terminal's mouse reports on or off; turning
  // them on answers whether the terminal has a mouse at all.
  explicit TerminalMouse(std::function<bool(bool on)> tracking);

  bool reset() override;
  MouseHandler swapHandler(MouseHandler handler) override;
  MouseSensitivity sensitivity() override { return sens_; }
  void setSensitivity(MouseSensitivity s) override { sens_ = s; }
  MouseMotion readMotion() override;
  int buttons() override { return buttons_; }

  // Terminal side: one report. True when the installed handler ran.
  bool report(const PointerReport& r);
  // Turns the terminal's reports off (the session is ending).
  void stop();

 private:
  bool supported();
  static int mickeys(int cells, int sensitivity);

  std::function<bool(bool)> tracking_;
  int probed_ = -1;  // -1 not yet asked, else 0 or 1
  bool tracking_on_ = false;
  MouseHandler handler_;
  MouseSensitivity sens_{kDefaultSensitivity, kDefaultSensitivity, kDefaultSensitivity};
  MouseMotion motion_;
  int buttons_ = 0;
  bool known_ = false;
  int row_ = 0;
  int col_ = 0;
};

}  // namespace vok
