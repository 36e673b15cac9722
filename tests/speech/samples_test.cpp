// The delivered phoneme samples (data/VOKTARIS.BIN) beside the recordings
// they were made from (tools/phonemes/targets, which generate.sh keeps):
// what each recording holds between 2 and 4 kHz, where one-bit noise
// drowns the dark sonorants, and how close the one-bit block comes to its
// recording. Both measured as the listener gets them: through the cone of
// the playback (sound/cone.h), the recording pre-emphasised as the encoder
// takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "sound/cone.h"
#include "sound/timing.h"
#include "sound/wav.h"
#include "speech/inventory.h"
#include "speech/playback.h"

namespace vok::speech::tests {
namespace {

constexpr double kPreemphasis = 0.95;  // the encoder's

// The cone at the recording rate, stepped as finely as the playback steps it.
std::vector<double> throughCone(const std::vector<double>& drive) {
  const int os = std::max(
      1, static_cast<int>(std::lround(kOutputRate * ConeRenderer::kOversample / kRecordingRate)));
  ConeFilter cone(ConeModel{}, kRecordingRate * os);
  cone.settle(0);
  std::vector<double> out(drive.size());
  for (std::size_t i = 0; i < drive.size(); ++i) {
    double y = 0;
    for (int k = 0; k < os; ++k) {
      y += cone.step(drive[i]);
    }
    out[i] = y / os;
  }
  return out;
}

// The recording of `code`, pre-emphasised, through the cone.
std::vector<double> recording(int code) {
  char name[64];
  std::snprintf(name, sizeof name, "/tools/phonemes/targets/%02d.wav", code);
  auto pcm = readWavFile(std::string(VOK_SOURCE_DIR) + name);
  if (!pcm) {
    return {};
  }
  std::vector<double> x(pcm->samples.size());
  double prev = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double cur = pcm->samples[i] / 32768.0;
    x[i] = cur - kPreemphasis * prev;
    prev = cur;
  }
  return throughCone(x);
}

// The delivered block of `code` played through the cone.
std::vector<double> played(int code) {
  std::ifstream in(VOK_SOURCE_DIR "/data/VOKTARIS.BIN", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> drive(kBlockSteps);
  const std::size_t at = static_cast<std::size_t>(code - 1) * kBlockBytes;
  for (int i = 0; i < kBlockSteps && at + i / 8 < file.size(); ++i) {
    const auto byte = static_cast<uint8_t>(file[at + static_cast<std::size_t>(i / 8)]);
    const int bit = (8 - i % 8) % 8;  // the playing order of a byte's bits
    drive[static_cast<std::size_t>(i)] = ((byte >> bit) & 1) != 0 ? 1.0 : -1.0;
  }
  return throughCone(drive);
}

// The part of the energy of `x` between `lo` and `hi` Hz, in dB.
double bandShareDb(const std::vector<double>& x, double lo, double hi) {
  const double n = static_cast<double>(x.size());
  double total = 0;
  for (double v : x) {
    total += v * v;
  }
  double band = 0;
  for (auto k = static_cast<std::size_t>(std::ceil(lo * n / kRecordingRate));
       k <= static_cast<std::size_t>(hi * n / kRecordingRate); ++k) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double phase = 2 * std::numbers::pi * static_cast<double>(k * i) / n;
      re += x[i] * std::cos(phase);
      im -= x[i] * std::sin(phase);
    }
    band += 2 * (re * re + im * im) / n;  // both halves of the spectrum
  }
  return 10 * std::log10(band / total);
}

// How close `got` comes to `want` at the best gain: signal to error in dB.
double signalToErrorDb(const std::vector<double>& want, const std::vector<double>& got) {
  double ww = 0, wg = 0, gg = 0;
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    ww += want[i] * want[i];
    wg += want[i] * got[i];
    gg += got[i] * got[i];
  }
  const double fit = wg * wg / (ww * gg);  // squared correlation
  return 10 * std::log10(1 / std::max(1e-12, 1 - fit));
}

using namespace phoneme;

// R, the schwa, W, N, L and H had almost nothing above 2 kHz, so the
// one-bit noise there lay above the sound itself (R alone cost 10 words of
// 100); their recordings are made with that band raised, or beside a front
// vowel, whose high second formant brings it along.
TEST(PhonemeSamples, TheDarkSonorantsCarryEnergyBetween2And4Khz) {
  struct Case {
    uint8_t code;
    double minimumDb;  // the band's part of the recording's energy
  };
  // Measured: R -25.6 dB (-32.2 before the band was raised; raised by 9 dB
  // now, cut 30 ms later), U -4.3 (-9.7; 9 dB), UH -5.9 (6 dB), W -13.6
  // (-16.2), N -4.6 (-6.2 from a lone phone; beside a front vowel it needs
  // no lift), H -1.4 (-12.2; beside a front vowel, 3 dB), L -7.1 (-15.3).
  const Case cases[] = {
      {kR, -28.0}, {kU, -6.0}, {kUH, -8.0}, {kW, -14.0}, {kN, -7.0}, {kL, -10.0}, {kH, -5.0},
  };
  for (const auto& c : cases) {
    const auto x = recording(c.code);
    ASSERT_FALSE(x.empty()) << "no recording of " << nameOf(c.code);
    const double share = bandShareDb(x, 2000, 4000);
    EXPECT_GE(share, c.minimumDb) << nameOf(c.code) << ": " << share << " dB between 2 and 4 kHz";
  }
}

// The blocks of D and G held mostly the closure before the burst (the
// encoder's signal to error was -8.4 and -11.4 dB): they are cut at the
// burst and the vowel's onset, and every block follows its recording.
TEST(PhonemeSamples, EveryBlockFollowsItsRecording) {
  for (uint8_t code = 1; code <= kBlockCount; ++code) {
    if (code == kPause) {
      continue;
    }
    const auto want = recording(code);
    ASSERT_FALSE(want.empty()) << "no recording of " << nameOf(code);
    const double ser = signalToErrorDb(want, played(code));
    // Measured: D 3.1 dB, G 4.6; the others 0.6 (V) to 7.7 (L).
    const double minimum = code == kD || code == kG ? 3.0 : 0.0;
    EXPECT_GE(ser, minimum) << nameOf(code) << ": signal to error " << ser << " dB";
  }
}

}  // namespace
}  // namespace vok::speech::tests
