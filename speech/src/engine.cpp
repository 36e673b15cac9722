// Set-up, shut-down and the playback settings of the speech engine.
#include "speech/engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "speech/inventory.h"
#include "speech/playback.h"
#include "speech/tables.h"

namespace vok::speech {

namespace {

constexpr long kDefaultDelay = 20;
constexpr long kDefaultResolution = 1;
constexpr long kDefaultSpacing = 1;

// A number argument as the whole number the engine keeps, fraction cut off;
// nullopt when not given. Huge values are held at a bound that no setting
// can tell apart from them.
std::optional<long> whole(std::optional<double> v) {
  if (!v || std::isnan(*v)) {
    return std::nullopt;
  }
  return static_cast<long>(std::clamp(std::trunc(*v), -1e9, 1e9));
}

bool isResolution(std::optional<double> v) {
  return v && (*v == 1 || *v == 2 || *v == 4 || *v == 6 || *v == 8);
}

}  // namespace

SpeechEngine::SpeechEngine(Context& ctx, DictionaryTables* dictionaries)
    : ctx_(ctx), dictionaries_(dictionaries) {}

int SpeechEngine::V_INIT(const std::optional<std::string>& datafile,
                         const std::optional<std::string>& custdic, std::optional<double> res,
                         std::optional<double> delay, std::optional<double> spc) {
  s_ = SpeechState{};
  s_.___V_INIT = EngineStart::kStarted;
  s_.___V_SPC = whole(spc) ? std::clamp(*whole(spc), 1L, 10L) : kDefaultSpacing;
  s_.___V_DEL = whole(delay) ? std::clamp(*whole(delay), 1L, 100L) : kDefaultDelay;
  s_.___V_RES = isResolution(res) ? static_cast<long>(*res) : kDefaultResolution;
  s_.___V_SND = 1;

  ___0003();
  s_.___V_DBF = false;
  s_.___V_CUS = false;
  int result = kInitOk;
  const int slot = dictionaries_ != nullptr ? dictionaries_->selected() : 0;
  if (!openDictionary(datafile, kMainDictionarySlot, kMainDictionaryName)) {
    result += kInitMainDictionaryFailed;
  }
  if (!openDictionary(custdic, kCustomDictionarySlot, kCustomDictionaryName)) {
    result += kInitCustomDictionaryFailed;
  }
  if (dictionaries_ != nullptr) {
    dictionaries_->select(slot);
  }
  // The string space test of the PC has nothing to measure here: the 21 KB
  // the samples need are always there, so kInitNoMemory is never returned.
  int loaded = loadSamples();
  return loaded != kInitOk ? loaded : result;
}

// False only when the file exists and could not be opened under its name; a
// name that is not given or names no file is skipped.
bool SpeechEngine::openDictionary(const std::optional<std::string>& file, int slot,
                                  const char* alias) {
  if (!file || !ctx_.files.exists(*file)) {
    return true;
  }
  bool open = dictionaries_ != nullptr && dictionaries_->open(slot, *file, alias) &&
              dictionaries_->alias() == alias;
  if (open) {
    (slot == kMainDictionarySlot ? s_.___V_DBF : s_.___V_CUS) = true;
  }
  return open;
}

int SpeechEngine::loadSamples() {
  auto file = ctx_.files.open(kSampleFileName, OpenMode::kRead);
  if (!file) {
    return kInitNoSampleFile;
  }
  s_.___V_DATA.assign(kBlockCount, std::string(kBlockSize, ' '));
  for (int k = 0; k < kBlockCount; ++k) {
    std::string block(kBlockSize, '\0');
    std::size_t got = 0;
    while (got < kBlockSize) {
      long n = file->readAt(k * kBlockSize + got, block.data() + got, kBlockSize - got);
      if (n <= 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (got < kBlockSize) {
      return kInitShortSampleFile;
    }
    s_.___V_DATA[k] = std::move(block);
  }
  return kInitOk;
}

bool SpeechEngine::V_CLOSE() {
  s_ = SpeechState{};
  s_.___V_INIT = EngineStart::kClosed;
  return false;
}

long SpeechEngine::V_SETDELAY(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.___V_DEL;
  if (auto n = whole(v)) {
    s_.___V_DEL = std::max(*n, 1L);
  }
  return old;
}

long SpeechEngine::V_SETRES(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.___V_RES;
  if (isResolution(v)) {
    s_.___V_RES = static_cast<long>(*v);
  }
  return old;
}

long SpeechEngine::V_SETSPACE(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.___V_SPC;
  if (auto n = whole(v)) {
    s_.___V_SPC = std::max(*n, 0L);
  }
  return old;
}

void SpeechEngine::___0003() {
  s_.___V_ID.clear();
  for (int code = 1; code <= phoneme::kSampledCodes; ++code) {
    s_.___V_ID.emplace_back(phoneme::kNames[code]);
  }
  s_.___V_STR = std::string(kCharacterList);
  s_.___V_SN.clear();
  for (const auto& run : kCharacterSounds) {
    s_.___V_SN.push_back(run.str());
  }
  s_.___V_AC.clear();
  for (const auto& run : kLetterNames) {
    s_.___V_AC.push_back(run.str());
  }
}

std::string SpeechEngine::___0006(std::string& str, char thechar) {
  auto at = str.find(thechar);
  if (at == std::string::npos) {
    return std::exchange(str, std::string());
  }
  std::string token = str.substr(0, at);
  str.erase(0, at + 1);
  return token;
}

}  // namespace vok::speech
