// voktaris-speak: the trainer's speech engine on the command line.
//
//   voktaris-speak [--delay N] [--wav FILE] [--say] [--phonemes] TEXT...
//
// Messages are German, like voktaris-db's, with outside input escaped.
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
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "sound/alsa_sound.h"
#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "sound/wav_sound.h"
#include "speech/engine.h"
#include "speech/flite_voice.h"
#include "speech/input.h"
#include "speech/inventory.h"
// Pronunciation dictionaries: --learn, --forget, --no-dictionary, --verbose.
#include "learn.h"
#include "speech/dictionary_files.h"
#include "store/workspace.h"

namespace {

using namespace vok::literals;
using vok::dbtool::Message;
using vok::dbtool::quoted;
using vok::dbtool::shown;

void usage() {
  static constexpr vok::TextView kLines[] = {
      "voktaris-speak - englischen Text mit der Sprachausgabe von VOKTARIS sprechen"_cp,
      ""_cp,
      "  voktaris-speak [SCHALTER]... TEXT..."_cp,
      ""_cp,
      "  --say            TEXT ist Lautschrift: Lautnamen mit \"-\" verbunden, Wörter"_cp,
      "                   durch Leerzeichen getrennt, z. B. \"S-EH-R G-OO-T\""_cp,
      "  --phonemes       die Lautnamen ausgeben statt zu sprechen (jedes Wort endet"_cp,
      "                   mit _)"_cp,
      "  --wav DATEI      den Klang in die WAV-Datei DATEI schreiben statt ihn"_cp,
      "                   abzuspielen"_cp,
      "  --delay N        Sprechverzögerung N (1 bis 65535; kleiner ist schneller und"_cp,
      "                   höher; sonst aus der Prozessorgeschwindigkeit wie im Trainer)"_cp,
      "  --voice STIMME   lautsprecher: die Stimme des PC-Lautsprechers (so ohne"_cp,
      "                   Angabe), klar: die klare Stimme über die Soundkarte"_cp,
      "  --learn WORT LAUTSCHRIFT"_cp,
      "                   WORT in das eigene Aussprachewörterbuch EIGENE.DBF des"_cp,
      "                   aktuellen Verzeichnisses aufnehmen oder dort ersetzen"_cp,
      "  --forget WORT    WORT aus EIGENE.DBF entfernen"_cp,
      "  --no-dictionary  nur die Ausspracheregeln, kein Wörterbuch"_cp,
      "  --verbose        auch sagen, woher die Aussprache jedes Wortes kommt"_cp,
      "  --help           diese Hilfe zeigen"_cp,
      ""_cp,
      "Lautnamen: U A B D G J P T K W Y R L M N S V F H Z AW AH UH AE OH EH OO IH EE"_cp,
      "WH SH TH TZ ZH CH, dazu I (AH, dann EE)."_cp,
      "Ein Wort wird zuerst in EIGENE.DBF des aktuellen Verzeichnisses gesucht, dann"_cp,
      "in WOERTER.DBF neben dem Programm; sonst sprechen es die Ausspracheregeln."_cp,
      "Die Lautproben liest das Programm aus VOKTARIS.BIN neben dem Programm."_cp,
      ""_cp,
      "Rückgabewert: 0 erledigt, 1 ging nicht, 2 falscher Aufruf."_cp,
  };
  for (vok::TextView line : kLines) {
    std::printf("%s\n", Message(line).utf8().c_str());
  }
}

void problem(const Message& m) {
  std::fprintf(stderr, "%s\n", (Message("voktaris-speak: "_cp) << m).utf8().c_str());
}

struct Options {
  bool say = false;
  bool phonemes = false;
  std::optional<std::string> wav;
  std::optional<long> delay;
  bool clear = false;  // --voice klar
  std::string text;    // UTF-8, the words joined by blanks
  vok::speak::DictionaryOptions dict;
};

int usageError(const Message& message) {
  problem(message);
  std::fprintf(stderr, "%s\n", Message("Mehr mit: voktaris-speak --help"_cp).utf8().c_str());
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
      usage();
      return 0;
    } else if (a == "--say") {
      o.say = true;
    } else if (a == "--phonemes") {
      o.phonemes = true;
    } else if (a == "--voice") {
      if (i + 1 >= argc) {
        return usageError(Message("--voice braucht eine Stimme: lautsprecher oder klar"_cp));
      }
      std::string v = argv[++i];
      if (v != "klar" && v != "lautsprecher") {
        return usageError(Message("--voice kennt lautsprecher und klar, nicht "_cp) << quoted(v));
      }
      o.clear = v == "klar";
    } else if (a == "--wav" || a == "--delay") {
      if (i + 1 >= argc) {
        return usageError(Message() << shown(a) << " braucht einen Wert"_cp);
      }
      std::string v = argv[++i];
      if (a == "--wav") {
        if (v.empty()) {
          return usageError(Message("--wav braucht einen Dateinamen"_cp));
        }
        o.wav = v;
      } else {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 1 || n > 65535) {
          return usageError(Message("--delay will eine ganze Zahl von 1 bis 65535, nicht "_cp)
                            << quoted(v));
        }
        o.delay = n;
      }
    } else if (std::string error;
               int taken = vok::speak::takeDictionaryOption(argc, argv, i, o.dict, error)) {
      if (taken < 0) {
        return usageError(Message() << shown(error));
      }
    } else {
      return usageError(Message("unbekannter Schalter "_cp) << quoted(a));
    }
  }
  if (o.phonemes && o.wav) {
    return usageError(
        Message("--phonemes gibt aus und --wav schreibt Klang: nur eins von beiden angeben"_cp));
  }
  for (const auto& w : words) {
    o.text += (o.text.empty() ? "" : " ") + w;
  }
  if (o.text.find_first_not_of(" \t\r\n") == std::string::npos && !o.dict.changes()) {
    return usageError(Message("kein Text zum Sprechen"_cp));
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
  vok::WavFileSound wav;
  vok::Sound& sound = o.wav ? static_cast<vok::Sound&>(wav) : alsa;
  vok::LoudspeakerPort port(sound);
  vok::Context ctx = vok::derive(base, {.files = files.get(), .sound = &sound, .speaker = &port});
  ctx.programPath = program;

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
    problem(Message() << quoted(init == 2 ? customDictionary : mainDictionary)
                      << " lässt sich nicht als Aussprachewörterbuch lesen"_cp);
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
  std::unique_ptr<vok::speech::FliteVoice> clear;
  if (o.clear) {
    clear = std::make_unique<vok::speech::FliteVoice>();
    engine.setClearVoice(clear.get());
  }
  if (init == vok::speech::kInitNoSampleFile && !o.clear) {
    problem(Message("die Lautproben lassen sich nicht aus "_cp) << quoted(samples) << " lesen"_cp);
    return 1;
  }
  // The trainer takes only a file of exactly the samples; so does the tool.
  auto sampleFile = files->open(samples, vok::OpenMode::kRead);
  const bool sampleSize =
      sampleFile && sampleFile->size() == static_cast<int64_t>(vok::speech::kSampleFileSize);
  if (!o.clear && (init == vok::speech::kInitShortSampleFile || !sampleSize)) {
    problem(Message() << quoted(samples) << " ist keine Lautprobendatei: sie muss genau "_cp
                      << vok::speech::kSampleFileSize << " Bytes halten ("_cp
                      << vok::speech::kBlockCount << " Proben zu "_cp << vok::speech::kBlockSize
                      << " Bytes)"_cp);
    return 1;
  }
  if (!o.wav && !alsa.audible()) {
    problem(Message("kein Tongerät lässt sich öffnen (--wav DATEI schreibt eine Datei)"_cp));
    return 1;
  }
  auto cannotWrite = [&] {
    problem(Message() << quoted(*o.wav) << " lässt sich nicht schreiben"_cp);
    return 1;
  };
  if (o.wav && !wav.open(*o.wav)) {
    return cannotWrite();
  }
  if (o.clear) {
    // The clear voice reads the text as a whole, for its sentence melody.
    const bool spoken = o.say ? engine.V_SPEAK(text.bytes()) : engine.speakText(text.bytes());
    if (!spoken) {
      problem(Message("die Sprachausgabe konnte nicht sprechen"_cp));
      return 1;
    }
  }
  // Word by word: each piece is handed on as it has sounded, so the sound of
  // a long text is never held whole (the cone carries on between pieces).
  std::size_t start = 0;
  while (!o.clear && start < codes.size()) {
    std::size_t end = codes.find(static_cast<char>(vok::speech::phoneme::kPause), start);
    end = end == std::string::npos ? codes.size() : end + 1;
    if (!engine.V_PKSPEAK(std::string_view(codes).substr(start, end - start))) {
      problem(Message("die Sprachausgabe konnte nicht sprechen"_cp));
      return 1;
    }
    start = end;
  }
  if (o.wav && !wav.finish()) {
    return cannotWrite();
  }
  return 0;
}
