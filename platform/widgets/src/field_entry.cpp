// The single-field form entry.
//
// The entry edits a buffer as wide as the field. A text value gives back the
// buffer (blank-filled to the field width, the part of a longer value beyond
// the field kept as it was); a number value gives back the number read from
// the buffer. An entry whose buffer ends as it started gives back the value
// it was given, unchanged (so "@!" does not upper-case an untouched value).
//
// Pictures, beyond what the header promises:
//   - function letters other than K and ! (for instance S, R, Z) are ignored;
//   - position characters: 9 digit (a number also takes - and .), # digit,
//     blank, + - or ., A letter, N letter or digit, ! any character in upper
//     case, X and every other character any character;
//   - a number without positions is ten places wide (two decimals when it is
//     not whole); a "." among a number's positions sets its decimals; a
//     number too wide for its positions shows as "*".
//   - the first character typed into a number replaces the old content, as
//     "@K" does for a text.
#include "widgets/field_entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok {

namespace {

struct Picture {
  bool replaceOnFirst = false;  // "@K"
  bool upper = false;           // "@!"
  std::string positions;        // empty: as wide as the value
};

Picture parsePicture(std::string_view text) {
  Picture p;
  if (!text.empty() && text[0] == '@') {
    std::size_t i = 1;
    for (; i < text.size() && text[i] != ' '; ++i) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      if (c == 'K') {
        p.replaceOnFirst = true;
      } else if (c == '!') {
        p.upper = true;
      }
    }
    if (i < text.size()) {
      p.positions = std::string(text.substr(i + 1));
    }
  } else {
    p.positions = std::string(text);
  }
  return p;
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Letters of code page 437: ASCII, the accented letters 0x80-0x9A and
// 0xA0-0xA5, and ß.
bool isLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && c <= 0x9A) ||
         (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

// The character a typed key puts at a position, or nothing when the position
// refuses it.
std::optional<uint8_t> acceptAt(char position, uint8_t c, bool number, bool upper) {
  bool ok = true;
  switch (std::toupper(static_cast<unsigned char>(position))) {
    case '9':
      ok = isDigit(c) || (number && (c == '-' || c == '.'));
      break;
    case '#':
      ok = isDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
      break;
    case 'A':
      ok = isLetter(c);
      break;
    case 'N':
      ok = isLetter(c) || isDigit(c);
      break;
    case '!':
      upper = true;
      break;
    default:
      break;
  }
  if (!ok) {
    return std::nullopt;
  }
  return upper ? cp437::upper(c) : c;
}

int decimalsOf(const Picture& p, double d) {
  if (p.positions.empty()) {
    return d == std::floor(d) ? 0 : 2;
  }
  auto dot = p.positions.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(p.positions.size() - dot - 1);
}

std::string formatNumber(double d, const Picture& p) {
  int decimals = decimalsOf(p, d);
  int width = p.positions.empty() ? 10 : static_cast<int>(p.positions.size());
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, d);
  std::string s(buf);
  if (!p.positions.empty() && static_cast<int>(s.size()) > width) {
    return std::string(width, '*');
  }
  return s;
}

std::string formatText(std::string s, const Picture& p) {
  if (!p.positions.empty()) {
    s.resize(p.positions.size(), ' ');
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (p.positions[i] == '!') {
        s[i] = static_cast<char>(cp437::upper(static_cast<uint8_t>(s[i])));
      }
    }
  }
  return p.upper ? cp437::upper(s) : s;
}

std::string formatValue(const Value& v, const Picture& p) {
  if (v.isNumber()) {
    return formatNumber(v.number(), p);
  }
  if (v.isText()) {
    return formatText(v.text(), p);
  }
  if (v.isDate()) {
    Date d = v.date();
    char buf[16];
    if (d.empty()) {
      return "  .  .    ";
    }
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
    return buf;
  }
  if (v.isLogical()) {
    return v.logical() ? "T" : "F";
  }
  return formatText("", p);
}

}  // namespace

double readEntryNumber(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != ' ') {
      s.push_back(c);
    }
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  double value = 0;
  double scale = 1;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      break;
    }
  }
  if (!std::isfinite(value) || value == 0) {
    return 0;  // nor a negative zero
  }
  return negative ? -value : value;
}

namespace {

bool endsEntry(int k, bool exitOnUpDown) {
  switch (k) {
    case key::kReturn:
    case key::kEsc:
    case key::kTab:
    case key::kShiftTab:
    case key::kPgUp:
    case key::kPgDn:
    case key::kCtrlEnd:  // Ctrl+W
      return true;
    case key::kUp:
    case key::kDown:
      return exitOnUpDown;
    default:
      return false;
  }
}

// The insert indicator on the top row, shown while the status line is on.
constexpr int kStatusRow = 0;
constexpr int kStatusCol = 60;
constexpr std::string_view kInsertMark = "Ins";

}  // namespace

struct FieldEntry::Impl {
  Impl(Context& c, int r, int co, Value v, std::string_view pic, std::optional<std::string> col,
       std::string var)
      : ctx(c),
        row(r),
        col(co),
        original(v.isText() || v.isNumber() ? std::move(v) : Value(std::string())),
        picture(parsePicture(pic)),
        color(std::move(col)),
        variable(std::move(var)),
        buffer(formatValue(original, picture)) {}

  int width() const { return static_cast<int>(buffer.size()); }
  int lastPos() const { return std::max(0, width() - 1); }
  char positionChar(int i) const {
    return i < static_cast<int>(picture.positions.size()) ? picture.positions[i] : 'X';
  }
  uint8_t restAttr() const {
    return color ? parseColorSpec(*color).standard : ctx.screen.standard();
  }
  uint8_t editAttr() const {
    return color ? parseColorSpec(*color).enhanced : ctx.screen.enhanced();
  }

  // The positions shown: all of them, or a window that follows the cursor.
  int shown() const { return visible > 0 ? std::min(visible, width()) : width(); }
  void followCursor() {
    if (pos < offset) {
      offset = pos;
    } else if (pos >= offset + shown()) {
      offset = pos - shown() + 1;
    }
    offset = std::clamp(offset, 0, width() - shown());
  }

  void draw(uint8_t attr) {
    for (int i = 0; i < shown(); ++i) {
      ctx.screen.put(row, col + i, static_cast<uint8_t>(buffer[offset + i]), attr);
    }
  }

  // The field while editing: enhanced colours, the cursor at the position in
  // the shape of the insert mode, the insert indicator when it is shown.
  void showEditing() {
    followCursor();
    draw(editAttr());
    ctx.screen.setCursorShape(ctx.keyboard.entry().insert ? CursorShape::kInsert
                                                          : CursorShape::kNormal);
    ctx.screen.setCursor(row, col + pos - offset);
    if (ctx.keyboard.entry().statusLine) {
      std::string mark = ctx.keyboard.entry().insert ? std::string(kInsertMark)
                                                     : std::string(kInsertMark.size(), ' ');
      for (std::size_t i = 0; i < mark.size(); ++i) {
        ctx.screen.put(kStatusRow, kStatusCol + static_cast<int>(i), static_cast<uint8_t>(mark[i]),
                       ctx.screen.standard());
      }
    }
  }

  Value valueFromBuffer() const {
    if (original.isNumber()) {
      return readEntryNumber(buffer);
    }
    std::string s = buffer;
    const std::string& old = original.text();
    if (old.size() > s.size()) {
      s += old.substr(s.size());
    }
    return s;
  }

  // Typing character c; true when it filled the last position.
  bool type(uint8_t c) {
    if (width() == 0) {
      return false;
    }
    auto accepted = acceptAt(positionChar(pos), c, original.isNumber(), picture.upper);
    if (!accepted) {
      return false;
    }
    if (replacePending) {
      buffer.assign(buffer.size(), ' ');
      replacePending = false;
    }
    if (ctx.keyboard.entry().insert) {
      buffer.insert(buffer.begin() + pos, static_cast<char>(*accepted));
      buffer.pop_back();
    } else {
      buffer[pos] = static_cast<char>(*accepted);
    }
    if (pos == lastPos()) {
      return true;
    }
    ++pos;
    return false;
  }

  int endOfText() const {
    auto last = buffer.find_last_not_of(' ');
    return last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, lastPos());
  }

  // The editing keys; false for a key the entry does not know.
  bool edit(int k) {
    switch (k) {
      case key::kLeft:
        pos = std::max(0, pos - 1);
        break;
      case key::kRight:
        pos = std::min(lastPos(), pos + 1);
        break;
      case key::kHome:
        pos = 0;
        break;
      case key::kEnd:
        pos = endOfText();
        break;
      case key::kCtrlLeft:
        while (pos > 0 && buffer[pos - 1] == ' ') {
          --pos;
        }
        while (pos > 0 && buffer[pos - 1] != ' ') {
          --pos;
        }
        break;
      case key::kCtrlRight: {
        int p = pos;
        while (p < width() && buffer[p] != ' ') {
          ++p;
        }
        while (p < width() && buffer[p] == ' ') {
          ++p;
        }
        pos = p < width() ? p : endOfText();
        break;
      }
      case key::kDel:
        if (width() > 0) {
          buffer.erase(buffer.begin() + pos);
          buffer.push_back(' ');
        }
        break;
      case key::kBackspace:
        if (pos > 0) {
          --pos;
          buffer.erase(buffer.begin() + pos);
          buffer.push_back(' ');
        }
        break;
      case key::kCtrlY:
        std::fill(buffer.begin() + pos, buffer.end(), ' ');
        break;
      case key::kIns:
        ctx.keyboard.entry().insert = !ctx.keyboard.entry().insert;
        return true;  // a mode change is not an edit: "@K" still applies
      default:
        return false;
    }
    replacePending = false;
    return true;
  }

  EntryResult run() {
    Screen& screen = ctx.screen;
    Keyboard& keyboard = ctx.keyboard;
    const std::string startBuffer = buffer;
    const CursorShape oldShape = screen.cursorShape();
    std::optional<SavedRect> status;
    if (ctx.keyboard.entry().statusLine) {
      status = screen.save({kStatusRow, kStatusCol, kStatusRow,
                            kStatusCol + static_cast<int>(kInsertMark.size()) - 1});
    }
    pos = std::clamp(pos, 0, lastPos());
    replacePending = picture.replaceOnFirst || original.isNumber();

    int endKey = 0;
    showEditing();
    while (true) {
      int k = keyboard.waitKey();
      if (keyboard.hasHandler(k)) {
        keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, variable});
        keyboard.setLastKey(k);
        pos = std::clamp(pos, 0, lastPos());
        showEditing();  // the handler may have drawn over the field
        continue;
      }
      if (endsEntry(k, ctx.keyboard.entry().exitOnUpDown)) {
        endKey = k;
        break;
      }
      if (key::isCharacter(k)) {
        if (type(static_cast<uint8_t>(k))) {
          endKey = k;
          break;
        }
      } else {
        edit(k);
      }
      showEditing();
    }

    EntryResult result;
    result.lastKey = endKey;
    if (endKey == key::kEsc || buffer == startBuffer) {
      result.value = original;
    } else {
      result.value = valueFromBuffer();
      result.changed = !(result.value == original);
    }
    buffer = formatValue(result.value, picture);
    original = result.value;  // a second run edits what this one gave back
    pos = std::clamp(pos, 0, lastPos());
    keyboard.setLastKey(endKey);
    offset = 0;  // at rest the field shows its beginning
    draw(restAttr());
    if (status) {
      screen.restore(*status);
    }
    screen.setCursorShape(oldShape);
    return result;
  }

  Context& ctx;
  int row;
  int col;
  Value original;
  Picture picture;
  std::optional<std::string> color;
  std::string variable;
  std::string buffer;
  int pos = 0;
  bool replacePending = false;
  int visible = 0;  // 0: the whole field
  int offset = 0;   // the first position shown
};

FieldEntry::FieldEntry(Context& ctx, int row, int col, Value value, std::string_view picture,
                       std::optional<std::string> color, std::string variable)
    : impl_(std::make_shared<Impl>(ctx, row, col, std::move(value), picture, std::move(color),
                                   std::move(variable))) {}

EntryResult FieldEntry::run() { return impl_->run(); }

int FieldEntry::width() const { return impl_->width(); }

int FieldEntry::position() const { return impl_->pos; }

void FieldEntry::moveRight() {
  impl_->pos = std::min(impl_->lastPos(), impl_->pos + 1);
  impl_->replacePending = false;
}

void FieldEntry::moveLeft() {
  impl_->pos = std::max(0, impl_->pos - 1);
  impl_->replacePending = false;
}

void FieldEntry::display() { impl_->draw(impl_->restAttr()); }

void FieldEntry::setVisibleWidth(int columns) {
  impl_->visible = std::max(columns, 0);
  impl_->offset = 0;
}

std::string formatWithPicture(const Value& value, std::string_view picture) {
  return formatValue(value, parsePicture(picture));
}

}  // namespace vok
