/*
 * Turns text from several sources into one UTF-8 string. Program words are converted from code
 * page 437, while input bytes pass through the escaper, which walks them one decoded character at
 * a time. Each append returns the message itself, so calls can be chained.
 */
#include "message.h"

#include "platform/cp437.h"
#include "utf8.h"

namespace vok::dbtool {

namespace {

// Writes the highest digit first and pads with zeros: value 10 with 2 digits gives "0a".
void appendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int d = digits - 1; d >= 0; --d) {
    out.push_back(kHex[(value >> (4 * d)) & 15]);
  }
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    Utf8Char ch = decodeUtf8Strict(bytes, i);
    // Length 0 means no valid character starts here. Only one byte is consumed, so decoding
    // resumes at the very next one and the loop still advances.
    if (ch.length == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(bytes[i]), 2);
      ++i;
      continue;
    }
    char32_t c = ch.code;
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (isControl(c) && c <= 0xFF) {
      out += "\\x";
      appendHex(out, static_cast<unsigned>(c), 2);
    } else if (isControl(c)) {
      out += "\\u{";
      int digits = 4;  // and as many more as a tag character needs
      // U+202E stays at four digits; U+E0001 leaves 0xE after a shift by 16, so it gets five.
      while ((static_cast<unsigned>(c) >> (4 * digits)) != 0) {
        ++digits;
      }
      appendHex(out, static_cast<unsigned>(c), digits);
      out += "}";
    } else {
      out.append(bytes.substr(i, ch.length));
    }
    i += ch.length;
  }
  return out;
}

Message& Message::operator<<(TextView words) {
  // Our words hold no control bytes; their glyphs would be shown if they did.
  utf8_ += cp437::toUtf8(words);
  return *this;
}

Message& Message::operator<<(Input input) {
  if (input.quotes) {
    utf8_ += "\xE2\x80\x9E";  // „
  }
  utf8_ += escaped(input.bytes);
  if (input.quotes) {
    utf8_ += "\xE2\x80\x9C";  // “
  }
  return *this;
}

Message& Message::operator<<(long long n) {
  utf8_ += std::to_string(n);
  return *this;
}

}  // namespace vok::dbtool
