/*
 * Supplies the Clock that runs on real time: now() counts seconds on a steady clock, so only the
 * difference between two readings has a meaning, while localTime() reads the wall clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace vok {
namespace {

class RealClock : public Clock {
 public:
  double now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void sleepFor(double seconds) override {
    // Zero and negative durations return at once.
    if (seconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
  }
  std::tm localTime() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }
};

}  // namespace

std::unique_ptr<Clock> makeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace vok
