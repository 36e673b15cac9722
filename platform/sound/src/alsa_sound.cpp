/*
 * Plays mono 16-bit PCM on ALSA's default device and holds the caller until nearly all of it has
 * sounded. Tones are rendered to PCM first, then take the same path as finished samples:
 * Device::open() readies the device at the wanted rate, Device::write() queues the samples and
 * waits. The device is opened at first use and kept while the rate stays the same. After a failed
 * open or an unrecoverable write, later calls return at once without sound.
 */
#include "sound/alsa_sound.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/cone.h"
#include "sound/tone.h"

namespace vok {
namespace {

// ALSA prints its complaints (no card, no server) on stderr, which would
// scribble over the full-screen display: silence them.
void swallowAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(swallowAlsaError); });
}

constexpr unsigned kLatencyMicroseconds = 60000;
// play() returns while this much is still queued, so that the next piece
// follows without a gap.
constexpr double kTailSeconds = 0.015;

}  // namespace

struct AlsaSound::Device {
  snd_pcm_t* pcm = nullptr;
  int rate = 0;
  bool failed = false;

  // Draining first lets the tail that write() left queued sound to its end.
  ~Device() {
    if (pcm != nullptr) {
      snd_pcm_drain(pcm);
      snd_pcm_close(pcm);
    }
  }

  // Nothing resets failed, so a lost device is not tried again.
  void giveUp() {
    if (pcm != nullptr) {
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
    failed = true;
  }

  bool open(int wanted) {
    if (failed) {
      return false;
    }
    if (pcm != nullptr && rate == wanted) {
      return true;
    }
    // What is queued at the old rate must finish before the device is reopened.
    if (pcm != nullptr) {
      snd_pcm_drain(pcm);
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
    silenceAlsa();
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      pcm = nullptr;
      giveUp();
      return false;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                           static_cast<unsigned>(wanted), 1, kLatencyMicroseconds) < 0) {
      giveUp();
      return false;
    }
    rate = wanted;
    return true;
  }

  void write(std::span<const int16_t> samples) {
    // If the queue ran dry since the last piece, the stream takes no samples until it is prepared
    // again.
    snd_pcm_state_t state = snd_pcm_state(pcm);
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SETUP) {
      snd_pcm_prepare(pcm);
    }
    std::size_t done = 0;
    while (done < samples.size()) {
      snd_pcm_sframes_t w = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
      if (w < 0) {
        // After a recovery the loop retries from the same position, since done has not moved.
        if (snd_pcm_recover(pcm, static_cast<int>(w), 1) < 0) {
          giveUp();
          return;
        }
        continue;
      }
      done += static_cast<std::size_t>(w);
    }
    // A piece shorter than the buffer would wait for more before starting.
    if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) {
      snd_pcm_start(pcm);
    }
    for (;;) {
      snd_pcm_sframes_t queued = 0;
      if (snd_pcm_delay(pcm, &queued) < 0) {
        return;
      }
      // With 2400 samples queued at 48000 Hz, 50 ms remain, so this sleeps 35 ms and looks again.
      double left = static_cast<double>(queued) / rate - kTailSeconds;
      if (left <= 0) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.05)));
    }
  }
};

AlsaSound::AlsaSound() : device_(std::make_unique<Device>()) {}

AlsaSound::~AlsaSound() = default;

void AlsaSound::tone(double hertz, double ticks) {
  if (!device_->open(kOutputRate)) {
    return;
  }
  std::vector<int16_t> pcm = renderTone(hertz, ticks, kOutputRate);
  if (!pcm.empty()) {
    device_->write(pcm);
  }
}

void AlsaSound::play(std::span<const int16_t> samples, int rate) {
  if (samples.empty() || rate <= 0 || !device_->open(rate)) {
    return;
  }
  device_->write(samples);
}

bool AlsaSound::audible() {
  // Asking at the current rate avoids a needless reopen.
  return device_->open(device_->rate != 0 ? device_->rate : kOutputRate);
}

}  // namespace vok
