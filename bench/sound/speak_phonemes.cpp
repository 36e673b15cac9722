// sound-speak-phonemes: speaks phonetic strings from a phoneme sample file
// into WAV files, through the same loudspeaker emulation the program uses.
// It stands in for the speech engine when measuring the samples alone.
//
//   sound-speak-phonemes [--bin FILE] [--delay D] [--spacing S] OUT.wav PHONETIC...
//   sound-speak-phonemes [--bin FILE] [--delay D] [--spacing S] --batch LIST
//
// A phonetic string is phoneme names joined by "-", words separated by
// blanks ("S-EH-R G-OO-T"); "I" is AH then EE, an empty name a pause. LIST has one "OUT.wav
// PHONETIC..." a line. Every block is played bit by bit on the emulated port
// by the engine's own playback routine: bit 0 first, then bits 7
// down to 1, one busy-wait of the delay per bit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "sound/wav_sound.h"
#include "speech/playback.h"

namespace {

const char* const kNames[] = {"",   "U",  "A",  " ",  "B",  "D",  "G",  "J",  "P",  "T",
                              "K",  "W",  "Y",  "R",  "L",  "M",  "N",  "S",  "V",  "F",
                              "H",  "Z",  "AW", "AH", "UH", "AE", "OH", "EH", "OO", "IH",
                              "EE", "WH", "SH", "TH", "TZ", "ZH", "CH"};

std::vector<int> codesOf(const std::string& phonetic) {
  std::vector<int> codes;
  std::istringstream words(phonetic);
  std::string word;
  bool first = true;
  while (words >> word) {
    if (!first) {
      codes.push_back(3);
    }
    first = false;
    std::istringstream names(word);
    std::string name;
    while (std::getline(names, name, '-')) {
      for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      if (name.empty()) {
        codes.push_back(3);  // as in the engine: an empty name is a pause
        continue;
      }
      if (name == "I") {
        codes.push_back(23);
        codes.push_back(30);
        continue;
      }
      bool found = false;
      for (int k = 1; k <= 36; ++k) {
        if (name == kNames[k]) {
          codes.push_back(k);
          found = true;
          break;
        }
      }
      if (!found) {
        std::fprintf(stderr, "sound-speak-phonemes: unknown phoneme %s\n", name.c_str());
      }
    }
    if (word.back() == '-') {
      codes.push_back(3);
    }
  }
  return codes;
}

void playBlock(vok::SpeakerPort& port, const uint8_t* block, unsigned delay, bool audible) {
  // The speech engine's own playback routine, so the figures are its figures.
  vok::speech::V_0009A(port,
                       std::string_view(reinterpret_cast<const char*>(block), vok::kBlockBytes),
                       delay, 1, audible ? 1 : 0);
}

bool speak(const std::vector<uint8_t>& samples, const std::string& out, const std::string& text,
           unsigned delay, int spacing) {
  vok::WavSound wav;
  vok::LoudspeakerPort port(wav);
  for (int code : codesOf(text)) {
    const uint8_t* block =
        samples.data() + static_cast<std::ptrdiff_t>(code - 1) * vok::kBlockBytes;
    if (code == 3) {
      for (int s = 0; s < spacing; ++s) {
        playBlock(port, block, delay, false);
      }
    } else {
      playBlock(port, block, delay, true);
    }
  }
  port.flush();
  return wav.save(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string bin = "VOKTARIS.BIN";
  std::string batch;
  unsigned delay = vok::kDefaultDelay;
  int spacing = 1;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    std::string k = argv[i];
    if (k == "--bin") {
      bin = argv[i + 1];
    } else if (k == "--delay") {
      delay = static_cast<unsigned>(std::atoi(argv[i + 1]));
    } else if (k == "--spacing") {
      spacing = std::atoi(argv[i + 1]);
    } else if (k == "--batch") {
      batch = argv[i + 1];
    } else {
      std::fprintf(stderr, "sound-speak-phonemes: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  std::ifstream in(bin, std::ios::binary);
  std::vector<uint8_t> samples((std::istreambuf_iterator<char>(in)), {});
  if (samples.size() < std::size_t{36} * vok::kBlockBytes) {
    std::fprintf(stderr, "sound-speak-phonemes: %s holds fewer than 36 blocks\n", bin.c_str());
    return 1;
  }
  if (!batch.empty()) {
    std::ifstream list(batch);
    std::string line;
    int failed = 0;
    while (std::getline(list, line)) {
      std::istringstream fields(line);
      std::string out;
      if (!(fields >> out)) {
        continue;
      }
      std::string text;
      std::getline(fields, text);
      failed += speak(samples, out, text, delay, spacing) ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: sound-speak-phonemes [options] OUT.wav PHONETIC...\n");
    return 2;
  }
  std::string out = argv[i++];
  std::string text;
  for (; i < argc; ++i) {
    text += std::string(argv[i]) + " ";
  }
  return speak(samples, out, text, delay, spacing) ? 0 : 1;
}
