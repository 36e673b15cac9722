// FieldEntry: the single-field form entry over a value with a picture.
//
// Pictures: "@K" (the first character typed replaces the old content),
// "@!" (letters forced to upper case, as cp437::upper), then optionally a
// blank and one position character per place: "9" a digit, "A" a letter,
// "X" any character. Without positions the field is as wide as the value
// (a number: its formatted width). Examples: "@K", "@! A", "@! 9999", "XXXXXX".
//
// The entry runs modally. It ends on Return, Esc (the value stays as it was),
// Tab, Shift+Tab, PgUp, PgDn, Ctrl+W (23), Up and Down while
// EntrySettings::exitOnUpDown is on, and when a character is typed into the
// last position of the field (the last key is then that character). Left,
// Right, Home, End, Del, Backspace and Ins (insert toggle, program-wide in
// EntrySettings::insert) edit. A key with a handler in the program-wide table
// runs that handler (with the innermost active function's name and the
// entry's variable name) instead of the entry's own handling. Keyboard
// lastKey() holds the key that ended the entry.
//
// Colours: at rest the given specification's standard pair, while editing its
// enhanced pair; without a specification the current colours.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/value.h"

namespace vok {

struct EntryResult {
  Value value;      // edited value after an accepting key; the old one after Esc
  int lastKey = 0;  // the key that ended the entry
  bool changed = false;
};

class FieldEntry {
 public:
  // `value` is a text or a number; anything else is taken as an empty text.
  FieldEntry(Context& ctx, int row, int col, Value value, std::string_view picture = "@K",
             std::optional<std::string> color = std::nullopt, std::string variable = "");

  EntryResult run();

  // The field's width on the screen (the formatted value's length).
  int width() const;
  // Cursor position inside the field, from 0; moves clip at the field's ends.
  int position() const;
  void moveRight();
  void moveLeft();
  // Shows the field at rest (without running it).
  void display();
  // Shows at most `columns` positions, scrolled sideways to keep the cursor
  // in them, for a field wider than the place it is edited in (a grid
  // cell); 0 shows the whole field.
  void setVisibleWidth(int columns);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The text a value shows with a picture (its width is the field's width).
std::string formatWithPicture(const Value& value, std::string_view picture);

// The number a numeric field's text reads as, the entry's one number
// format: blanks anywhere are ignored (the picture pads with them), then an
// optional sign and digits with at most one decimal point, up to the first
// other character; no digits read as 0. No exponent, "inf", "nan" or hex:
// the field reads what it shows.
double readEntryNumber(std::string_view text);

}  // namespace vok
