/*
 * Runs a framed vertical menu over a caller's list, and separately a message box with a row of
 * buttons. H_MENUE cleans the list, places the box, has YGESTBILD draw it, drawRows fill the rows
 * around it, and chooseItem run pickList with YACHFUNC as callback. These steps share one
 * MenuContext that points into the caller's lists. Their order matters: size and item count are
 * worked out while the title is still in the list, and drawRows then removes it, so that item
 * numbers start at the first real item. WINMENU uses none of this and has its own key loop.
 */
#include "toolkit/menu.h"

#include <cmath>
#include <vector>

#include "list_keys.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/geometry.h"
#include "toolkit/prompts.h"
#include "widgets/pick_list.h"

namespace vok {
using namespace vok::literals;

namespace {

// The menu context record shared by H_MENUE, YGESTBILD and YACHFUNC for one
// call. Coordinates may hold halves; they are truncated when drawn.
struct MenuContext {
  double NZEILE_O = 0, NSPALTE_L = 0, NZEILE_U = kLastRow, NSPALTE_R = kLastCol;
  std::string CSCHALTER = "FFFFFF";
  std::optional<double> NTASTZEI, NHINWZEI;
  // Top edge of the frame: two rows below NZEILE_O with a title, otherwise the same row.
  double NZEILO = 0;
  // Number of items without the title. It is at least 1 once cleaning has succeeded, which the
  // division in YACHFUNC needs.
  int NARRLAENG = 0;
  // Row of the scroll bar's slider, set by YGESTBILD and moved by YACHFUNC, which must know the
  // old row to wipe it.
  double NAKTLAUF = 0;
  // The item that was highlighted when a first letter was typed; it has meaning while LABBRUCH is
  // set.
  int NELEMALT = 0;
  // Set while a first-letter search is under way whose target is to be chosen without Return.
  bool LABBRUCH = false;
  // Both pointers lead into the caller's AARRAY, so entries erased through them are gone for the
  // caller too.
  List* items = nullptr;
  List* hints = nullptr;

  bool sw(MenuSwitch i) const { return CSCHALTER[static_cast<std::size_t>(i - 1)] == 'T'; }
  void setSwitch(MenuSwitch i, bool on) {
    CSCHALTER[static_cast<std::size_t>(i - 1)] = on ? 'T' : 'F';
  }
};

constexpr uint8_t kUpArrow = 24, kDownArrow = 25;
constexpr uint8_t kLightShade = 0xB0, kDarkShade = 0xB2;
constexpr uint8_t kVertical = 0xB3, kTeeDown = 0xC2, kTeeUp = 0xC1;

// Draws the empty box and returns the columns left for the item texts; below 1 there is no room.
// Edges 10 and 30 give 20 - 3 = 17 columns, or 20 - 5 = 15 with a scroll bar, which takes a
// dividing line and the bar itself.
int YGESTBILD(Context& ctx, MenuContext& m) {
  Rect box{cellOf(m.NZEILO), cellOf(m.NSPALTE_L), cellOf(m.NZEILE_U), cellOf(m.NSPALTE_R)};
  ctx.screen.clear(box);
  ctx.screen.frame(box);
  if (!m.sw(kScrollBar)) {
    return cellOf(m.NSPALTE_R - m.NSPALTE_L - 3);
  }
  uint8_t a = ctx.screen.standard();
  int col = cellOf(m.NSPALTE_R - 2);
  ctx.screen.put(box.top, col, kTeeDown, a);
  ctx.screen.put(box.bottom, col, kTeeUp, a);
  for (int r = box.top + 1; r < box.bottom; ++r) {
    ctx.screen.put(r, col, kVertical, a);
  }
  // Two arrows and the slider need three inner rows, so the edges must lie more than 3 apart. At
  // exactly 4 the loop for the shaded track does nothing.
  if (m.NZEILE_U - m.NZEILO > 3) {
    int bar = cellOf(m.NSPALTE_R - 1);
    ctx.screen.put(cellOf(m.NZEILO + 1), bar, kUpArrow, a);
    ctx.screen.put(cellOf(m.NZEILO + 2), bar, kDarkShade, a);
    ctx.screen.put(cellOf(m.NZEILE_U - 1), bar, kDownArrow, a);
    for (int r = cellOf(m.NZEILO + 3); r <= cellOf(m.NZEILE_U - 2); ++r) {
      ctx.screen.put(r, bar, kLightShade, a);
    }
  }
  // Must name the row where the dark cell was just put, because the first idle call of YACHFUNC
  // overwrites this row with the track shade.
  m.NAKTLAUF = m.NZEILO + 2;
  return cellOf(m.NSPALTE_R - m.NSPALTE_L - 5);
}

// REQUIRES: NHINWZEI is set. The row is cleared first, so an item without a hint text leaves it
// blank instead of showing the previous hint.
void showHint(Context& ctx, const MenuContext& m, int item) {
  int row = cellOf(*m.NHINWZEI);
  ctx.screen.clearRow(row);
  // The hint list may be shorter than the item list.
  if (item >= 1 && item <= static_cast<int>(m.hints->size())) {
    const Value& h = (*m.hints)[static_cast<std::size_t>(item - 1)];
    if (h.isText()) {
      H_CENTS(ctx, row, TextView::ofBytes(h.text()));
    }
  }
}

// The callback of pickList: it moves the slider and hint when idle, and turns keys into answers.
// `current` counts from 1 without the title.
int YACHFUNC(Context& ctx, MenuContext& m, PickMode mode, int current) {
  switch (mode) {
    case kPickIdle: {
      if (m.sw(kScrollBar)) {
        int bar = cellOf(m.NSPALTE_R - 1);
        uint8_t a = ctx.screen.standard();
        ctx.screen.put(cellOf(m.NAKTLAUF), bar, kLightShade, a);
        double span = m.NZEILE_U - m.NZEILO - 3;
        // Scales the item number to the track and rounds to the nearest row. With edges 4 and 14
        // the span is 7: item 10 of 20 gives floor(3.5 + 0.5) = 4, so row 9, and item 20 gives 7,
        // so row 12, just above the down arrow.
        double p = std::floor(static_cast<double>(current) / m.NARRLAENG * span + 0.5);
        // Position 1 is the row under the up arrow; a smaller value would overwrite the arrow in a
        // long list.
        if (current == 1 || p < 1) {
          p = 1;
        }
        if (p > m.NZEILE_U - m.NZEILO - 1) {
          p = span;
        }
        m.NAKTLAUF = m.NZEILO + 1 + p;
        ctx.screen.put(cellOf(m.NAKTLAUF), bar, kDarkShade, a);
      }
      if (m.NHINWZEI) {
        showHint(ctx, m, current);
      }
      // After a typed first letter, a highlight that has moved means the search found an item, and
      // that item is chosen. If it has not moved, the flag is dropped below, so that a later
      // cursor key does not choose by accident.
      if (m.LABBRUCH && current != m.NELEMALT) {
        return kPickChoose;
      }
      m.LABBRUCH = false;
      return kPickGoOn;
    }
    case kPickAboveFirst:
    case kPickBelowLast:
      return list_keys::wrapAround(ctx, mode, m.sw(kWrapAround));
    case kPickOtherKey: {
      int k = ctx.keyboard.lastKey();
      if (std::optional<PickAnswer> common = list_keys::commonKey(ctx, k)) {
        return *common;
      }
      if (auto c = list_keys::chooser(k, list_keys::kMenuChoosers)) {
        if (m.sw(kFirstLetterChooses)) {
          const Value& item = (*m.items)[static_cast<std::size_t>(current - 1)];
          // When the highlighted item already starts with the typed character it is chosen at
          // once, without searching on to another item with the same letter.
          if (item.isText() && !item.text().empty() && item.text()[0] == *c) {
            return kPickChoose;
          }
          // The choice is left to the idle branch, which compares the highlight with NELEMALT once
          // the search is over.
          m.LABBRUCH = true;
          m.NELEMALT = current;
        }
        return kPickSearch;
      }
      return kPickGoOn;
    }
    default:
      return kPickGoOn;
  }
}

// The switches as given, each position "T" or "F"; absent positions are off.
std::string normalSwitches(const std::string& given) {
  // "ft" becomes "FTFFFF"; characters after the sixth are ignored. The fixed length is what lets
  // sw and setSwitch index without a check.
  std::string out;
  for (std::size_t i = 0; i < kMenuSwitchCount; ++i) {
    bool on = i < given.size() && cp437::upper(static_cast<uint8_t>(given[i])) == 'T';
    out.push_back(on ? 'T' : 'F');
  }
  return out;
}

// Cuts the item list at its first empty slot and drops what is not a text;
// the title (when there is one) stays. Returns the longest item text, or a
// negative menu result.
int cleanItems(List& items, bool title, std::size_t& longest) {
  // With a title, cleaning starts at slot 2, so the title is neither checked nor counted in
  // `longest`, and a long title does not widen the box.
  const std::size_t first = title ? 2 : 1;
  longest = 0;
  if (int bad = list_keys::cleanItems(items, first, longest); bad < 0) {
    return bad;
  }
  // A list that holds just its title counts as having nothing to show.
  return items.size() < first ? kMenuNothingToShow : 0;
}

// Clears `row` (saving it first when the menu restores the screen).
void takeRow(Context& ctx, const MenuContext& m, int row, std::vector<SavedRect>& saved) {
  list_keys::takeRow(ctx, row, m.sw(kSaveAndRestore), saved);
}

// The title, key-help and hint rows around the box. The title leaves the
// item list (and its hint the hint list).
void drawRows(Context& ctx, MenuContext& m, std::vector<SavedRect>& saved) {
  List& items = *m.items;
  List& hints = *m.hints;
  if (m.sw(kTitle)) {
    if (m.sw(kSaveAndRestore)) {
      // The row is saved but not cleared: the title changes its own cells and leaves the rest of
      // the row standing.
      saved.push_back(ctx.screen.saveRow(cellOf(m.NZEILE_O)));
    }
    if (items[0].isText()) {
      H_CENTS(ctx, cellOf(m.NZEILE_O), TextView::ofBytes(items[0].text()));
    }
    // From here on item n of the pick list is entry n - 1 of both lists, which showHint and
    // YACHFUNC rely on.
    items.erase(items.begin());
    if (!hints.empty()) {
      hints.erase(hints.begin());
    }
  }
  // placeBox has already reset a row that the box covers, so neither this row nor the hint row is
  // written over the box.
  if (m.NTASTZEI) {
    int row = cellOf(*m.NTASTZEI);
    takeRow(ctx, m, row, saved);
    H_CENTS(
        ctx, row,
        m.sw(kFirstLetterChooses)
            ? "Wählen: <Return> <1.Zeichen>   Abbrechen: <Escape>   Scrollen: <Cursor> <Bild>"_cp
            : "Wählen: <Return>  Abbrechen: <Escape>  Scrollen: <Cursor>  Suchen: <1.Zeichen>"_cp);
  }
  if (m.NHINWZEI) {
    int row = cellOf(*m.NHINWZEI);
    takeRow(ctx, m, row, saved);
    // This is the first item's hint even when another item is preselected; YACHFUNC replaces it
    // with that of the highlighted item.
    if (!hints.empty() && hints[0].isText()) {
      H_CENTS(ctx, row, TextView::ofBytes(hints[0].text()));
    }
  }
}

// The pick list over the items, with the menu's own keys; returns its result.
int chooseItem(Context& ctx, MenuContext& m, int width, const std::optional<double>& preselect) {
  int initial = 1;
  // A preselection outside 1 to NARRLAENG falls back to item 1; a fraction is cut off, so 2.7
  // means item 2.
  if (preselect && *preselect >= 1 && *preselect <= m.NARRLAENG) {
    initial = static_cast<int>(*preselect);
  }
  KeySavePair pair = keyPair({key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kCtrlPgUp,
                              key::kCtrlPgDn, key::kEsc, key::kReturn, key::kHome, key::kEnd});
  // Program-wide handlers on these keys are suspended so that the list receives the keys itself.
  // The same pair must go through H_KEY again after pickList, or the handlers stay suspended.
  H_KEY(ctx, pair);
  ctx.keyboard.discard();

  std::vector<Text> texts;
  texts.reserve(m.items->size());
  for (const Value& v : *m.items) {
    texts.emplace_back(TextView::ofBytes(v.text()));
  }
  // The text starts after the frame and one blank. With left edge 10 and width 17 it fills columns
  // 12 to 28, leaving 29 blank and the frame at 30.
  Rect area{cellOf(m.NZEILO + 1), cellOf(m.NSPALTE_L + 2), cellOf(m.NZEILE_U - 1),
            cellOf(m.NSPALTE_L + width + 1)};
  PickOptions options;
  options.initialItem = initial;
  int result = pickList(
      ctx, area, texts,
      [&](PickMode mode, int item, int /*row*/) { return YACHFUNC(ctx, m, mode, item); }, options);
  H_KEY(ctx, pair);
  return result;
}

}  // namespace

int H_MENUE(Context& ctx, Value& AARRAY, const MenuArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_MENUE");
  // Both halves of the pair must be lists, as they are used through pointers later on; nothing has
  // been drawn or changed at this point.
  if (!AARRAY.isList() || AARRAY.list().size() < 2 || !AARRAY.list()[0].isList() ||
      !AARRAY.list()[1].isList()) {
    return kMenuNothingToShow;
  }
  MenuContext m;
  m.NZEILE_O = args.top.value_or(0);
  m.NSPALTE_L = args.left.value_or(0);
  m.NZEILE_U = args.bottom.value_or(kLastRow);
  m.NSPALTE_R = args.right.value_or(kLastCol);
  m.NTASTZEI = args.keyHelpRow;
  m.NHINWZEI = args.hintRow;
  if (args.switches) {
    m.CSCHALTER = normalSwitches(*args.switches);
  }
  List& items = AARRAY.list()[0].list();
  m.items = &items;
  m.hints = &AARRAY.list()[1].list();
  const bool title = m.sw(kTitle);

  std::size_t longest = 0;
  if (int r = cleanItems(items, title, longest); r < 0) {
    return r;
  }
  // The count still includes the title. This has to happen before placement, because a scroll bar
  // makes the box two columns wider.
  if (items.size() == (title ? 2U : 1U)) {
    m.setSwitch(kScrollBar, false);  // one item needs no scroll bar
  }

  std::optional<ColorGuard> colorGuard;
  if (args.color) {
    colorGuard.emplace(ctx.screen, ctx.screen.isColor() ? *args.color : "w/n,n/w");
  }
  // Rows: the items and the frame, and one more below a title. Columns:
  // the longest item, a blank and the frame on each side, and the scroll
  // bar's two.
  list_keys::placeBox({m.NZEILE_O, m.NSPALTE_L, m.NZEILE_U, m.NSPALTE_R},
                      static_cast<double>(items.size()) + (title ? 3 : 2),
                      static_cast<double>(longest) + (m.sw(kScrollBar) ? 6 : 4), m.NTASTZEI,
                      m.NHINWZEI);
  // The title row and a free row come above the frame. A title and 5 items make 6 + 3 = 9 rows:
  // title, gap, two frame rows and five items.
  m.NZEILO = title ? m.NZEILE_O + 2 : m.NZEILE_O;
  m.NARRLAENG = static_cast<int>(items.size()) - (title ? 1 : 0);

  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  const bool keep = m.sw(kSaveAndRestore);
  // Starts at the frame, not at the title; drawRows saves the title row separately.
  Rect box{cellOf(m.NZEILO), cellOf(m.NSPALTE_L), cellOf(m.NZEILE_U), cellOf(m.NSPALTE_R)};
  SavedRect savedBox;
  if (keep) {
    savedBox = ctx.screen.save(box);
  }

  // This result stands when YGESTBILD finds no room; the title then stays in the caller's list,
  // because drawRows is skipped.
  int result = kMenuNoRoom;
  int width = YGESTBILD(ctx, m);
  if (width >= 1) {
    std::vector<SavedRect> savedRows;
    drawRows(ctx, m, savedRows);
    result = chooseItem(ctx, m, width, args.preselect);
    // Restored in reverse, so that a row saved twice ends with its first, untouched contents.
    for (auto it = savedRows.rbegin(); it != savedRows.rend(); ++it) {
      ctx.screen.restore(*it);
    }
  }
  if (keep) {
    ctx.screen.restore(savedBox);
  }
  colorGuard.reset();
  ctx.screen.setCursorShape(shape);
  ctx.screen.setCursor(cursorRow, cursorCol);
  return result;
}

// The switches save the screen, take the first entry as title and let a first letter choose,
// without wrapping or a scroll bar. With `bottom` 22, a title and 5 items, rows 0 to 22 have 23 -
// 9 = 14 to spare, so the box is centred on rows 7 to 15.
int standardMenu(Context& ctx, Value& pair, int bottom, int preselect, const std::string& color) {
  MenuArgs a;
  a.top = kAutomatic;
  a.left = kAutomatic;
  a.bottom = bottom;
  a.right = kAutomatic;
  a.switches = "FTFTT";
  a.preselect = preselect;
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.color = color;
  return H_MENUE(ctx, pair, a);
}

int WINMENU(Context& ctx, TextView message, TextView choice1, std::optional<TextView> choice2,
            std::optional<TextView> choice3, std::optional<TextView> choice4,
            std::optional<std::string_view> color) {
  ActiveFunction active(ctx.keyboard.trace(), "WINMENU");
  std::vector<TextView> lines;
  std::size_t start = 0;
  while (true) {
    auto semi = message.bytes().find(';', start);
    // Empty parts are kept as blank lines: "A;;B" gives three lines. An empty message still gives
    // one line.
    lines.push_back(message.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) {
      break;
    }
    start = semi + 1;
  }
  std::vector<TextView> buttons{choice1};
  // Absent choices leave no gap in the numbering: with choice2 missing, choice3 is button 2 and
  // returns 2.
  for (const auto& c : {choice2, choice3, choice4}) {
    if (c) {
      buttons.push_back(*c);
    }
  }
  int total = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Three columns separate neighbouring buttons: widths 2 and 4 make 2 + 3 + 4 = 9.
    total += static_cast<int>(buttons[i].size()) + (i > 0 ? 3 : 0);
  }
  int w = total;
  for (const auto& l : lines) {
    w = std::max(w, static_cast<int>(l.size()));
  }
  // Besides the message lines there are two frame rows, a blank row and the button row; across, a
  // frame and a blank column on each side.
  int height = static_cast<int>(lines.size()) + 4, widthAll = w + 4;
  int top = (kRows - height) / 2, left = (kCols - widthAll) / 2;
  Rect win{top, left, top + height - 1, left + widthAll - 1};

  std::string spec = color ? std::string(*color) : (ctx.screen.isColor() ? "W/R, W/B" : "N/W, W/N");
  ColorGuard guard(ctx.screen, spec);
  // Must come before the box is cleared, as this copy is what the end of the function puts back.
  SavedRect saved = ctx.screen.save(win);
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  ctx.screen.clear(win);
  ctx.screen.frame(win);
  // Inside the frame one blank column on each side; w columns remain.
  int usable = w;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int col = left + 2 + (usable - static_cast<int>(lines[i].size())) / 2;
    ctx.screen.write(top + 1 + static_cast<int>(i), col, lines[i]);
  }
  int buttonRow = top + 2 + static_cast<int>(lines.size());
  std::vector<int> cols;
  // When the buttons set the width, the bracket is -1 and the division cuts it to 0, so they start
  // in the first usable column. With 20 columns and a total of 9 they start 5 columns in.
  int col = left + 2 + (usable - 1 - total) / 2;
  for (const auto& b : buttons) {
    cols.push_back(col);
    col += static_cast<int>(b.size()) + 3;
  }
  // `current` counts buttons from 0, `result` from 1, so that 0 is left for Esc.
  int current = 0, result = 0;
  while (true) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      uint8_t a = static_cast<int>(i) == current ? ctx.screen.enhanced() : ctx.screen.standard();
      ctx.screen.write(buttonRow, cols[i], buttons[i], a);
    }
    int k = ctx.keyboard.waitKey();
    // A key that a program-wide handler took is not used as a menu key as well; the loop draws the
    // buttons again and waits on.
    if (ctx.keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, ""})) {
      continue;
    }
    int n = static_cast<int>(buttons.size());
    if (k == key::kRight || k == key::kTab || k == key::kDown) {
      current = (current + 1) % n;
    }
    if (k == key::kLeft || k == key::kShiftTab || k == key::kUp) {
      // Adding n keeps the left side from going below zero: from button 0 of 3, (0 + 3 - 1) % 3 is
      // 2, the last one.
      current = (current + n - 1) % n;
    }
    if (k == key::kHome) {
      current = 0;
    }
    if (k == key::kEnd) {
      current = n - 1;
    }
    if (k == key::kReturn) {
      result = current + 1;
      break;
    }
    if (k == key::kEsc) {
      break;
    }
    if (key::isCharacter(k)) {
      // A button's first letter chooses it, as on a choice bar.
      for (int i = 0; i < n; ++i) {
        // An empty button text has no first letter to compare, so it is passed over.
        if (!buttons[static_cast<std::size_t>(i)].empty() &&
            cp437::upper(static_cast<uint8_t>(buttons[static_cast<std::size_t>(i)][0])) ==
                cp437::upper(static_cast<uint8_t>(k))) {
          result = i + 1;
        }
      }
      // Still 0 means that no button starts with this character, and the loop waits for the next
      // key.
      if (result != 0) {
        break;
      }
    }
  }
  ctx.screen.restore(saved);
  ctx.screen.setCursorShape(shape);
  return result;
}

}  // namespace vok
