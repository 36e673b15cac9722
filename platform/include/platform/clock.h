// Clock: time as the program sees it.
//
// The real clock sleeps; the virtual clock of the tests only advances its
// counter, so a 30-second wait costs no real time.
#pragma once

#include <ctime>
#include <memory>

namespace vok {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary start, monotonic.
  virtual double now() = 0;
  virtual void sleepFor(double seconds) = 0;
  // Local calendar time, for today's date.
  virtual std::tm localTime() = 0;
};

std::unique_ptr<Clock> makeRealClock();

class VirtualClock : public Clock {
 public:
  double now() override { return t_; }
  void sleepFor(double seconds) override {
    if (seconds > 0) {
      t_ += seconds;
    }
  }
  std::tm localTime() override { return today_; }
  void advance(double seconds) { t_ += seconds; }
  void setToday(int year, int month, int day) {
    today_.tm_year = year - 1900;
    today_.tm_mon = month - 1;
    today_.tm_mday = day;
  }

 private:
  double t_ = 0;
  std::tm today_{0, 0, 12, 22, 11, 126, 0, 0, 0, 0, nullptr};
};

}  // namespace vok
