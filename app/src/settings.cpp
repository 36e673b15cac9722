/*
 * Turns the stored configuration list into Settings and back. fromConfig starts from the defaults,
 * replaces a value only where the list holds one of the right type, and brings several of them
 * into range. toConfig writes the values by position, so its order must match the kConfig indexes
 * used for reading.
 */
#include "app/settings.h"

#include <algorithm>

namespace vok {

namespace {

constexpr int kFirstOrder = 1;
constexpr int kInOrder = 3;
constexpr int kLastOrder = 4;

// The number is cut towards zero, so 3.9 gives 3; a missing or non-numeric item gives `fallback`.
int wholeOr(const List& config, std::size_t index, int fallback) {
  return index < config.size() && config[index].isNumber()
             ? static_cast<int>(config[index].number())
             : fallback;
}

}  // namespace

Settings Settings::fromConfig(const List& ACONFIG) {
  Settings s;
  for (std::size_t i = 0; i < s.AFARBE.size(); ++i) {
    if (i < ACONFIG.size() && ACONFIG[i].isText()) {
      s.AFARBE[i] = ACONFIG[i].text();
    }
  }
  s.NMODUS = wholeOr(ACONFIG, kConfigModus, s.NMODUS);
  // An order outside 1 to 4 becomes 3 rather than the nearest bound, so 0 and 9 both give 3.
  if (s.NMODUS < kFirstOrder || s.NMODUS > kLastOrder) {
    s.NMODUS = kInOrder;
  }
  s.NVOICE = wholeOr(ACONFIG, kConfigVoice, s.NVOICE);
  s.NDELAY = wholeOr(ACONFIG, kConfigDelay, s.NDELAY);
  s.NBEWERT = wholeOr(ACONFIG, kConfigJudging, s.NBEWERT);
  s.NSTIMME = wholeOr(ACONFIG, kConfigVoiceKind, s.NSTIMME) == 2 ? 2 : 1;
  s.NLERNORT = wholeOr(ACONFIG, kConfigLearningPlace, s.NLERNORT);
  if (s.NLERNORT != kLearningPerUser) {
    s.NLERNORT = kLearningBesideVocabulary;
  }
  s.NBEHALTEN =
      std::clamp(wholeOr(ACONFIG, kConfigRetention, s.NBEHALTEN), kMinRetention, kMaxRetention);
  return s;
}

List Settings::toConfig() const {
  List config(AFARBE.begin(), AFARBE.end());
  config.emplace_back(NMODUS);
  config.emplace_back(NVOICE);
  config.emplace_back(NDELAY);
  config.emplace_back(NBEWERT);
  config.emplace_back(NSTIMME);
  config.emplace_back(NLERNORT);
  config.emplace_back(NBEHALTEN);
  config.emplace_back(std::string());  // the filler line's place
  return config;
}

}  // namespace vok
