#include "mkdict/arpabet.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "speech/inventory.h"

namespace vok::mkdict {

namespace {

namespace p = speech::phoneme;

// The one mapping, chosen by ear and by recognition scores on the two test
// word lists (bench/sound/intelligibility.py, delays 18 to 22). The samples:
// U and UH are both the schwa, A is the vowel of "day"'s start (so "day" is
// A EE), AH is the vowel of "father", AW that of "law", OH that of "go", TH
// the voiced one of "the" (the engine has no other). Tried and left: OO for
// the vowel of "book" (5 words fewer of 100 on the first list), AH EE for
// "time" (3 fewer), OH alone for "go" (1 to 2 fewer), AH for the vowel of
// "cup" (better on one list, worse on the other), A alone or EH EE for
// "day", AH OO for "house", IH EE for "see", R alone for an unstressed ER,
// N alone for NG, D for the TH of "the": all no better; a stressed vowel
// played twice as long: 5 to 9 fewer.
struct Mapping {
  std::string_view phone;
  std::array<uint8_t, 3> stressed;    // 0 ends the list
  std::array<uint8_t, 3> unstressed;  // 0 ends the list
};

constexpr uint8_t kEnd = 0;

constexpr std::array<Mapping, 40> kTable = {{
    {"aa", {p::kAH}, {p::kAH}},
    {"ae", {p::kAE}, {p::kAE}},
    {"ah", {p::kUH}, {p::kU}},
    {"ax", {p::kU}, {p::kU}},
    {"ao", {p::kAW}, {p::kAW}},
    {"aw", {p::kAE, p::kW}, {p::kAE, p::kW}},    // "house" H AE W S
    {"ay", {p::kAH, p::kIH}, {p::kAH, p::kIH}},  // "time": better heard than AH EE
    {"eh", {p::kEH}, {p::kEH}},
    {"er", {p::kU, p::kR}, {p::kU}},  // "mother", "dinner": the R of an unstressed ER is lost
    {"ey", {p::kA, p::kEE}, {p::kA, p::kEE}},
    {"ih", {p::kIH}, {p::kIH}},
    {"iy", {p::kEE}, {p::kEE}},
    {"ow", {p::kOH, p::kW}, {p::kOH, p::kW}},    // "snow": the glide helps OH
    {"oy", {p::kAW, p::kIH}, {p::kAW, p::kIH}},  // "boy": as AY, the glide to IH
    {"uh", {p::kUH}, {p::kUH}},                  // "book": UH is heard better than OO
    {"uw", {p::kOO}, {p::kOO}},
    {"b", {p::kB}, {p::kB}},
    {"ch", {p::kCH}, {p::kCH}},
    {"d", {p::kD}, {p::kD}},
    {"dh", {p::kTH}, {p::kTH}},
    {"f", {p::kF}, {p::kF}},
    {"g", {p::kG}, {p::kG}},
    {"hh", {p::kH}, {p::kH}},
    {"jh", {p::kJ}, {p::kJ}},
    {"k", {p::kK}, {p::kK}},
    {"l", {p::kL}, {p::kL}},
    {"m", {p::kM}, {p::kM}},
    {"n", {p::kN}, {p::kN}},
    {"ng", {p::kN, p::kG}, {p::kN, p::kG}},  // N alone before K and G
    {"p", {p::kP}, {p::kP}},
    {"r", {p::kR}, {p::kR}},
    {"s", {p::kS}, {p::kS}},
    {"sh", {p::kSH}, {p::kSH}},
    {"t", {p::kT}, {p::kT}},
    {"th", {p::kTH}, {p::kTH}},
    {"v", {p::kV}, {p::kV}},
    {"w", {p::kW}, {p::kW}},
    {"y", {p::kY}, {p::kY}},
    {"z", {p::kZ}, {p::kZ}},
    {"zh", {p::kZH}, {p::kZH}},
}};

const Mapping* find(std::string_view phone) {
  for (const auto& m : kTable) {
    if (m.phone == phone) {
      return &m;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> codesOf(const std::vector<Phone>& phones) {
  std::string out;
  for (std::size_t i = 0; i < phones.size(); ++i) {
    const Mapping* m = find(phones[i].name);
    if (m == nullptr) {
      return std::nullopt;
    }
    const auto& codes = phones[i].stress > 0 ? m->stressed : m->unstressed;
    bool velarNext =
        i + 1 < phones.size() && (phones[i + 1].name == "k" || phones[i + 1].name == "g");
    std::size_t n = phones[i].name == "ng" && velarNext ? 1 : codes.size();
    for (std::size_t k = 0; k < n && codes[k] != kEnd; ++k) {
      if (out.empty() || static_cast<uint8_t>(out.back()) != codes[k]) {
        out += static_cast<char>(codes[k]);
      }
    }
  }
  return out;
}

std::vector<Phone> parsePhones(std::string_view text) {
  std::vector<Phone> phones;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    Phone ph;
    while (i < text.size() && text[i] != ' ') {
      char c = text[i++];
      if (c >= '0' && c <= '9') {
        ph.stress = c - '0';
      } else {
        ph.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (!ph.name.empty()) {
      phones.push_back(ph);
    }
  }
  return phones;
}

}  // namespace vok::mkdict
