// The voktaris program: VOKTARIS on the real terminal, with sound on ALSA
// and the printer on the default CUPS destination.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/speech_context.h"
#include "app/start_files.h"
#include "app/voktaris.h"
#include "dos/heimat.h"
#include "printer/cups_printer.h"
#include "sound/alsa_sound.h"
#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "speech/dictionary_files.h"
#include "speech/engine.h"
#include "speech/flite_voice.h"
#include "speech/snapshot_files.h"
#include "speech/store_dictionary.h"
#include "store/workspace.h"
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

bool makeDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec);
}

}  // namespace

int main() {
  const std::string program = vok::executablePath();
  vok::StartUp startUp;
  startUp.userConfig.directory =
      vok::userConfigDirectory([](const char* name) { return std::getenv(name); });
  startUp.userConfig.makeDirectory = makeDirectories;
  startUp.learningPlace.userBase =
      vok::learning::userLearningBase([](const char* name) { return std::getenv(name); });
  startUp.learningPlace.makeDirectory = makeDirectories;

  vok::AlsaSound sound;
  vok::LoudspeakerPort speaker(sound);
  vok::TerminalOptions options;
  options.programPath = program;
  options.sound = std::make_unique<SoundHandle>(sound);
  options.speaker = std::make_unique<SpeakerHandle>(speaker);
  options.printer = std::make_unique<vok::CupsPrinter>();
  // The terminal is taken only once the fatal start-up checks have passed,
  // so their messages stand on the console as it was.
  auto terminal = vok::TerminalPlatform::prepare(std::move(options));
  vok::Context& ctx = terminal->context();
  vok::SpeechContext speechContext(ctx);
  // The pronunciation dictionaries: the main one beside the program, the
  // user's own in the vocabulary directory.
  // The user's own one is read as a copy, so voktaris-speak --learn can
  // change it while the trainer runs.
  vok::speech::SnapshotFiles dictionaryFiles(speechContext.context().files,
                                             {vok::speech::kCustomDictionaryFile});
  vok::store::Workspace dictionaryTables(dictionaryFiles);
  vok::speech::StoreDictionaryTables dictionaries(dictionaryTables);
  vok::speech::SpeechEngine engine(speechContext.context(), &dictionaries);
  startUp.mainDictionary = vok::siblingPath(program, vok::speech::kMainDictionaryFile);
  startUp.customDictionary = vok::speech::kCustomDictionaryFile;

  startUp.console = &std::cout;
  std::string error;
  startUp.beforeFirstScreen = [&terminal, &error] { return terminal->start(error); };
  startUp.speech = &engine;
  std::unique_ptr<vok::speech::FliteVoice> clearVoice;
  startUp.clearVoice = [&clearVoice]() -> vok::speech::ClearVoice* {
    if (!clearVoice) {
      clearVoice = std::make_unique<vok::speech::FliteVoice>();
    }
    return clearVoice.get();
  };
  startUp.processorFigure = [&ctx] { return vok::processorSpeedFigure(ctx.clock); };
  int rc = vok::VOKTARIS(ctx, startUp);
  terminal->close();
  if (!error.empty()) {
    std::cerr << error << "\n";
  }
  return rc;
}
