// voktaris-speak: the trainer's speech engine on the command line.
//
//   voktaris-speak [--delay N] [--wav FILE] [--say] [--phonemes] TEXT...
//
// English text is converted by the word rules (V_WPACK) and played
// (V_PKSPEAK); with --say the text is a phonetic string ("S-EH-R G-OO-T")
// for V_SPEAK. The samples come from VOKTARIS.BIN beside this program, read
// where it lies, so nothing is left in the current directory; a file that
// is too short to hold every sample is refused. Playback settings are the trainer's: delay from the
// processor speed figure (or --delay), resolution 1, word spacing 2. Exit status: 0 done, 1 could
// not be done, 2 bad arguments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/heimat.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "sound/alsa_sound.h"
#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "sound/wav_sound.h"
#include "speech/engine.h"
#include "speech/input.h"
#include "speech/inventory.h"
// Pronunciation dictionaries: --learn, --forget, --no-dictionary, --verbose.
#include "learn.h"
#include "speech/dictionary_files.h"
#include "store/workspace.h"

namespace {

constexpr const char* kUsage =
    "Usage: voktaris-speak [OPTION]... TEXT...\n"
    "Speaks English TEXT with VOKTARIS's speech engine, in the voice of the PC\n"
    "loudspeaker.\n"
    "\n"
    "  --say         TEXT is a phonetic string: phoneme names joined by '-',\n"
    "                words separated by blanks, e.g. \"S-EH-R G-OO-T\"\n"
    "  --phonemes    print the phoneme names instead of speaking (each word\n"
    "                ends with _)\n"
    "  --wav FILE    write the sound to the WAV file FILE instead of playing it\n"
    "  --delay N     speech delay N (1 to 65535; smaller is faster and higher;\n"
    "                default from the processor speed, as in the trainer)\n"
    "  --help        show this help\n"
    "\n"
    "Phoneme names: U A B D G J P T K W Y R L M N S V F H Z AW AH UH AE OH EH\n"
    "OO IH EE WH SH TH TZ ZH CH, and I (AH then EE).\n"
    "The phoneme samples are read from VOKTARIS.BIN beside this program.\n"
    "Exit status: 0 done, 1 could not be done, 2 bad arguments.\n";

struct Options {
  bool say = false;
  bool phonemes = false;
  std::optional<std::string> wav;
  std::optional<long> delay;
  std::string text;  // UTF-8, the words joined by blanks
  vok::speak::DictionaryOptions dict;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "voktaris-speak: %s\nTry 'voktaris-speak --help'.\n", message.c_str());
  return 2;
}

// Parses the arguments; returns an exit status when the program should end.
std::optional<int> parse(int argc, char** argv, Options& o) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      words.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(vok::speak::kDictionaryUsage, stdout);
      return 0;
    } else if (a == "--say") {
      o.say = true;
    } else if (a == "--phonemes") {
      o.phonemes = true;
    } else if (a == "--wav" || a == "--delay") {
      if (i + 1 >= argc) {
        return usageError(a + " needs a value");
      }
      std::string v = argv[++i];
      if (a == "--wav") {
        if (v.empty()) {
          return usageError("--wav needs a file name");
        }
        o.wav = v;
      } else {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 1 || n > 65535) {
          return usageError("--delay wants a whole number from 1 to 65535, not '" + v + "'");
        }
        o.delay = n;
      }
    } else if (std::string error;
               int taken = vok::speak::takeDictionaryOption(argc, argv, i, o.dict, error)) {
      if (taken < 0) {
        return usageError(error);
      }
    } else {
      return usageError("unknown option '" + a + "'");
    }
  }
  if (o.phonemes && o.wav) {
    return usageError("--phonemes prints and --wav writes sound: give only one of them");
  }
  for (const auto& w : words) {
    o.text += (o.text.empty() ? "" : " ") + w;
  }
  if (o.text.find_first_not_of(" \t\r\n") == std::string::npos && !o.dict.changes()) {
    return usageError("no text to speak");
  }
  return std::nullopt;
}

// The trainer's start-up delay: the speed figure / 55, rounded, 1 to 100.
long startDelay(vok::Clock& clock) {
  double figure = vok::processorSpeedFigure(clock);
  long d = std::lround(std::floor(figure / vok::kSpeedFigureDivisor + 0.5));
  return std::clamp(d, 1L, 100L);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (auto status = parse(argc, argv, o)) {
    return *status;
  }

  const std::string program = vok::executablePath();
  const std::string samples = vok::siblingPath(program, "VOKTARIS.BIN");

  vok::HeadlessPlatform platform;  // screen, keys and clock are not used
  vok::Context& base = platform.context();
  std::unique_ptr<vok::Files> files = vok::makePosixFiles();
  vok::AlsaSound alsa;
  vok::WavSound wav;
  vok::Sound& sound = o.wav ? static_cast<vok::Sound&>(wav) : alsa;
  vok::LoudspeakerPort port(sound);
  vok::Context ctx{.screen = base.screen,
                   .keyboard = base.keyboard,
                   .clock = base.clock,
                   .files = *files,
                   .sound = sound,
                   .printer = base.printer,
                   .mouse = base.mouse,
                   .speaker = port,
                   .programPath = program,
                   .random = base.random};

  // The dictionaries: WOERTER.DBF beside the program, EIGENE.DBF here.
  const std::string mainDictionary = vok::siblingPath(program, vok::speech::kMainDictionaryFile);
  const std::string customDictionary = vok::speech::kCustomDictionaryFile;
  if (o.dict.learn) {
    return vok::speak::learnWord(*files, customDictionary, mainDictionary, o.dict.learn->first,
                                 o.dict.learn->second);
  }
  if (o.dict.forget) {
    return vok::speak::forgetWord(*files, customDictionary, *o.dict.forget);
  }
  vok::store::Workspace workspace(*files);
  vok::speak::TracedDictionaries dictionaries(workspace);
  vok::speech::SpeechEngine engine(ctx, &dictionaries);
  const int init = o.dict.none ? engine.V_INIT(std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, samples)
                               : engine.V_INIT(mainDictionary, customDictionary, std::nullopt,
                                               std::nullopt, std::nullopt, samples);
  if (init >= 1 && init <= 3) {
    std::fprintf(stderr, "voktaris-speak: %s cannot be read as a pronunciation dictionary\n",
                 init == 2 ? customDictionary.c_str() : mainDictionary.c_str());
  }
  engine.V_SETDELAY(o.delay ? *o.delay : startDelay(base.clock));
  engine.V_SETRES(1);
  engine.V_SETSPACE(2);

  const vok::Text text = vok::speech::speechInput(o.text);
  const std::string codes = o.say ? engine.V_PACK(text.bytes()) : engine.V_WPACK(text.bytes());
  if (o.phonemes) {
    std::printf("%s\n", vok::speech::phoneme::describe(codes).c_str());
  }
  if (o.dict.verbose && !o.say) {
    std::fputs(vok::speak::sourcesOf(engine, dictionaries, text.bytes()).c_str(), stdout);
  }
  if (o.phonemes) {
    return 0;
  }
  if (init == vok::speech::kInitNoSampleFile) {
    std::fprintf(stderr, "voktaris-speak: cannot read the phoneme samples from %s\n",
                 samples.c_str());
    return 1;
  }
  // The trainer takes only a file of exactly the samples; so does the tool.
  auto sampleFile = files->open(samples, vok::OpenMode::kRead);
  const bool sampleSize =
      sampleFile && sampleFile->size() == static_cast<int64_t>(vok::speech::kSampleFileSize);
  if (init == vok::speech::kInitShortSampleFile || !sampleSize) {
    std::fprintf(stderr,
                 "voktaris-speak: %s is not a phoneme sample file: it must hold exactly %zu "
                 "bytes (%d samples of %zu bytes)\n",
                 samples.c_str(), vok::speech::kSampleFileSize, vok::speech::kBlockCount,
                 vok::speech::kBlockSize);
    return 1;
  }
  if (!o.wav && !alsa.audible()) {
    std::fprintf(stderr, "voktaris-speak: no sound device could be opened (try --wav FILE)\n");
    return 1;
  }
  if (!engine.V_PKSPEAK(codes)) {
    std::fprintf(stderr, "voktaris-speak: the speech engine could not speak\n");
    return 1;
  }
  if (o.wav && !wav.save(*o.wav)) {
    std::fprintf(stderr, "voktaris-speak: cannot write %s\n", o.wav->c_str());
    return 1;
  }
  return 0;
}
