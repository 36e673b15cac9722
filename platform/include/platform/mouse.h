// Mouse: the pointing device as a driver the program can install a handler
// in, after the manner of the PC mouse driver.
//
// The driver reports movement as motion counters (mickeys since the last
// read; right and down positive) and the state of the two buttons. The
// program installs one event handler, which the driver calls after each
// movement or button press, on the program's thread, between key reads.
#pragma once

#include <functional>

namespace vok {

struct MouseMotion {
  int horizontal = 0;
  int vertical = 0;
};

struct MouseSensitivity {
  int horizontal = 50;
  int vertical = 50;
  int doubleSpeed = 50;
};

enum MouseButton : int { kLeftButton = 1, kRightButton = 2 };

using MouseHandler = std::function<void()>;

class Mouse {
 public:
  virtual ~Mouse() = default;
  // Resets the driver; false when there is no mouse.
  virtual bool reset() = 0;
  // Installs a handler, returns the one installed before (may be empty).
  virtual MouseHandler swapHandler(MouseHandler handler) = 0;
  virtual MouseSensitivity sensitivity() = 0;
  virtual void setSensitivity(MouseSensitivity s) = 0;
  // Motion since the last read; reading clears the counters.
  virtual MouseMotion readMotion() = 0;
  // Buttons held down now, a set of MouseButton bits.
  virtual int buttons() = 0;
};

// A driver that a test moves and clicks by hand; or, with present = false,
// the answer of a machine without a mouse.
class ScriptedMouse : public Mouse {
 public:
  explicit ScriptedMouse(bool present = true) : present_(present) {}
  bool reset() override {
    motion_ = {};
    return present_;
  }
  MouseHandler swapHandler(MouseHandler h) override {
    std::swap(h, handler_);
    return h;
  }
  MouseSensitivity sensitivity() override { return sens_; }
  void setSensitivity(MouseSensitivity s) override { sens_ = s; }
  MouseMotion readMotion() override {
    MouseMotion m = motion_;
    motion_ = {};
    return m;
  }
  int buttons() override { return buttons_; }

  // Test side: an event of movement and button state; calls the handler.
  void event(int dx, int dy, int buttons) {
    motion_.horizontal += dx;
    motion_.vertical += dy;
    buttons_ = buttons;
    if (handler_) {
      handler_();
    }
  }
  bool hasHandler() const { return static_cast<bool>(handler_); }

 private:
  bool present_;
  MouseHandler handler_;
  MouseSensitivity sens_;
  MouseMotion motion_;
  int buttons_ = 0;
};

}  // namespace vok
