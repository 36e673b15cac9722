// Message: one line that voktaris-db writes to the terminal, in UTF-8.
//
// Our own words come in as code page 437 text ("..."_cp). Outside input (a
// CSV field, a file name, an argument) comes in through quoted() or shown()
// and is escaped: control characters (C0, DEL, C1, bidirectional overrides)
// as \t, \n, \r or \xNN (\u{NNNN} above 0xFF), bytes that are not UTF-8 as
// \xNN, and a backslash as \\. So a message never carries a raw control byte
// to the terminal, whatever the input held.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace vok::dbtool {

// Outside input to be shown escaped, with or without German quotes „…“.
struct Input {
  std::string_view bytes;
  bool quotes = true;
};
inline Input quoted(std::string_view bytes) { return {bytes, true}; }
inline Input shown(std::string_view bytes) { return {bytes, false}; }

// The escaped form of outside input (valid UTF-8, no control characters).
std::string escaped(std::string_view bytes);

class Message {
 public:
  Message() = default;
  Message(TextView words) { *this << words; }  // NOLINT: a message from words alone
  Message& operator<<(TextView words);
  Message& operator<<(const Text& words) { return *this << words.view(); }
  Message& operator<<(Input input);
  Message& operator<<(const Message& more) {
    utf8_ += more.utf8_;
    return *this;
  }
  Message& operator<<(long long n);
  Message& operator<<(int n) { return *this << static_cast<long long>(n); }
  Message& operator<<(long n) { return *this << static_cast<long long>(n); }
  Message& operator<<(unsigned n) { return *this << static_cast<long long>(n); }
  Message& operator<<(unsigned long n) { return *this << static_cast<long long>(n); }
  const std::string& utf8() const { return utf8_; }

 private:
  std::string utf8_;
};

}  // namespace vok::dbtool
