/*
 * Shows a framed list of names and recolours the whole box in the highlighted entry's colours as
 * the highlight moves. H_FARBE cleans the names and colours as a pair, sizes the box from what is
 * left, and hands the list to pickList with ZACHFUNC as its callback. ZACHFUNC answers the keys
 * and calls preview when the list is idle. They share one ChooserContext, whose colour list must
 * be set before the first preview. Cleaning has to come before placement, and the box is saved
 * before it is cleared, so that switch 2 can give the screen back.
 */
#include "toolkit/color_chooser.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "list_keys.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/prompts.h"
#include "widgets/pick_list.h"

namespace vok {
using namespace vok::literals;

namespace {

// What a monochrome display shows instead of any entry's colours.
constexpr std::string_view kMonochrome = "W/N,N/W";

// The chooser's context record shared by H_FARBE and ZACHFUNC for one call.
// Coordinates may hold halves after the automatic placement; they are
// truncated only when drawn.
struct ChooserContext {
  double NZEILE_O = 0, NSPALTE_L = 0, NZEILE_U = kLastRow, NSPALTE_R = kLastCol;
  std::string CSCHALTER = "FFFFFF";
  std::optional<double> NTASTZEI, NHINWZEI;
  // Borrowed from the caller's AARRAY, not owned. entryColor follows this pointer on a colour
  // display, so H_FARBE sets it before the first preview.
  const List* colors = nullptr;

  // Switch positions count from 1. H_FARBE pads or cuts a given string to six characters, so i may
  // run from 1 to 6.
  bool sw(int i) const { return CSCHALTER[static_cast<std::size_t>(i - 1)] == 'T'; }
};

int trunc(double d) { return static_cast<int>(d); }

std::string_view trimBlanks(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Case and outer blanks do not count, inner ones do: " w/n" equals "W/N", but "W/N, N/W" differs
// from "W/N,N/W".
bool sameColor(std::string_view a, std::string_view b) {
  return cp437::upper(trimBlanks(a)) == cp437::upper(trimBlanks(b));
}

// The colour text an entry is drawn in on this display.
std::string entryColor(Context& ctx, const ChooserContext& c, int entry) {
  if (!ctx.screen.isColor()) {
    return std::string(kMonochrome);
  }
  // Entries count from 1. The call to text() relies on cleanLists having replaced whatever was not
  // a text.
  return (*c.colors)[static_cast<std::size_t>(entry - 1)].text();
}

// The live preview: the frame in the entry's colours, then every cell inside
// the box given the frame's attribute with its character kept.
void preview(Context& ctx, const ChooserContext& c, int entry) {
  Rect inside{trunc(c.NZEILE_O + 1), trunc(c.NSPALTE_L + 1), trunc(c.NZEILE_U - 1),
              trunc(c.NSPALTE_R - 1)};
  // The copy is the source of the characters for the loop below; its old attributes are not used.
  SavedRect saved = ctx.screen.save(inside);
  Rect box{trunc(c.NZEILE_O), trunc(c.NSPALTE_L), trunc(c.NZEILE_U), trunc(c.NSPALTE_R)};
  ctx.screen.frame(box, parseColorSpec(entryColor(ctx, c, entry)).standard);
  // Reading the attribute back from the corner just framed makes the inside match the frame.
  uint8_t attr = ctx.screen.cell(box.top, box.left).attr;
  int width = inside.right - inside.left + 1;
  // The index runs row by row: with width 10, cell 23 lies in row 2, column 3 of the inside, both
  // from 0. The width test stands first so that a box without inner columns does not divide by
  // zero.
  for (std::size_t i = 0; width > 0 && i < saved.cells.size(); ++i) {
    int r = inside.top + static_cast<int>(i) / width;
    int col = inside.left + static_cast<int>(i) % width;
    ctx.screen.put(r, col, saved.cells[i].ch, attr);
  }
}

int ZACHFUNC(Context& ctx, const ChooserContext& c, int mode, int current) {
  switch (mode) {
    case kPickIdle:
      preview(ctx, c, current);
      return kPickGoOn;
    case kPickAboveFirst:
    case kPickBelowLast:
      return list_keys::wrapAround(ctx, static_cast<PickMode>(mode), c.sw(2));
    case kPickOtherKey: {
      int k = ctx.keyboard.lastKey();
      if (std::optional<PickAnswer> common = list_keys::commonKey(ctx, k)) {
        return *common;
      }
      // The character itself is not needed here, just whether it is a letter or digit; the pick
      // list does the searching.
      return list_keys::chooser(k, list_keys::kLettersAndDigits) ? kPickSearch : kPickGoOn;
    }
    default:
      return kPickGoOn;
  }
}

// Cleans both lists together; 0, or the negative result.
int cleanLists(List& names, List& colors, std::size_t& longest) {
  // Missing colours are filled in first, so that each name slot removed below has a colour slot to
  // remove with it.
  if (colors.size() < names.size()) {
    colors.resize(names.size());
  }
  // The callback keeps the pair in step: if name 2 of 3 is not a text, colour 2 goes too and name
  // 3 keeps its own colour. The slot counts from 1, hence the minus one.
  const int bad = list_keys::cleanItems(names, 1, longest, [&colors](std::size_t slot) {
    colors.erase(colors.begin() + static_cast<long>(slot - 1));
  });
  if (bad < 0) {
    return bad;
  }
  // The names may have been cut at an empty slot, which the callback is not told, so surplus
  // colours are dropped here.
  colors.resize(names.size());
  for (Value& color : colors) {
    // From here on each colour is a text, which sameColor and entryColor depend on.
    if (!color.isText()) {
      color = Value(kDefaultEntryColor);
    }
  }
  return names.empty() ? kMenuNothingToShow : 0;
}

}  // namespace

int H_FARBE(Context& ctx, Value& AARRAY, const ColorChooserArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_FARBE");
  if (!AARRAY.isList() || AARRAY.list().size() < 2 || !AARRAY.list()[0].isList()) {
    return kMenuNothingToShow;
  }
  ChooserContext c;
  c.NZEILE_O = args.top.value_or(0);
  c.NSPALTE_L = args.left.value_or(0);
  c.NZEILE_U = args.bottom.value_or(kLastRow);
  c.NSPALTE_R = args.right.value_or(kLastCol);
  c.NTASTZEI = args.keyHelpRow;
  c.NHINWZEI = args.hintRow;
  if (args.switches) {
    c.CSCHALTER.clear();
    // A short string is filled up with "F" and a long one cut: "tx" becomes "TFFFFF".
    for (std::size_t i = 0; i < 6; ++i) {
      bool on = i < args.switches->size() &&
                cp437::upper(static_cast<uint8_t>((*args.switches)[i])) == 'T';
      c.CSCHALTER.push_back(on ? 'T' : 'F');
    }
  }

  List& names = AARRAY.list()[0].list();
  // A missing colour list is not an error: it starts empty, and cleanLists fills it with the
  // default colours.
  if (!AARRAY.list()[1].isList()) {
    AARRAY.list()[1] = Value(List{});
  }
  List& colors = AARRAY.list()[1].list();
  std::size_t longest = 0;
  if (int bad = cleanLists(names, colors, longest); bad < 0) {
    return bad;
  }
  c.colors = &colors;
  const int count = static_cast<int>(names.size());

  // Placed as a menu without a title: the names, a blank and the frame on
  // each side.
  list_keys::placeBox({c.NZEILE_O, c.NSPALTE_L, c.NZEILE_U, c.NSPALTE_R}, count + 2,
                      static_cast<double>(longest) + 4, c.NTASTZEI, c.NHINWZEI);

  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  const std::string colorsBefore = ctx.screen.colorText();
  const bool keep = c.sw(2);
  Rect box{trunc(c.NZEILE_O), trunc(c.NSPALTE_L), trunc(c.NZEILE_U), trunc(c.NSPALTE_R)};
  SavedRect savedBox;
  if (keep) {
    savedBox = ctx.screen.save(box);
  }

  // Without a preset, or when none matches, entry 1 is highlighted; of equal colours the first one
  // wins.
  int start = 1;
  if (args.preset) {
    for (int i = 1; i <= count; ++i) {
      if (sameColor(colors[static_cast<std::size_t>(i - 1)].text(), *args.preset)) {
        start = i;
        break;
      }
    }
  }
  // The box is emptied before the preview, because preview keeps the characters it finds and would
  // otherwise recolour the old screen contents.
  ctx.screen.setColor(entryColor(ctx, c, start));
  ctx.screen.clear(box);
  ZACHFUNC(ctx, c, 0, start);

  int result = 0;
  // The columns left between frame and blanks: edges 10 and 14 leave 14 - 10 - 3 = 1, which is
  // enough, while 10 and 13 leave none.
  if (c.NSPALTE_R - c.NSPALTE_L - 3 < 1) {
    result = kMenuNoRoom;
  } else {
    if (args.color) {
      // This colour is for the key-help and hint rows; the list gets the entry's colours again
      // before pickList starts.
      ctx.screen.setColor(ctx.screen.isColor() ? std::string_view(*args.color) : kMonochrome);
    }
    std::vector<SavedRect> savedRows;
    if (c.NTASTZEI) {
      int row = trunc(*c.NTASTZEI);
      list_keys::takeRow(ctx, row, keep, savedRows);
      // F2 has no function in the chooser, so the line does not offer it.
      H_CENTS(ctx, row,
              "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchen: <1. Zeichen>"_cp);
    }
    if (c.NHINWZEI) {
      int row = trunc(*c.NHINWZEI);
      list_keys::takeRow(ctx, row, keep, savedRows);
      if (args.hint) {
        H_CENTS(ctx, row, TextView::ofBytes(std::string_view(*args.hint).substr(0, kCols)));
      }
    }

    KeySavePair pair =
        keyPair({key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd, key::kPgUp,
                 key::kPgDn, key::kCtrlLeft, key::kCtrlRight, key::kCtrlHome, key::kCtrlEnd,
                 key::kCtrlPgUp, key::kCtrlPgDn, key::kEsc, key::kReturn, key::kF2, 255});
    H_KEY(ctx, pair);
    ctx.screen.setColor(entryColor(ctx, c, start));
    std::vector<Text> texts;
    texts.reserve(names.size());
    for (const Value& v : names) {
      texts.push_back(Text::ofBytes(v.text()));
    }
    Rect area{trunc(c.NZEILE_O + 1), trunc(c.NSPALTE_L + 2), trunc(c.NZEILE_U - 1),
              trunc(c.NSPALTE_R - 2)};
    PickOptions options;
    options.initialItem = start;
    result = pickList(
        ctx, area, texts, [&](int mode, int item, int) { return ZACHFUNC(ctx, c, mode, item); },
        options);
    // The second call with the same pair gives back the handlers that the first one suspended.
    H_KEY(ctx, pair);
    ctx.screen.setColor(colorsBefore);
    // Last saved goes back first. If key help and hint share a row, the second copy already holds
    // the cleared row, so the first copy must be written last.
    for (auto it = savedRows.rbegin(); it != savedRows.rend(); ++it) {
      ctx.screen.restore(*it);
    }
  }
  if (keep) {
    ctx.screen.restore(savedBox);
  }
  ctx.screen.setColor(colorsBefore);
  ctx.screen.setCursor(cursorRow, cursorCol);
  ctx.screen.setCursorShape(shape);
  return result;
}

}  // namespace vok
