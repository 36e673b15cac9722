// Centred lines, one-field prompts and the suspension of key handlers: the
// small services every screen is built from.
//
// Dialogues are framed rectangles drawn by the caller with a few centred
// lines and at most one centred field inside; nothing here draws a frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/value.h"

namespace vok {

// The column at which a text of `width` characters is centred on the
// screen: truncate((last column - width + 1) / 2).
int centredColumn(int width);

// Writes `text` centred on `row`; only the text's cells change. The picture
// "@K" (the default) leaves the text as it is. The cursor stays behind it.
void H_CENTS(Context& ctx, int row, TextView text,
             std::optional<std::string_view> picture = std::nullopt,
             std::optional<std::string_view> color = std::nullopt);

// `text` broken at blanks into lines of at most `width` characters (a word
// longer than that is cut); at most `maxLines` lines, the rest left out.
std::vector<TextView> wrapAtBlanks(TextView text, std::size_t width, std::size_t maxLines);

// Asks for one value in a field centred on `row` and returns it: the edited
// value after Return, the initial one after Esc (ctx.keyboard.lastKey() tells
// which).
Value H_CENTG(Context& ctx, int row, const Value& value,
              std::optional<std::string_view> picture = std::nullopt,
              std::optional<std::string_view> color = std::nullopt);

// Waits up to `seconds` for a key (seconds <= 0: for ever) and returns it,
// 0 when the time ran out. A key with a program-wide handler (F1) runs that
// handler, with the innermost active function's name, and the wait goes on
// for the time that was left when the key came: help can be read during a
// timed pause without ending it.
int waitForKey(Context& ctx, double seconds);

// A key-handler save pair: the key codes and one slot per key.
struct KeySavePair {
  std::vector<Value> keys;
  std::vector<KeyHandler> slots;
};

// The first call suspends the handlers of the pair's keys (moving them into
// the slots), the second gives them back. Returns -1 and does nothing when
// the key list is empty, else 0.
int H_KEY(Context& ctx, KeySavePair& pair);

// A fresh pair over the given keys.
KeySavePair keyPair(std::initializer_list<int> keys);

}  // namespace vok
