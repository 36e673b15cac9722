#include "terminal/key_decoder.h"

#include <curses.h>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok::terminal {
namespace {

DecodedKey key(int k) { return {Decoded::kKey, k}; }
constexpr DecodedKey kIgnore{Decoded::kIgnored, 0};
constexpr DecodedKey kRefuse{Decoded::kRefused, 0};

}  // namespace

DecodedKey decodeKeyCode(int code, const ExtendedKeys& extended) {
  if (code == KEY_F(1)) {
    return key(key::kF1);
  }
  if (code >= KEY_F(2) && code <= KEY_F(10)) {
    return key(-(code - KEY_F(1)));  // F2 is -1 ... F10 is -9
  }
  switch (code) {
    case KEY_UP:
    case KEY_SR:  // Shift+Up
      return key(key::kUp);
    case KEY_DOWN:
    case KEY_SF:  // Shift+Down
      return key(key::kDown);
    case KEY_LEFT:
    case KEY_SLEFT:
      return key(key::kLeft);
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return key(key::kRight);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND:  // VT220 Find sits where the PC has Home
      return key(key::kHome);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT:  // and Select where it has End
      return key(key::kEnd);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
      return key(key::kPgUp);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
      return key(key::kPgDn);
    case KEY_IC:
    case KEY_SIC:
      return key(key::kIns);
    case KEY_DC:
    case KEY_SDC:
      return key(key::kDel);
    case KEY_BACKSPACE:
      return key(key::kBackspace);
    case KEY_ENTER:
      return key(key::kReturn);
    case KEY_BTAB:
      return key(key::kShiftTab);
    default:
      break;
  }
  auto it = extended.find(code);
  if (it != extended.end() && it->second != 0) {
    return key(it->second);
  }
  return kIgnore;
}

DecodedKey decodeCharacter(char32_t c) {
  if (c == 0) {
    return kIgnore;  // Ctrl+Space: 0 means "no key" to the program
  }
  if (c == 0x7F) {
    return key(key::kBackspace);  // what most terminals send for Backspace
  }
  if (c < 0x80) {
    return key(static_cast<int>(c));  // ASCII, control characters included
  }
  auto b = cp437::fromUnicode(c);
  // The glyphs of the control bytes (☺, ↑, ⌂ ...) are drawn but cannot be
  // typed: as keys they would be Home, Up and the other control codes.
  if (!b || *b < 0x80) {
    return kRefuse;
  }
  return key(*b);
}

Utf8Decoder::Result Utf8Decoder::feed(unsigned char byte) {
  if (need_ == 0) {
    if (byte < 0x80) {
      return {Step::kCharacter, byte, false};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      need_ = 1;
      c_ = byte & 0x1Fu;
      least_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      need_ = 2;
      c_ = byte & 0x0Fu;
      least_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      need_ = 3;
      c_ = byte & 0x07u;
      least_ = 0x10000;
    } else {
      return {Step::kInvalid, 0, false};  // a continuation byte, C0, C1, F5-FF
    }
    return {};
  }
  if ((byte & 0xC0u) != 0x80u) {
    need_ = 0;
    return {Step::kInvalid, 0, true};
  }
  c_ = (c_ << 6) | (byte & 0x3Fu);
  if (--need_ > 0) {
    return {};
  }
  if (c_ < least_ || c_ > 0x10FFFF || (c_ >= 0xD800 && c_ <= 0xDFFF)) {
    return {Step::kInvalid, 0, false};
  }
  return {Step::kCharacter, c_, false};
}

const std::vector<ExtendedKeyName>& extendedKeyNames() {
  static const std::vector<ExtendedKeyName> names = [] {
    struct Base {
      const char* name;     // terminfo stem: kLFT, kLFT3 ... kLFT7
      const char* shifted;  // the standard name of the Shift form
      const char* csi;      // xterm: "\033[1;<m>D" or "\033[5;<m>~"
      bool tilde;
      int plain;
      int ctrl;  // 0 when the key table has no Ctrl form
    };
    static const Base bases[] = {
        {"kUP", "kri", "A", false, key::kUp, 0},
        {"kDN", "kind", "B", false, key::kDown, 0},
        {"kRIT", "kRIT", "C", false, key::kRight, key::kCtrlRight},
        {"kLFT", "kLFT", "D", false, key::kLeft, key::kCtrlLeft},
        {"kHOM", "kHOM", "H", false, key::kHome, key::kCtrlHome},
        {"kEND", "kEND", "F", false, key::kEnd, key::kCtrlEnd},
        {"kPRV", "kPRV", "5", true, key::kPgUp, key::kCtrlPgUp},
        {"kNXT", "kNXT", "6", true, key::kPgDn, key::kCtrlPgDn},
        {"kIC", "kIC", "2", true, key::kIns, 0},
        {"kDC", "kDC", "3", true, key::kDel, 0},
    };
    std::vector<ExtendedKeyName> out;
    // xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
    for (const Base& b : bases) {
      for (int m = 2; m <= 8; ++m) {
        ExtendedKeyName n;
        if (m == 2) {
          n.capability = b.shifted;
        } else if (m <= 7) {
          n.capability = std::string(b.name) + std::to_string(m);
        }
        n.xterm = b.tilde ? "\033[" + std::string(b.csi) + ";" + std::to_string(m) + "~"
                          : "\033[1;" + std::to_string(m) + b.csi;
        bool shift = (m - 1) & 1, alt = (m - 1) & 2, ctrl = (m - 1) & 4;
        if (ctrl && !alt) {
          n.key = b.ctrl;
        } else if (shift && !alt && !ctrl) {
          n.key = b.plain;
        }
        out.push_back(std::move(n));
      }
    }
    return out;
  }();
  return names;
}

const std::vector<KeySequence>& commonKeySequences() {
  static const std::vector<KeySequence> sequences = [] {
    std::vector<KeySequence> out = {
        {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},
        {"\033OH", KEY_HOME},   {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
        {"\033[F", KEY_END},    {"\033OF", KEY_END},    {"\033[A", KEY_UP},
        {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033OB", KEY_DOWN},
        {"\033[C", KEY_RIGHT},  {"\033OC", KEY_RIGHT},  {"\033[D", KEY_LEFT},
        {"\033OD", KEY_LEFT},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[Z", KEY_BTAB},
        {"\033OM", KEY_ENTER},
    };
    // F1-F4 as VT100 (SS3 P-S), as old xterm (CSI 11-14 ~) and as the Linux
    // console (CSI [ A-E, which has F5 too); F5-F10 as CSI 15, 17-21 ~.
    const char* ss3 = "PQRS";
    const char* linux = "ABCDE";
    for (int f = 1; f <= 4; ++f) {
      out.push_back({std::string("\033O") + ss3[f - 1], KEY_F(f)});
      out.push_back({"\033[" + std::to_string(10 + f) + "~", KEY_F(f)});
    }
    for (int f = 1; f <= 5; ++f) {
      out.push_back({std::string("\033[[") + linux[f - 1], KEY_F(f)});
    }
    const int csi[] = {15, 17, 18, 19, 20, 21};
    for (int f = 5; f <= 10; ++f) {
      out.push_back({"\033[" + std::to_string(csi[f - 5]) + "~", KEY_F(f)});
    }
    return out;
  }();
  return sequences;
}

}  // namespace vok::terminal
