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
                         std::optional<double> delay, std::optional<double> spc,
                         const std::optional<std::string>& samplefile) {
  s_ = SpeechState{};
  s_.start = EngineStart::kStarted;
  s_.spacing = whole(spc) ? std::clamp(*whole(spc), 1L, 10L) : kDefaultSpacing;
  s_.delay = whole(delay) ? std::clamp(*whole(delay), 1L, 100L) : kDefaultDelay;
  s_.resolution = isResolution(res) ? static_cast<long>(*res) : kDefaultResolution;
  s_.sound = 1;

  fillTables();
  s_.mainDictionaryOpen = false;
  s_.customDictionaryOpen = false;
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
  int loaded = loadSamples(samplefile.value_or(kSampleFileName));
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
    (slot == kMainDictionarySlot ? s_.mainDictionaryOpen : s_.customDictionaryOpen) = true;
  }
  return open;
}

int SpeechEngine::loadSamples(const std::string& path) {
  auto file = ctx_.files.open(path, OpenMode::kRead);
  if (!file) {
    return kInitNoSampleFile;
  }
  std::vector<std::string> blocks(kBlockCount, std::string(kBlockSize, '\0'));
  for (int k = 0; k < kBlockCount; ++k) {
    std::string& block = blocks[static_cast<std::size_t>(k)];
    std::size_t got = 0;
    while (got < kBlockSize) {
      long n = file->readAt(k * kBlockSize + got, block.data() + got, kBlockSize - got);
      if (n <= 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (got < kBlockSize) {
      // Blanks in place of the missing blocks would play as noise; a file
      // this short is not the sample file.
      return kInitShortSampleFile;
    }
  }
  s_.samples = std::move(blocks);
  return kInitOk;
}

bool SpeechEngine::V_CLOSE() {
  s_ = SpeechState{};
  s_.start = EngineStart::kClosed;
  return false;
}

long SpeechEngine::V_SETDELAY(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.delay;
  if (auto n = whole(v)) {
    s_.delay = std::max(*n, 1L);
  }
  return old;
}

long SpeechEngine::V_SETRES(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.resolution;
  if (isResolution(v)) {
    s_.resolution = static_cast<long>(*v);
  }
  return old;
}

long SpeechEngine::V_SETSPACE(std::optional<double> v) {
  if (!started()) {
    return -1;
  }
  long old = s_.spacing;
  if (auto n = whole(v)) {
    s_.spacing = std::max(*n, 0L);
  }
  return old;
}

void SpeechEngine::fillTables() {
  s_.phonemeNames.clear();
  for (int code = 1; code <= phoneme::kSampledCodes; ++code) {
    s_.phonemeNames.emplace_back(phoneme::kNames[code]);
  }
  s_.characterList = std::string(kCharacterList);
  s_.characterSounds.clear();
  for (const auto& run : kCharacterSounds) {
    s_.characterSounds.push_back(run.str());
  }
  s_.letterNames.clear();
  for (const auto& run : kLetterNames) {
    s_.letterNames.push_back(run.str());
  }
}

std::string SpeechEngine::takeToken(std::string& str, char thechar) {
  auto at = str.find(thechar);
  if (at == std::string::npos) {
    return std::exchange(str, std::string());
  }
  std::string token = str.substr(0, at);
  str.erase(0, at + 1);
  return token;
}

}  // namespace vok::speech
