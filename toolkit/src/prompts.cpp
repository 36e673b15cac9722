/*
 * Writes and reads centred text, breaks text into lines, waits for keys and switches key handlers
 * off and on. H_CENTS and H_CENTG measure the text after formatting, since a picture can change
 * its length, and take the column from centredColumn. H_KEY works on a pair from keyPair: the
 * first call suspends the handlers, the next restores them.
 */
#include "toolkit/prompts.h"

#include <algorithm>

#include "widgets/field_entry.h"

namespace vok {

std::vector<TextView> wrapAtBlanks(TextView text, std::size_t width, std::size_t maxLines) {
  std::vector<TextView> lines;
  TextView rest = text;
  while (!rest.empty() && lines.size() < maxLines && width > 0) {
    std::size_t cut = rest.size();
    if (cut > width) {
      // Starts at index width, so a word that just fills the line stays whole: "ab cde" at width 2
      // gives "ab", "cd", "e". With no blank, or only a leading one, the cut is at width.
      cut = rest.bytes().rfind(' ', width);
      cut = cut == std::string_view::npos || cut == 0 ? width : cut;
    }
    lines.push_back(rest.substr(0, cut));
    rest =
        rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
  }
  return lines;
}

// An odd column left over falls to the right: with kLastCol 79, width 11 starts at 34 and leaves
// 35 free after it.
int centredColumn(int width) { return (kLastCol - width + 1) / 2; }

void H_CENTS(Context& ctx, int row, TextView text, std::optional<std::string_view> picture,
             std::optional<std::string_view> color) {
  std::string shown =
      picture && *picture != "@K" ? formatWithPicture(Value(text), *picture) : std::string(text);
  std::optional<uint8_t> attr;
  if (color) {
    attr = parseColorSpec(*color).standard;
  }
  ctx.screen.write(row, centredColumn(static_cast<int>(shown.size())), TextView::ofBytes(shown),
                   attr);
}

Value H_CENTG(Context& ctx, int row, const Value& value, std::optional<std::string_view> picture,
              std::optional<std::string_view> color) {
  std::string pic(picture.value_or("@K"));
  int width = static_cast<int>(formatWithPicture(value, pic).size());
  std::optional<std::string> spec;
  if (color) {
    spec = std::string(*color);
  }
  FieldEntry entry(ctx, row, centredColumn(width), value, pic, spec);
  return entry.run().value;
}

int waitForKey(Context& ctx, double seconds) {
  Keyboard& kb = ctx.keyboard;
  double left = seconds;
  while (true) {
    const double start = ctx.clock.now();
    const int k = kb.inkey(seconds <= 0 ? 0 : left);
    if (k == 0 || !kb.hasHandler(k)) {
      return k;
    }
    // Taken off before the handler runs, so its time does not count: of 10 seconds, a key after 4
    // leaves 6, however long the handler takes.
    left -= ctx.clock.now() - start;
    kb.dispatch(k, {kb.trace().innermost(), 0, ""});
    kb.setLastKey(k);  // not the handler's own keys (the Esc that left the help)
    if (seconds > 0 && left <= 0) {
      return 0;
    }
  }
}

int H_KEY(Context& ctx, KeySavePair& pair) {
  if (pair.keys.empty()) {
    return -1;
  }
  // A key must be in the pair only once: a second slot for it would stay empty on the first call
  // and take the restored handler away again on the next.
  for (std::size_t i = 0; i < pair.keys.size(); ++i) {
    if (pair.slots.size() <= i) {
      pair.slots.emplace_back();
    }
    if (!pair.keys[i].isNumber()) {
      continue;
    }
    int k = static_cast<int>(pair.keys[i].number());
    if (pair.slots[i]) {
      ctx.keyboard.setHandler(k, pair.slots[i]);  // restore
    } else if (ctx.keyboard.hasHandler(k)) {
      pair.slots[i] = ctx.keyboard.takeHandler(k);  // suspend
    }
  }
  return 0;
}

KeySavePair keyPair(std::initializer_list<int> keys) {
  KeySavePair p;
  for (int k : keys) {
    p.keys.emplace_back(k);
  }
  return p;
}

}  // namespace vok
