// What a printer gets for code page 437 text.
#include "printer/printer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace vok {
namespace {

using namespace vok::literals;

struct Case {
  const char* what;
  // A std::string rather than a pointer, so that a case can hold a zero byte; "a\0b" is built with
  // its length 3, as a bare literal would end after the a.
  std::string cp437;
  std::string utf8;
};

TEST(PrinterUtf8, TurnsCodePage437IntoUtf8AndKeepsThePaperMovingBytes) {
  const Case cases[] = {
      {"plain ASCII", "house Haus", "house Haus"},
      {"umlauts and sharp s", std::string("Grüße, Übung, Öl, Äpfel"_cp), "Grüße, Übung, Öl, Äpfel"},
      {"form feed", "\f", "\f"},
      {"line break", "\r\n", "\r\n"},
      {"tab", "a\tb", "a\tb"},
      {"a whole list's end", "Wort \r\n\f", "Wort \r\n\f"},
      {"escape is shown, not obeyed",
       "\x1B"
       "E",
       "\u2190E"},
      {"other control bytes as their glyphs", "\x01\x0B\x0E", "\u263A\u2642\u266B"},
      {"a zero byte as a blank", std::string("a\0b", 3), "a b"},
      {"frame characters", "\xDA\xC4\xBF", "\u250C\u2500\u2510"},
      {"the last byte", "\xFF", "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printerUtf8(c.cp437), c.utf8) << c.what;
  }
}

TEST(PrinterUtf8, DiffersFromTheScreenFormOnlyInThePaperMovingBytes) {
  // Counts in an int because a byte-sized counter would wrap from 255 to 0 and never leave the
  // loop.
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    bool moves = b == '\t' || b == '\n' || b == '\r' || b == '\f';
    // Checks both directions at once: the four moving bytes must differ from the screen form, and
    // the other 252 must equal it.
    EXPECT_EQ(printerUtf8(one) == cp437::toUtf8(one), !moves) << "byte " << b;
  }
}

}  // namespace
}  // namespace vok
