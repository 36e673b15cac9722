/*
 * Turns text or phoneme codes into speech samples through Flite. Spoken code strings and the
 * taught words' lexicon entries both pass through phonesOfCodes, so a mapping changed there alters
 * both. Text is synthesised inside withTaught, which swaps the lexicon's addenda for one call.
 * Impl::take then copies the sound out and frees the utterance. The stretch is a setting that
 * stays on the voice, so each entry point sets it before synthesising.
 */
#include "speech/flite_voice.h"

#include <flite/flite.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "speech/inventory.h"

extern "C" {
cst_voice* register_cmu_us_kal16(const char* voxdir);
void unregister_cmu_us_kal16(cst_voice* voice);
}

namespace vok::speech {

using namespace phoneme;

namespace {

// The phone of each code; vowels without their stress digit. U is the
// schwa, UH the vowel of "cup", TH the voiced one of "the", TZ the German z.
struct CodePhone {
  uint8_t code;
  std::array<const char*, 2> phones;  // nullptr ends
  bool vowel;
};

// The pause and the placeholders 37 and 38 have no entry, so phoneOf gives nullptr for them. A
// one-phone entry leaves its second slot null.
constexpr std::array<CodePhone, 36> kPhones = {{
    {kU, {"ah"}, true},       {kA, {"ey"}, true},   {kB, {"b"}, false},   {kD, {"d"}, false},
    {kG, {"g"}, false},       {kJ, {"jh"}, false},  {kP, {"p"}, false},   {kT, {"t"}, false},
    {kK, {"k"}, false},       {kW, {"w"}, false},   {kY, {"y"}, false},   {kR, {"r"}, false},
    {kL, {"l"}, false},       {kM, {"m"}, false},   {kN, {"n"}, false},   {kS, {"s"}, false},
    {kV, {"v"}, false},       {kF, {"f"}, false},   {kH, {"hh"}, false},  {kZ, {"z"}, false},
    {kAW, {"ao"}, true},      {kAH, {"aa"}, true},  {kUH, {"ah"}, true},  {kAE, {"ae"}, true},
    {kOH, {"ow"}, true},      {kEH, {"eh"}, true},  {kOO, {"uw"}, true},  {kIH, {"ih"}, true},
    {kEE, {"iy"}, true},      {kWH, {"w"}, false},  {kSH, {"sh"}, false}, {kTH, {"dh"}, false},
    {kTZ, {"t", "s"}, false}, {kZH, {"zh"}, false}, {kCH, {"ch"}, false}, {kI, {"ay"}, true},
}};

// Two codes that are one phone.
struct Pair {
  uint8_t first, second;
  const char* phone;
};
// Tried before kPhones, or A EE would come out as "ey iy". Every first code is a vowel, so
// phonesOfCodes can give each pair a stress digit.
constexpr std::array<Pair, 9> kPairs = {{
    {kA, kEE, "ey"},
    {kAH, kIH, "ay"},
    {kAH, kEE, "ay"},
    {kAE, kW, "aw"},
    {kAW, kIH, "oy"},
    {kAW, kEE, "oy"},
    {kOH, kW, "ow"},
    {kU, kR, "er"},
    {kUH, kR, "er"},
}};

const CodePhone* phoneOf(uint8_t code) {
  for (const auto& p : kPhones) {
    if (p.code == code) {
      return &p;
    }
  }
  return nullptr;
}

// The first letter is enough: the vowel phones used here all start with one of these five and no
// consonant does.
bool isVowel(const std::string& phone) {
  return std::string_view("aeiou").find(phone[0]) != std::string_view::npos;
}

std::once_flag fliteStarted;

// Everything else the program plays runs at 48 kHz; so does the clear
// voice, so that the sound device is never opened anew for another rate.
constexpr int kPlayRate = 48000;
constexpr int kVoiceRate = 16000;
constexpr int kFactor = kPlayRate / kVoiceRate;

// 16 kHz to 48 kHz: three times as many samples, low-passed at the old
// Nyquist frequency by a Hann-windowed sinc (the phases of one filter).
std::vector<int16_t> toPlayRate(const short* in, int n) {
  constexpr int kTapsPerPhase = 16;
  constexpr int kTaps = kTapsPerPhase * kFactor;
  // Built once, on the first call. The 48 taps are three interleaved phases of 16; each phase adds
  // up to about 1, so the level is kept without a gain factor.
  static const std::array<double, kTaps> kFilter = [] {
    std::array<double, kTaps> h{};
    const double centre = (kTaps - 1) / 2.0;
    for (int i = 0; i < kTaps; ++i) {
      const double x = (i - centre) / kFactor;
      const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / kTaps);
      h[static_cast<std::size_t>(i)] = sinc * window;
    }
    return h;
  }();
  std::vector<int16_t> out(static_cast<std::size_t>(n) * kFactor);
  for (std::size_t o = 0; o < out.size(); ++o) {
    // Output sample o sees input k at filter tap (o - k * kFactor) + centre.
    double acc = 0;
    const long shifted = static_cast<long>(o) + kTaps / 2;
    // Steps over the taps that would meet the zeros between input samples. For o = 0, shifted is
    // 24: tap 0 meets k = 8, tap 24 meets k = 0, and tap 27 would meet k = -1, which is skipped as
    // silence.
    for (int phase = static_cast<int>(shifted % kFactor); phase < kTaps; phase += kFactor) {
      const long k = (shifted - phase) / kFactor;
      if (k >= 0 && k < n) {
        acc += kFilter[static_cast<std::size_t>(phase)] * in[k];
      }
    }
    // The filter can overshoot near full scale; unclamped, the cast would wrap a peak to the
    // opposite sign.
    out[o] = static_cast<int16_t>(std::clamp(std::lround(acc), -32768L, 32767L));
  }
  return out;
}

}  // namespace

// Tries pairs first, then N G, then single codes, with stress starting afresh after each pause. F
// IH N G U R gives "f ih1 ng g er0": the G is spoken because the U after it is a vowel, while S IH
// N G ends in "ng" alone.
std::vector<std::string> phonesOfCodes(std::string_view codes) {
  std::vector<std::string> out;
  bool stressed = false;  // the word has its stressed vowel
  // A schwa gets 0 and leaves the stress free for a later vowel: U B AH gives "ah0 b aa1".
  auto vowel = [&](std::string phone, bool schwa) {
    phone += schwa || stressed ? "0" : "1";
    stressed = stressed || !schwa;
    out.push_back(std::move(phone));
  };
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto c = static_cast<uint8_t>(codes[i]);
    const uint8_t next = i + 1 < codes.size() ? static_cast<uint8_t>(codes[i + 1]) : kPause;
    if (c == kPause) {
      out.emplace_back("pau");
      stressed = false;
      continue;
    }
    const auto pair = std::find_if(kPairs.begin(), kPairs.end(),
                                   [&](const Pair& p) { return p.first == c && p.second == next; });
    if (pair != kPairs.end()) {
      vowel(pair->phone, false);
      ++i;
      continue;
    }
    if (c == kN && next == kG) {
      // NG is N G for the samples; a G of its own only before a vowel.
      const uint8_t after = i + 2 < codes.size() ? static_cast<uint8_t>(codes[i + 2]) : kPause;
      const CodePhone* a = phoneOf(after);
      out.emplace_back("ng");
      i += a != nullptr && a->vowel ? 0 : 1;
      if (a != nullptr && a->vowel) {
        ++i;
        out.emplace_back("g");
      }
      continue;
    }
    const CodePhone* p = phoneOf(c);
    if (p == nullptr) {
      continue;  // no phoneme
    }
    for (const char* ph : p->phones) {
      if (ph == nullptr) {
        break;
      }
      if (p->vowel) {
        vowel(ph, c == kU);
      } else {
        out.emplace_back(ph);
      }
    }
  }
  return out;
}

struct FliteVoice::Impl {
  cst_voice* voice = nullptr;
  cst_lexicon* lexicon = nullptr;

  void setStretch(double stretch) const {
    feat_set_float(voice->features, "duration_stretch", static_cast<float>(stretch));
  }

  // Takes over u and deletes it; the samples are copied first because the wave belongs to the
  // utterance. A null u gives an empty result.
  static ClearSpeech take(cst_utterance* u) {
    ClearSpeech out;
    if (u == nullptr) {
      return out;
    }
    if (cst_wave* w = utt_wave(u)) {
      if (w->sample_rate == kVoiceRate) {
        out.rate = kPlayRate;
        out.samples = toPlayRate(w->samples, w->num_samples);
      } else {
        out.rate = w->sample_rate;
        out.samples.assign(w->samples, w->samples + w->num_samples);
      }
    }
    delete_utterance(u);
    return out;
  }

  // Runs `synth` with the taught words in front of the lexicon's own
  // additions, and the lexicon as it was afterwards.
  template <typename Synth>
  auto withTaught(const std::vector<TaughtWord>& taught, Synth synth) {
    // Flite's addenda are a null-ended list of null-ended string arrays. The rows only point into
    // words, so words must outlive synth and stay unchanged once they are built. "the" taught as
    // TH EE becomes "0the", "dh", "iy1", nullptr.
    std::vector<std::vector<std::string>> words;
    for (const auto& t : taught) {
      std::vector<std::string> entry = {"0" + t.word};  // "0": any part of speech
      for (std::string& p : phonesOfCodes(t.codes)) {
        if (p != "pau") {
          entry.push_back(std::move(p));
        }
      }
      words.push_back(std::move(entry));
    }
    std::vector<std::vector<char*>> rows;
    rows.reserve(words.size());
    for (auto& w : words) {
      std::vector<char*> row;
      row.reserve(w.size() + 1);
      for (auto& s : w) {
        row.push_back(s.data());
      }
      row.push_back(nullptr);
      rows.push_back(std::move(row));
    }
    std::vector<char**> addenda;
    addenda.reserve(rows.size() + 64);
    for (auto& r : rows) {
      addenda.push_back(r.data());
    }
    char*** own = lexicon->addenda;
    // The lexicon's own entries follow, so they still serve words the user did not teach; a null
    // list adds none.
    for (char*** a = own; a != nullptr && *a != nullptr; ++a) {
      addenda.push_back(*a);
    }
    addenda.push_back(nullptr);
    // data() is taken after the last push_back, which may move the array. The own pointer must go
    // back before returning, as addenda dies with this call.
    lexicon->addenda = addenda.data();
    auto result = synth();
    lexicon->addenda = own;
    return result;
  }
};

FliteVoice::FliteVoice() : impl_(std::make_unique<Impl>()) {
  std::call_once(fliteStarted, [] { flite_init(); });
  impl_->voice = register_cmu_us_kal16(nullptr);
  impl_->lexicon = val_lexicon(feat_val(impl_->voice->features, "lexicon"));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FliteVoice::~FliteVoice() {
  if (impl_->voice != nullptr) {
    unregister_cmu_us_kal16(impl_->voice);
  }
}

ClearSpeech FliteVoice::text(std::string_view text, const std::vector<TaughtWord>& taught,
                             double stretch) {
  impl_->setStretch(stretch);
  const std::string t(text);
  return impl_->withTaught(taught,
                           [&] { return Impl::take(flite_synth_text(t.c_str(), impl_->voice)); });
}

ClearSpeech FliteVoice::codes(std::string_view codes, double stretch) {
  std::string phones = "pau";
  for (const std::string& p : phonesOfCodes(codes)) {
    std::string plain = p;
    if (isVowel(plain)) {
      plain.pop_back();  // the phone list of an utterance takes no stress
    }
    phones += " " + plain;
  }
  phones += " pau";
  // True when no code gave a phone; a lone pause code makes three "pau" and is still synthesised.
  if (phones == "pau pau") {
    return {};
  }
  impl_->setStretch(stretch);
  return Impl::take(flite_synth_phones(phones.c_str(), impl_->voice));
}

std::vector<std::string> FliteVoice::phonesOf(std::string_view text,
                                              const std::vector<TaughtWord>& taught) {
  impl_->setStretch(1);
  const std::string t(text);
  return impl_->withTaught(taught, [&] {
    std::vector<std::string> out;
    cst_utterance* u = flite_synth_text(t.c_str(), impl_->voice);
    for (cst_item* s = relation_head(utt_relation(u, "Segment")); s != nullptr; s = item_next(s)) {
      // Copied before delete_utterance frees the items.
      out.emplace_back(item_name(s));
    }
    delete_utterance(u);
    return out;
  });
}

}  // namespace vok::speech
