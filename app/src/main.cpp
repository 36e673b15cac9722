// The voktaris program: VOKTARIS on the real terminal, with sound on ALSA
// and the printer on the default CUPS destination.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/voktaris.h"
#include "dos/heimat.h"
#include "printer/cups_printer.h"
#include "sound/alsa_sound.h"
#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "speech/engine.h"
#include "terminal/terminal_platform.h"

namespace {

// The sound devices live in main, longer than the terminal session that
// uses them; the session gets these forwarding handles.
class SoundHandle : public vok::Sound {
 public:
  explicit SoundHandle(vok::Sound& s) : s_(s) {}
  void tone(double hertz, double ticks) override { s_.tone(hertz, ticks); }
  void play(std::span<const int16_t> samples, int rate) override { s_.play(samples, rate); }
  bool audible() override { return s_.audible(); }

 private:
  vok::Sound& s_;
};

class SpeakerHandle : public vok::SpeakerPort {
 public:
  explicit SpeakerHandle(vok::SpeakerPort& p) : p_(p) {}
  uint8_t read61() override { return p_.read61(); }
  void write61(uint8_t value) override { p_.write61(value); }
  void busyWait(unsigned count) override { p_.busyWait(count); }
  void flush() override { p_.flush(); }

 private:
  vok::SpeakerPort& p_;
};

}  // namespace

int main() {
  vok::AlsaSound sound;
  vok::LoudspeakerPort speaker(sound);

  vok::TerminalOptions options;
  options.programPath = vok::executablePath();
  options.sound = std::make_unique<SoundHandle>(sound);
  options.speaker = std::make_unique<SpeakerHandle>(speaker);
  options.printer = std::make_unique<vok::CupsPrinter>();
  std::string error;
  auto terminal = vok::TerminalPlatform::open(std::move(options), error);
  if (!terminal) {
    std::cerr << error << "\n";
    return 1;
  }
  vok::Context& ctx = terminal->context();
  vok::speech::SpeechEngine engine(ctx);

  // The fatal start-up messages belong on the console, which the terminal
  // session covers: collect them and print them once it is given back.
  std::ostringstream console;
  vok::StartUp startUp;
  startUp.console = &console;
  startUp.speech = &engine;
  startUp.processorFigure = [&ctx] { return vok::processorSpeedFigure(ctx.clock); };
  int rc = vok::VOKTARIS(ctx, startUp);
  terminal->close();
  std::cout << console.str() << std::flush;
  return rc;
}
