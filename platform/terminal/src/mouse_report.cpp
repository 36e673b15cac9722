#include "terminal/mouse_report.h"

namespace vok::terminal {
namespace {

// The button code's bits: 0 left, 1 middle, 2 right, 3 none (an X10
// release); 4, 8, 16 Shift, Alt, Ctrl; 32 movement; 64 the wheel; 128
// the extra buttons.
constexpr int kButtonBits = 3;
constexpr int kNoButton = 3;
constexpr int kMotion = 32;
constexpr int kWheelOrExtra = 64 | 128;
constexpr int kMaxDigits = 5;

PointerReport pointerReport(int button, int col, int row, bool sgrRelease) {
  PointerReport r;
  r.row = row;
  r.col = col;
  if ((button & kWheelOrExtra) != 0) {
    return r;  // the position only
  }
  const int low = button & kButtonBits;
  const int bit = low == 0 ? kLeftButton : low == 2 ? kRightButton : 0;
  if (sgrRelease) {
    r.released = bit;
  } else if (low == kNoButton) {
    // X10 does not say which button went up.
    if ((button & kMotion) == 0) {
      r.released = kLeftButton | kRightButton;
    }
  } else if ((button & kMotion) == 0) {
    r.pressed = bit;
  }
  return r;
}

}  // namespace

bool MouseReportDecoder::begin(unsigned char byte) {
  if (byte != 'M' && byte != '<') {
    return false;
  }
  form_ = byte == 'M' ? Form::kX10 : Form::kSgr;
  length_ = 1;
  values_[0] = values_[1] = values_[2] = 0;
  count_ = 0;
  digits_ = 0;
  return true;
}

MouseReportDecoder::Result MouseReportDecoder::dropped(bool again) {
  Result r;
  r.step = Step::kDropped;
  r.again = again;
  return r;
}

MouseReportDecoder::Result MouseReportDecoder::feed(unsigned char byte) {
  if (++length_ > kMaxLength) {
    return dropped(true);
  }
  if (form_ == Form::kX10) {
    if (byte < 0x20) {
      return dropped(true);  // no terminal sends these inside a report
    }
    values_[count_++] = byte;
    if (count_ < 3) {
      return {};
    }
    const int col = values_[1] - 33;
    const int row = values_[2] - 33;
    if (col < 0 || row < 0) {
      return dropped(false);
    }
    return {Step::kReport, pointerReport(values_[0] - 32, col, row, false), false};
  }
  if (form_ == Form::kSgr) {
    if (byte >= '0' && byte <= '9') {
      if (digits_ < kMaxDigits) {
        values_[count_] = values_[count_] * 10 + (byte - '0');
        ++digits_;
        return {};
      }
    } else if (byte == ';') {
      if (digits_ > 0 && count_ < 2) {
        ++count_;
        digits_ = 0;
        return {};
      }
    } else if (byte == 'M' || byte == 'm') {
      if (count_ < 2 || digits_ == 0 || values_[1] < 1 || values_[2] < 1) {
        return dropped(false);
      }
      return {Step::kReport, pointerReport(values_[0], values_[1] - 1, values_[2] - 1, byte == 'm'),
              false};
    }
  }
  // No report: a control sequence runs on through its parameter and
  // intermediate bytes to its final byte.
  if (byte >= 0x20 && byte <= 0x3F) {
    form_ = Form::kSkip;
    return {};
  }
  return dropped(byte > 0x7E || byte < 0x40);
}

}  // namespace vok::terminal
