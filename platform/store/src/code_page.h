// The code page of a table file: the byte its header names (dbf_format.h,
// byte 29) and the map between its bytes and the program's code page 437.
//
// A table another program wrote in code page 850 or 1252 reads as code page
// 437 (its "Mädchen" is the program's "Mädchen"), and what the program
// writes into it goes back in the file's code page. The map is one to one:
// a character the program cannot show stands for itself under a byte code
// page 437 does not otherwise need, so a record read and written back keeps
// every byte. What the program would write that the file's code page cannot
// hold (holds() false) is refused by the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vok::store {

struct CodePage {
  uint16_t number = 437;
  std::array<uint8_t, 256> toProgram{};
  std::array<uint8_t, 256> toFile{};
  std::array<bool, 256> holds{};  // by program byte
  // The file's bytes as the program's, in place.
  void read(char* bytes, std::size_t n) const;
  // The program's bytes as the file's.
  void write(const char* from, std::size_t n, char* to) const;
};

// The code page of a header's language byte; nullptr for code page 437
// (0x01, 0 and any byte not known here), whose bytes need no map.
const CodePage* codePageOf(uint8_t language);

}  // namespace vok::store
