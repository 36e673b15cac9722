// phoneme-encoder: turns 36 recorded phonemes into the one-bit sample file.
//
//   phoneme-encoder TARGETDIR OUT.BIN [options]
//
// TARGETDIR holds NN.wav for the codes NN = 01 ... 36 (not 03, the pause),
// 16-bit mono at kRecordingRate with kBlockSteps samples each (record.py
// makes them). Each block is chosen by analysis by synthesis: the bit
// sequence whose sound through the playback cone model (sound/cone.h) comes
// closest to the sound of the recording through the same cone, found by a
// breadth-first tree search that keeps the best `survivors` partial
// sequences at every step. Closeness is the squared error after a weighting
// filter that lets the error follow the recording's own spectrum (the
// weighting of speech coders, from a running linear prediction) and counts
// little above the speech band; so the noise of one-bit sound lies under
// the formants and above the band instead of between the formants.
//
// Bits are packed in playing order: step 0 of a byte is bit 0, steps 1 to 7
// are bits 7 down to 1. Block 3, the pause, is all zero.
//
// Options (defaults in Options below, each the best of those measured with
// bench/sound/intelligibility.py): --survivors K; --level L (peak drive of
// the loudest block: well above 1, the search clips the peaks, which costs
// less than the noise of a quieter block); --compress C (0 every block at
// the same peak, 1 the recorded levels); --preemphasis A (x[n] - A x[n-1]:
// one-bit noise buries weak high formants, and a brighter voice is
// understood well); --weight-hz F (two-pole low-pass on the error, 0 none);
// --gamma1 G1 --gamma2 G2 --order P (the spectral weighting
// A(z/G1)/A(z/G2), G1 0 switches it off); --weight-hz-of, --gamma1-of and
// --gamma2-of CODES:VALUE (the same for single blocks); --dc D (cost of the drive's slow
// average, so that blocks join without thumps); --boost CODES:DB (e.g.
// 13,15:-3, gain of single blocks); --method 1 (plain first-order
// delta-sigma, for comparison); --only CODES (encode just these blocks, the
// others left silent: for trying one block at a time); --threads N (blocks
// encoded at once); --dump DIR (the targets' sound as WAV files
// at the recording rate, for comparisons); --verbose 1 (signal-to-error
// figures per block on stderr).
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "sound/cone.h"
#include "sound/timing.h"
#include "sound/wav.h"

namespace {

using vok::ConeFilter;
using vok::ConeModel;

constexpr int kMaxOrder = 32;

struct Options {
  int survivors = 128;
  double level = 2.5;
  double compress = 0.25;
  double preemphasis = 0.95;
  double weightHz = 2500;
  double gamma1 = 0.95;
  double gamma2 = 0.88;
  int order = 20;
  double dc = 0.02;
  int method = 0;
  bool verbose = false;
  std::string dump;  // directory for the targets' sound, for comparisons
  std::vector<double> boostDb = std::vector<double>(37, 0.0);
  std::vector<bool> only;  // the blocks to encode, all when empty
  // Per-block error weighting where it differs from the common one (NaN: common).
  std::vector<double> weightHzOf = std::vector<double>(37, std::nan(""));
  std::vector<double> gamma1Of = std::vector<double>(37, std::nan(""));
  std::vector<double> gamma2Of = std::vector<double>(37, std::nan(""));
  int threads = 4;
};

// One-pole low-pass, used for the error weighting and the drive's average.
struct OnePole {
  double a = 0;
  void design(double hz, double rate) {
    a = hz > 0 ? std::exp(-2 * std::numbers::pi * hz / rate) : 0;
  }
  double step(double& s, double x) const {
    s = a * s + (1 - a) * x;
    return s;
  }
};

// Internal cone steps per one-bit step: as close as possible to the rate the
// playback runs its cone at.
int oversampling() {
  double playback = static_cast<double>(vok::kOutputRate) * vok::ConeRenderer::kOversample;
  return std::max(1, static_cast<int>(std::lround(playback / vok::kRecordingRate)));
}

// The cone over one bit step under a constant drive: the average pressure.
double coneStep(ConeFilter& cone, double drive, int os) {
  double y = 0;
  for (int k = 0; k < os; ++k) {
    y += cone.step(drive);
  }
  return y / os;
}

// What the cone makes of a drive that follows `drive` exactly.
std::vector<double> throughCone(const std::vector<double>& drive) {
  const int os = oversampling();
  ConeFilter cone(ConeModel{}, vok::kRecordingRate * os);
  cone.settle(0);
  std::vector<double> out(drive.size());
  for (std::size_t i = 0; i < drive.size(); ++i) {
    out[i] = coneStep(cone, drive[i], os);
  }
  return out;
}

// Linear prediction A(z) = 1 + a1 z^-1 + ... + ap z^-p of the signal around
// every sample (frames of 5 ms, 20 ms Hann window), by autocorrelation and
// Levinson-Durbin.
std::vector<std::array<double, kMaxOrder + 1>> predictors(const std::vector<double>& x, int order) {
  const int n = static_cast<int>(x.size());
  const int hop = static_cast<int>(vok::kRecordingRate * 0.005);
  const int win = 4 * hop;
  std::vector<std::array<double, kMaxOrder + 1>> perSample(n);
  std::array<double, kMaxOrder + 1> a{};
  for (int start = 0; start < n; start += hop) {
    int centre = start + hop / 2;
    std::vector<double> w(win);
    for (int i = 0; i < win; ++i) {
      int k = centre - win / 2 + i;
      double v = k >= 0 && k < n ? x[k] : 0;
      w[i] = v * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / win));
    }
    std::array<double, kMaxOrder + 1> r{};
    for (int lag = 0; lag <= order; ++lag) {
      for (int i = lag; i < win; ++i) {
        r[lag] += w[i] * w[i - lag];
      }
      // Lag window against sharp peaks, a noise floor against silence.
      double g =
          std::exp(-0.5 * std::pow(2 * std::numbers::pi * 60 * lag / vok::kRecordingRate, 2));
      r[lag] *= g;
    }
    r[0] = r[0] * 1.0001 + 1e-9;
    a.fill(0);
    a[0] = 1;
    double err = r[0];
    for (int i = 1; i <= order; ++i) {
      double acc = r[i];
      for (int j = 1; j < i; ++j) {
        acc += a[j] * r[i - j];
      }
      double k = -acc / err;
      std::array<double, kMaxOrder + 1> prev = a;
      for (int j = 1; j < i; ++j) {
        a[j] = prev[j] + k * prev[i - j];
      }
      a[i] = k;
      err *= 1 - k * k;
    }
    for (int s = start; s < std::min(n, start + hop); ++s) {
      perSample[s] = a;
    }
  }
  return perSample;
}

struct Path {
  ConeFilter::State cone;
  std::array<double, kMaxOrder> errs{};  // ring of the last errors
  std::array<double, kMaxOrder> outs{};  // ring of the last weighted errors
  double w1 = 0, w2 = 0;                 // low-pass on the weighted error
  double avg = 0;                        // slow average of the drive
  double cost = 0;
  int parent = -1;
  bool bit = false;
};

// Weights the error of every candidate the same way, sample by sample.
class Weighting {
 public:
  Weighting(const std::vector<double>& target, const Options& opt) : opt_(opt) {
    lowpass_.design(opt.weightHz, vok::kRecordingRate);
    if (opt.gamma1 > 0) {
      lpc_ = predictors(target, opt.order);
    }
  }
  double apply(Path& q, double e, std::size_t t) const {
    if (!lpc_.empty()) {
      const auto& a = lpc_[t];
      const int p = opt_.order;
      double num = e;
      double den = 0;
      double g1 = 1, g2 = 1;
      for (int k = 1; k <= p; ++k) {
        g1 *= opt_.gamma1;
        g2 *= opt_.gamma2;
        std::size_t at = (t + kMaxOrder - k) % kMaxOrder;
        num += a[k] * g1 * q.errs[at];
        den += a[k] * g2 * q.outs[at];
      }
      double w = num - den;
      q.errs[t % kMaxOrder] = e;
      q.outs[t % kMaxOrder] = w;
      e = w;
    }
    if (opt_.weightHz > 0) {
      lowpass_.step(q.w1, e);
      e = lowpass_.step(q.w2, q.w1);
    }
    return e;
  }

 private:
  const Options& opt_;
  OnePole lowpass_;
  std::vector<std::array<double, kMaxOrder + 1>> lpc_;
};

std::vector<bool> deltaSigma(const std::vector<double>& drive) {
  std::vector<bool> bits(drive.size());
  double acc = 0;
  for (std::size_t i = 0; i < drive.size(); ++i) {
    acc += drive[i];
    bits[i] = acc >= 0;
    acc -= bits[i] ? 1 : -1;
  }
  return bits;
}

std::vector<bool> search(const std::vector<double>& drive, const Options& opt) {
  const int os = oversampling();
  const std::vector<double> target = throughCone(drive);
  const Weighting weighting(target, opt);
  ConeFilter cone(ConeModel{}, vok::kRecordingRate * os);
  // A block mostly follows another one; starting from rest (as after a
  // pause) measured far worse.
  cone.settle(0);
  OnePole slow;
  slow.design(30, vok::kRecordingRate);

  const std::size_t n = target.size();
  std::vector<Path> paths(1);
  paths[0].cone = cone.state();
  // history[t][i]: parent and bit of the i-th sequence kept at step t.
  std::vector<std::vector<std::pair<int, bool>>> history(n);
  std::vector<Path> next;
  std::vector<int> order;
  for (std::size_t t = 0; t < n; ++t) {
    next.clear();
    for (std::size_t p = 0; p < paths.size(); ++p) {
      for (int b = 0; b < 2; ++b) {
        Path& q = next.emplace_back(paths[p]);
        double d = b ? 1.0 : -1.0;
        cone.setState(q.cone);
        double y = coneStep(cone, d, os);
        q.cone = cone.state();
        double e = weighting.apply(q, y - target[t], t);
        double a = slow.step(q.avg, d);
        q.cost += e * e + opt.dc * a * a;
        q.parent = static_cast<int>(p);
        q.bit = b != 0;
      }
    }
    std::size_t keep = std::min<std::size_t>(next.size(), static_cast<std::size_t>(opt.survivors));
    order.resize(next.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = static_cast<int>(i);
    }
    std::nth_element(order.begin(), order.begin() + (keep - 1), order.end(),
                     [&](int x, int y) { return next[x].cost < next[y].cost; });
    paths.resize(keep);
    history[t].resize(keep);
    double base = next[order[0]].cost;
    for (std::size_t i = 0; i < keep; ++i) {
      paths[i] = next[order[i]];
      history[t][i] = {paths[i].parent, paths[i].bit};
      base = std::min(base, paths[i].cost);
    }
    for (Path& p : paths) {
      p.cost -= base;  // keeps the sums small
    }
  }
  int best = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].cost < paths[best].cost) {
      best = static_cast<int>(i);
    }
  }
  std::vector<bool> bits(n);
  for (std::size_t t = n; t-- > 0;) {
    bits[t] = history[t][best].second;
    best = history[t][best].first;
  }
  return bits;
}

// Step j of a byte plays bit (8 - j) mod 8: 0, 7, 6, ..., 1.
std::vector<uint8_t> pack(const std::vector<bool>& bits) {
  std::vector<uint8_t> bytes(vok::kBlockBytes, 0);
  for (int i = 0; i < vok::kBlockSteps && i < static_cast<int>(bits.size()); ++i) {
    int bit = (8 - i % 8) % 8;
    if (bits[i]) {
      bytes[i / 8] |= static_cast<uint8_t>(1u << bit);
    }
  }
  return bytes;
}

// The sound of the chosen bits beside the target's, as signal-to-error ratio
// over the whole band and below 4 kHz.
void report(int code, const std::vector<double>& drive, const std::vector<bool>& bits) {
  const std::vector<double> target = throughCone(drive);
  std::vector<double> played(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    played[i] = bits[i] ? 1.0 : -1.0;
  }
  played = throughCone(played);
  OnePole lp;
  lp.design(4000, vok::kRecordingRate);
  double sig = 0, err = 0, sigLow = 0, errLow = 0, e1 = 0, e2 = 0, t1 = 0, t2 = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    double e = played[i] - target[i];
    sig += target[i] * target[i];
    err += e * e;
    lp.step(e1, e);
    double el = lp.step(e2, e1);
    lp.step(t1, target[i]);
    double tl = lp.step(t2, t1);
    sigLow += tl * tl;
    errLow += el * el;
  }
  std::fprintf(stderr, "block %2d: %5.1f dB, below 4 kHz %5.1f dB\n", code,
               10 * std::log10(sig / err), 10 * std::log10(sigLow / errLow));
}

double peakOf(const std::vector<double>& v) {
  double p = 0;
  for (double x : v) {
    p = std::max(p, std::fabs(x));
  }
  return p;
}

// "CODE,CODE,...:VALUE" -> value at those codes of `into`.
void parseCodes(const std::string& spec, std::vector<double>& into) {
  std::size_t colon = spec.find(':');
  double value = colon == std::string::npos ? 1.0 : std::atof(spec.c_str() + colon + 1);
  std::string codes = spec.substr(0, colon);
  for (std::size_t at = 0; at < codes.size();) {
    std::size_t comma = codes.find(',', at);
    int code = std::atoi(codes.substr(at, comma - at).c_str());
    if (code >= 1 && code <= 36) {
      into[code] = value;
    }
    at = comma == std::string::npos ? codes.size() : comma + 1;
  }
}

bool parse(int argc, char** argv, Options& opt) {
  for (int i = 3; i < argc; i += 2) {
    std::string k = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "phoneme-encoder: %s needs a value\n", k.c_str());
      return false;
    }
    double v = std::atof(argv[i + 1]);
    if (k == "--survivors") {
      opt.survivors = std::max(1, static_cast<int>(v));
    } else if (k == "--level") {
      opt.level = v;
    } else if (k == "--compress") {
      opt.compress = v;
    } else if (k == "--preemphasis") {
      opt.preemphasis = v;
    } else if (k == "--weight-hz") {
      opt.weightHz = v;
    } else if (k == "--gamma1") {
      opt.gamma1 = v;
    } else if (k == "--gamma2") {
      opt.gamma2 = v;
    } else if (k == "--order") {
      opt.order = std::clamp(static_cast<int>(v), 1, kMaxOrder);
    } else if (k == "--dc") {
      opt.dc = v;
    } else if (k == "--method") {
      opt.method = static_cast<int>(v);
    } else if (k == "--boost") {
      parseCodes(argv[i + 1], opt.boostDb);  // CODE,CODE,...:DB
    } else if (k == "--only") {
      std::vector<double> chosen(37, 0.0);
      parseCodes(argv[i + 1], chosen);  // CODE,CODE,...
      opt.only.assign(37, false);
      for (int code = 1; code <= 36; ++code) {
        opt.only[code] = chosen[code] != 0;
      }
    } else if (k == "--dump") {
      opt.dump = argv[i + 1];
    } else if (k == "--weight-hz-of") {
      parseCodes(argv[i + 1], opt.weightHzOf);
    } else if (k == "--gamma1-of") {
      parseCodes(argv[i + 1], opt.gamma1Of);
    } else if (k == "--gamma2-of") {
      parseCodes(argv[i + 1], opt.gamma2Of);
    } else if (k == "--threads") {
      opt.threads = std::max(1, static_cast<int>(v));
    } else if (k == "--verbose") {
      opt.verbose = v != 0;
    } else {
      std::fprintf(stderr, "phoneme-encoder: unknown option %s\n", k.c_str());
      return false;
    }
  }
  return true;
}

// The one-bit block of `code` from its pre-emphasised recording `x`.
std::vector<uint8_t> encodeBlock(int code, std::vector<double> x, double loudest,
                                 const Options& common) {
  Options opt = common;
  auto own = [code](const std::vector<double>& of, double& value) {
    if (!std::isnan(of[code])) {
      value = of[code];
    }
  };
  own(common.weightHzOf, opt.weightHz);
  own(common.gamma1Of, opt.gamma1);
  own(common.gamma2Of, opt.gamma2);
  double peak = peakOf(x);
  if (peak > 0) {
    double g = opt.level * std::pow(peak / loudest, opt.compress) / peak *
               std::pow(10.0, opt.boostDb[code] / 20);
    for (double& v : x) {
      v *= g;
    }
  }
  if (!opt.dump.empty()) {
    std::vector<double> sound = throughCone(x);
    std::vector<int16_t> pcm(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i) {
      pcm[i] = static_cast<int16_t>(std::clamp(sound[i] * 0.75 * 32767, -32767.0, 32767.0));
    }
    char name[16];
    std::snprintf(name, sizeof name, "/%02d.wav", code);
    vok::writeWavFile(opt.dump + name, pcm, static_cast<int>(vok::kRecordingRate));
  }
  std::vector<bool> bits = opt.method == 1 ? deltaSigma(x) : search(x, opt);
  if (opt.verbose) {
    report(code, x, bits);
  }
  return pack(bits);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: phoneme-encoder TARGETDIR OUT.BIN [options]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string out = argv[2];
  Options opt;
  if (!parse(argc, argv, opt)) {
    return 2;
  }

  std::vector<std::vector<double>> drives(37);
  double loudest = 0;
  for (int code = 1; code <= 36; ++code) {
    if (code == 3) {
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "/%02d.wav", code);
    auto pcm = vok::readWavFile(dir + name);
    if (!pcm || pcm->rate != static_cast<int>(vok::kRecordingRate)) {
      std::fprintf(stderr, "phoneme-encoder: %s%s missing or not at %g Hz\n", dir.c_str(), name,
                   vok::kRecordingRate);
      return 1;
    }
    std::vector<double>& x = drives[code];
    x.assign(vok::kBlockSteps, 0.0);
    double prev = 0;
    for (int i = 0; i < vok::kBlockSteps && i < static_cast<int>(pcm->samples.size()); ++i) {
      double cur = pcm->samples[i] / 32768.0;
      x[i] = cur - opt.preemphasis * prev;
      prev = cur;
    }
    loudest = std::max(loudest, peakOf(x));
  }

  // The blocks do not depend on one another: several are encoded at once.
  std::vector<std::vector<uint8_t>> blocks(37, std::vector<uint8_t>(vok::kBlockBytes, 0));
  std::atomic<int> nextCode{1};
  auto worker = [&] {
    for (int code = nextCode++; code <= 36; code = nextCode++) {
      if (code == 3 || (!opt.only.empty() && !opt.only[code])) {
        continue;
      }
      blocks[code] = encodeBlock(code, drives[code], loudest, opt);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < opt.threads; ++t) {
    threads.emplace_back(worker);
  }
  worker();
  for (std::thread& t : threads) {
    t.join();
  }
  std::vector<uint8_t> file;
  for (int code = 1; code <= 36; ++code) {
    file.insert(file.end(), blocks[code].begin(), blocks[code].end());
  }
  FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "phoneme-encoder: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
