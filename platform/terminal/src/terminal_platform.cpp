/*
 * Assembles the terminal's screen, keyboard, mouse, clock, files and devices into one Context for
 * the program. prepare builds all of it on a closed session, start then takes the terminal, and
 * open does both in one call. Input passes from the session through the key reader to the
 * keyboard, and a requested end is noticed on that same path. Closing switches mouse tracking off
 * before the session goes.
 */
#include "terminal/terminal_platform.h"

#include <chrono>
#include <random>

#include "curses_display.h"
#include "curses_input.h"
#include "curses_session.h"
#include "platform/files.h"
#include "terminal/quiet_devices.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_mouse.h"

namespace vok {

// Members are built in the order they are declared, and later ones hold references to earlier
// ones: display and input need the session, keys needs input, clock, screen and mouse. The lambdas
// capture this, so an Impl must stay at one address; TerminalPlatform keeps it on the heap.
struct TerminalPlatform::Impl {
  Impl(std::unique_ptr<CursesSession> s, TerminalOptions& o)
      : streams(o.streams),
        session(std::move(s)),
        clock(makeRealClock()),
        files(makePosixFiles()),
        sound(o.sound ? std::move(o.sound) : std::make_unique<QuietSound>()),
        speaker(o.speaker ? std::move(o.speaker) : std::make_unique<QuietSpeaker>()),
        printer(o.printer ? std::move(o.printer) : std::make_unique<NoPrinter>()),
        screen(session->colorMode() != terminal::ColorMode::kMonochrome),
        display(*session),
        input(*session),
        mouse([this](bool on) { return session->setMouseTracking(on); }),
        keys(input, *clock, screen, mouse, session->extendedKeys(),
             {[this] { session->beep(); }, [this] { display.invalidate(); },
              [this] { return display.tooSmall(); },
              [this] {
                // Runs after each read in TerminalKeys::nextEvent; 0 means no end was asked for.
                // The lambda names keyboard, which is built after keys, so it must not run during
                // construction.
                if (int sig = session->endRequested()) {
                  // What the program keeps at its end, then the end the
                  // signal asked for.
                  mouse.stop();
                  // Comes before endBySignal, while the session has not yet been ended.
                  keyboard.runEndHook();
                  session->endBySignal(sig);
                }
              }}),
        keyboard(keys, *clock),
        random(seed()),
        ctx{.screen = screen,
            .keyboard = keyboard,
            .clock = *clock,
            .files = *files,
            .sound = *sound,
            .printer = *printer,
            .mouse = mouse,
            .speaker = *speaker,
            .programPath = o.programPath,
            .random = [this] { return static_cast<int>(random() & 0xFFFF); }} {
    screen.setDisplay(&display);
  }

  // Mixes the clock into the device's number, so the seed still varies between runs where
  // random_device is deterministic.
  static std::mt19937::result_type seed() {
    std::random_device rd;
    auto t = std::chrono::steady_clock::now().time_since_epoch().count();
    return rd() ^ static_cast<std::mt19937::result_type>(t);
  }

  // Takes the terminal; the screen shows it from the next present on.
  bool start(std::string& error) {
    if (!session->begin(streams, error)) {
      return false;
    }
    // The constructor read the colour mode and the extended keys from a session that had not
    // begun, so both are read again now.
    screen.setColorDisplay(session->colorMode() != terminal::ColorMode::kMonochrome);
    keys.setExtendedKeys(session->extendedKeys());
    return true;
  }

  // Tracking is switched off through the session, so that has to come first. The destructor calls
  // this again after an explicit close.
  void close() {
    mouse.stop();
    session->close();
  }

  TerminalStreams streams;
  std::unique_ptr<CursesSession> session;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Files> files;
  std::unique_ptr<Sound> sound;
  std::unique_ptr<SpeakerPort> speaker;
  std::unique_ptr<Printer> printer;
  Screen screen;
  CursesDisplay display;
  CursesInput input;
  TerminalMouse mouse;
  TerminalKeys keys;
  Keyboard keyboard;
  std::mt19937 random;
  // Declared last because it is filled from the members above. Its random numbers are the low 16
  // bits of the generator, 0 to 65535.
  Context ctx;
};

std::unique_ptr<TerminalPlatform> TerminalPlatform::open(TerminalOptions options,
                                                         std::string& error) {
  auto platform = prepare(std::move(options));
  // On failure the half-started platform is destroyed here, which also closes its session; the
  // caller gets null and the text in error.
  if (!platform->start(error)) {
    return nullptr;
  }
  return platform;
}

std::unique_ptr<TerminalPlatform> TerminalPlatform::prepare(TerminalOptions options) {
  auto impl = std::make_unique<Impl>(CursesSession::closed(), options);
  return std::unique_ptr<TerminalPlatform>(new TerminalPlatform(std::move(impl)));
}

bool TerminalPlatform::start(std::string& error) { return impl_->start(error); }

TerminalPlatform::TerminalPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalPlatform::~TerminalPlatform() {
  // Detached first, so the screen no longer points at the display while the terminal is closed and
  // the members are destroyed.
  impl_->screen.setDisplay(nullptr);
  impl_->close();
}

Context& TerminalPlatform::context() { return impl_->ctx; }
Screen& TerminalPlatform::screen() { return impl_->screen; }
Keyboard& TerminalPlatform::keyboard() { return impl_->keyboard; }
Mouse& TerminalPlatform::mouse() { return impl_->mouse; }

void TerminalPlatform::close() { impl_->close(); }

}  // namespace vok
