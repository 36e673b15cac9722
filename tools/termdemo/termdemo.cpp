// termdemo: shows what the terminal platform draws and decodes.
//
// A frame, code page 437 glyphs, the 16 colours on black and the 8
// backgrounds, and on row 20 the codes of the keys read so far (mouse keys
// included: the mouse is switched on as the program does). Ins changes the
// cursor shape, F2 hides the cursor, F10 ends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>

#include "dos/mouse.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "terminal/terminal_platform.h"

using namespace vok::literals;
using vok::Text;
using vok::TextView;

namespace {

// Draws the fixed picture once. Rows 20 and 22 stay blank here because main() fills them with the
// key codes and the status line.
void paint(vok::Screen& s) {
  s.setColor("W/N");
  s.clear({0, 0, vok::kLastRow, vok::kLastCol});
  s.frame({0, 0, 12, vok::kLastCol}, 0x1F);
  s.write(0, 30, " VOKTARIS Terminal "_cp, 0x1E);
  s.write(2, 2, "Rahmen: ┌─┬─┐ │ ├─┼─┤ └─┴─┘  ╔═╗ ║ ╚═╝"_cp);
  s.write(3, 2, "Schatten: ░▒▓█ ▄▀▌▐   Pfeile: ↑↓←→ ↕↔ ▲▼►◄"_cp);
  s.write(4, 2, "Umlaute: äöüÄÖÜß é à ç  Zeichen: ☺☻♥♦♣♠ ♪♫ ¿¡ ½¼ ±≥≤ ÷ °"_cp);
  std::string controls;
  // Starts at 1, so byte 0 is left out. The 31 raw bytes go to the screen through ofBytes(), not
  // as UTF-8.
  for (int b = 1; b < 32; ++b) {
    controls.push_back(static_cast<char>(b));
  }
  s.write(5, 2, "Steuerbytes: "_cp);
  s.write(5, 15, TextView::ofBytes(controls));
  char label[16];
  for (int c = 0; c < 16; ++c) {
    // " 15 " fills the step of 4 columns exactly; one-digit labels leave a column free.
    std::snprintf(label, sizeof label, " %d ", c);
    s.write(7, 2 + c * 4, TextView::ofBytes(label), static_cast<uint8_t>(c));
  }
  for (int b = 0; b < 8; ++b) {
    std::snprintf(label, sizeof label, " Hg %d ", b);
    // The background goes into bits 4 to 6 over foreground 15: b = 1 gives 0x1F, b = 7 gives 0x7F.
    // Bit 7 stays clear, as that is the blink bit used in 0x8E below.
    s.write(8, 2 + b * 8, TextView::ofBytes(label), static_cast<uint8_t>(b << 4 | 0x0F));
  }
  s.write(9, 2, "Blinkt"_cp, 0x8E);
  s.write(9, 10, "hell auf blau"_cp, 0x1F);
  s.write(9, 25, "schwarz auf weiß"_cp, 0x70);
  s.write(24, 0, "Ins Cursorform  F2 Cursor aus  F10 Ende"_cp, 0x70);
}

// The result is pure ASCII, so its size() is also its width in columns; main() relies on that for
// the cursor and for the row limit.
std::string keyList(const std::deque<int>& keys) {
  std::string out = "Tasten:";
  for (int k : keys) {
    out += ' ';
    out += std::to_string(k);
  }
  return out;
}

}  // namespace

int main() {
  auto start = std::chrono::steady_clock::now();
  std::string error;
  auto platform = vok::TerminalPlatform::open({}, error);
  if (!platform) {
    std::fprintf(stderr, "%s\n\n", error.c_str());
    return 1;
  }
  vok::Context& ctx = platform->context();
  vok::Screen& s = ctx.screen;
  paint(s);
  s.present();
  // Taken after present() and before the mouse call, so the time covers opening the platform and
  // the first picture only.
  double startMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  vok::MausState maus;
  int mouse = vok::H_MAUSI(ctx, maus, {13, 27, 4, 19, 5, 24, 16});
  char status[120];
  std::snprintf(status, sizeof status, "PID %d  Maus %s  Farbe %s  Start %.1f ms  bereit",
                static_cast<int>(::getpid()), mouse == 0 ? "ja" : "nein",
                s.isColor() ? "ja" : "nein", startMs);
  s.write(22, 2, TextView::ofBytes(status));

  std::deque<int> keys;
  while (true) {
    s.clearRow(20);
    s.write(20, 2, Text::fromUtf8(keyList(keys)));
    // The text starts at column 2, so 3 + size leaves one blank before the cursor: "Tasten:" alone
    // has 7 characters and puts it at column 10.
    s.setCursor(20, std::min(vok::kLastCol, 3 + static_cast<int>(keyList(keys).size())));
    int k = ctx.keyboard.waitKey();
    if (k == vok::key::kF10) {
      break;
    }
    if (k == vok::key::kIns) {
      // After F2 the shape is kHidden, not kInsert, so Ins then selects kInsert and the cursor is
      // back.
      s.setCursorShape(s.cursorShape() == vok::CursorShape::kInsert ? vok::CursorShape::kNormal
                                                                    : vok::CursorShape::kInsert);
    } else if (k == vok::key::kF2) {
      s.setCursorShape(vok::CursorShape::kHidden);
    }
    keys.push_back(k);
    // A loop, since one long code can push out several short ones. At 74 characters the text ends
    // in column 75.
    while (keyList(keys).size() > 74) {
      keys.pop_front();
    }
  }
  vok::H_MAUSI(ctx, maus, {});
  return 0;
}
