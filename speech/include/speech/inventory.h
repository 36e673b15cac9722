// The phoneme inventory: the codes of the speech engine and their names.
//
// A code string is a byte string of phoneme codes in speaking order, one
// byte a phoneme, words separated by the pause code. Codes 1 to 36 each
// select one recorded sample block; 0 is the diphthong "I" (played as AH
// then EE); 37 and 38 stand for the letters C and X only while the word
// rules run. A code string may hold the bytes 0 and 32 (SH): it is never
// treated as zero-terminated or blank-trimmed text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vok::speech::phoneme {

inline constexpr uint8_t kI = 0;  // diphthong, AH then EE
inline constexpr uint8_t kU = 1;
inline constexpr uint8_t kA = 2;
inline constexpr uint8_t kPause = 3;
inline constexpr uint8_t kB = 4;
inline constexpr uint8_t kD = 5;
inline constexpr uint8_t kG = 6;
inline constexpr uint8_t kJ = 7;
inline constexpr uint8_t kP = 8;
inline constexpr uint8_t kT = 9;
inline constexpr uint8_t kK = 10;
inline constexpr uint8_t kW = 11;
inline constexpr uint8_t kY = 12;
inline constexpr uint8_t kR = 13;
inline constexpr uint8_t kL = 14;
inline constexpr uint8_t kM = 15;
inline constexpr uint8_t kN = 16;
inline constexpr uint8_t kS = 17;
inline constexpr uint8_t kV = 18;
inline constexpr uint8_t kF = 19;
inline constexpr uint8_t kH = 20;
inline constexpr uint8_t kZ = 21;
inline constexpr uint8_t kAW = 22;
inline constexpr uint8_t kAH = 23;
inline constexpr uint8_t kUH = 24;
inline constexpr uint8_t kAE = 25;
inline constexpr uint8_t kOH = 26;
inline constexpr uint8_t kEH = 27;
inline constexpr uint8_t kOO = 28;
inline constexpr uint8_t kIH = 29;
inline constexpr uint8_t kEE = 30;
inline constexpr uint8_t kWH = 31;
inline constexpr uint8_t kSH = 32;
inline constexpr uint8_t kTH = 33;
inline constexpr uint8_t kTZ = 34;
inline constexpr uint8_t kZH = 35;
inline constexpr uint8_t kCH = 36;
inline constexpr uint8_t kLetterC = 37;  // placeholder while the word rules run
inline constexpr uint8_t kLetterX = 38;  // placeholder while the word rules run

// Codes that have a sample block.
inline constexpr int kSampledCodes = 36;

// The inventory by code; index 0 is unused ("I" is not an inventory entry)
// and the pause is a single blank.
inline constexpr std::array<std::string_view, kSampledCodes + 1> kNames = {
    "",   "U",  "A",  " ",  "B",  "D",  "G",  "J",  "P",  "T",  "K",  "W",  "Y",
    "R",  "L",  "M",  "N",  "S",  "V",  "F",  "H",  "Z",  "AW", "AH", "UH", "AE",
    "OH", "EH", "OO", "IH", "EE", "WH", "SH", "TH", "TZ", "ZH", "CH"};

// The readable name of one code: the inventory name, "I" for 0, "_" for the
// pause, "c" and "x" for the placeholders, "#n" for any other byte.
std::string nameOf(uint8_t code);

// A code string as names separated by single blanks, e.g. "TH EE _ K AE T _".
std::string describe(std::string_view codes);

}  // namespace vok::speech::phoneme
