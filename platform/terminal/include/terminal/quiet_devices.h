// Stand-ins for devices the terminal program has no driver for yet: they
// keep nothing and make no noise, so a long session does not grow.
//
// QuietSound plays nothing and says so (audible() false). QuietSpeaker keeps
// the port byte and spends no time. NoPrinter is never ready, so printing
// reports the printer as not ready instead of losing the text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/printer.h"
#include "platform/sound.h"
#include "platform/speaker.h"

namespace vok {

class QuietSound : public Sound {
 public:
  void tone(double, double) override {}
  void play(std::span<const int16_t>, int) override {}
  bool audible() override { return false; }
};

class QuietSpeaker : public SpeakerPort {
 public:
  uint8_t read61() override { return port_; }
  void write61(uint8_t value) override { port_ = value; }
  void busyWait(unsigned) override {}
  void flush() override {}

 private:
  uint8_t port_ = 0x4C;
};

class NoPrinter : public Printer {
 public:
  bool ready() override { return false; }
  bool write(std::string_view) override { return false; }
  bool finish() override { return false; }
};

}  // namespace vok
