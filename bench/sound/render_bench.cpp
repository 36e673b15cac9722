// Rendering speed of the loudspeaker emulation: seconds of sound produced
// per second of processor time (counter "sound_s_per_cpu_s"), for speech
// blocks played bit by bit as the engine plays them and for tones.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "sound/loudspeaker.h"
#include "sound/timing.h"
#include "sound/tone.h"
#include "speech/playback.h"

namespace {

class DiscardedSound : public vok::Sound {
 public:
  void tone(double, double) override {}
  void play(std::span<const int16_t> samples, int rate) override {
    seconds += static_cast<double>(samples.size()) / rate;
  }
  bool audible() override { return false; }
  double seconds = 0;
};

std::vector<uint8_t> sampleBlocks() {
  std::ifstream in(VOK_SOURCE_DIR "/data/VOKTARIS.BIN", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < std::size_t{36} * vok::kBlockBytes) {
    // Without the file: noise-like blocks cost the same.
    std::mt19937 rng(1);
    bytes.resize(std::size_t{36} * vok::kBlockBytes);
    for (auto& b : bytes) {
      b = static_cast<uint8_t>(rng());
    }
  }
  return bytes;
}

void playBlock(vok::SpeakerPort& port, const uint8_t* block, unsigned delay) {
  // The speech engine's own playback routine, so the figures are its figures.
  vok::speech::V_0009A(
      port, std::string_view(reinterpret_cast<const char*>(block), vok::kBlockBytes), delay, 1, 1);
}

// One "utterance" of all 35 sounding blocks at the given delay, then flush.
void BM_SpeakBlocks(benchmark::State& state) {
  const std::vector<uint8_t> blocks = sampleBlocks();
  const unsigned delay = static_cast<unsigned>(state.range(0));
  DiscardedSound sound;
  vok::LoudspeakerPort port(sound);
  for (auto _ : state) {
    for (int code = 1; code <= 36; ++code) {
      if (code != 3) {
        playBlock(port, blocks.data() + static_cast<std::ptrdiff_t>(code - 1) * vok::kBlockBytes,
                  delay);
      }
    }
    port.flush();
  }
  state.counters["sound_s_per_cpu_s"] =
      benchmark::Counter(sound.seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpeakBlocks)->Arg(vok::kDefaultDelay)->Arg(5)->Arg(100);

void BM_Tone(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    std::vector<int16_t> pcm = vok::renderTone(220, 18.2);
    benchmark::DoNotOptimize(pcm.data());
    seconds += static_cast<double>(pcm.size()) / vok::kOutputRate;
  }
  state.counters["sound_s_per_cpu_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tone);

}  // namespace

BENCHMARK_MAIN();
