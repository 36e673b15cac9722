/*
 * Shows a framed list on the text screen and lets the user pick an entry, with an optional scroll
 * bar, text search and jumps to marked entries. H_WAHL settles switches, list and box, has
 * XGESTBILD draw the frame and runs pickList, whose callback XACHFUNC answers idle calls and keys;
 * they share one WahlContext. Search and jump do not move the highlight themselves: they set a
 * target and put a key, and while the highlight is off target each idle call has POSITION put
 * another. The switches must be final before the box is placed, since the scroll bar widens it.
 */
#include "toolkit/pick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "list_keys.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "toolkit/prompts.h"
#include "widgets/field_entry.h"
#include "widgets/pick_list.h"

namespace vok {
using namespace vok::literals;

namespace {

constexpr uint8_t kUpArrow = 24, kDownArrow = 25;
constexpr uint8_t kLightShade = 0xB0, kDarkShade = 0xB2;
constexpr uint8_t kVertical = 0xB3, kTeeDown = 0xC2, kTeeUp = 0xC1;
constexpr char kDefaultMarker = '\xAE';  // «

// Hides the trunc of <cmath>, so the result is an int cell: 10.5 becomes 10.
int trunc(double d) { return static_cast<int>(d); }

// The list context record of one H_WAHL call. Coordinates may hold halves;
// they are truncated when drawn.
struct WahlContext {
  Context& ctx;
  double NZEILE_O = 0, NSPALTE_L = 0, NZEILE_U = kLastRow, NSPALTE_R = kLastCol;
  // Six characters once H_WAHL has filled it: five switches, T or F, then the marker. sw() and
  // marker() index it unchecked, so it must be filled before either is called.
  std::string CSCHALTER;
  std::optional<double> NTASTZEI, NHINWZEI;
  std::vector<Text> items;
  int NWEITE = 0;
  double NAKTLAUF = 0, NAKTALT = 0;
  // One flag per entry, true where the last search term was found; H_WAHL sizes it to match items.
  std::vector<bool> ASUCHMODUS;
  // Set only when at least one entry is a hit; otherwise the idle calls would go on putting keys
  // without ever reaching a target.
  bool LSUCH = false;
  std::optional<std::string> CSUCH;
  // Entry a jump is heading for, counted from 1; 0 means none and so matches no entry in target().
  int NSAMMEL = 0;

  bool sw(int i) const { return CSCHALTER[static_cast<std::size_t>(i - 1)] == 'T'; }
  char marker() const { return CSCHALTER[5]; }
  int n() const { return static_cast<int>(items.size()); }
  bool hasMarker(int item) const {
    return items[static_cast<std::size_t>(item - 1)].bytes().find(marker()) != std::string::npos;
  }
  bool target(int item) const {
    return (LSUCH && ASUCHMODUS[static_cast<std::size_t>(item - 1)]) || item == NSAMMEL;
  }
};

// Draws the empty box and returns the width left for the entries, less than 1 when the box is too
// narrow. Columns 0 to 23 leave 20: 24 less two for the frame and a blank on each side. The scroll
// bar and its dividing line take two more.
int XGESTBILD(WahlContext& m) {
  Screen& screen = m.ctx.screen;
  Rect box{trunc(m.NZEILE_O), trunc(m.NSPALTE_L), trunc(m.NZEILE_U), trunc(m.NSPALTE_R)};
  screen.clear(box);
  screen.frame(box);
  if (!m.sw(3)) {
    return trunc(m.NSPALTE_R - m.NSPALTE_L - 3);
  }
  uint8_t a = screen.standard();
  int col = trunc(m.NSPALTE_R - 2);
  screen.put(box.top, col, kTeeDown, a);
  screen.put(box.bottom, col, kTeeUp, a);
  for (int r = box.top + 1; r < box.bottom; ++r) {
    screen.put(r, col, kVertical, a);
  }
  // Two arrows and the slider need three rows inside the frame; a lower box gets only the dividing
  // line.
  if (m.NZEILE_U - m.NZEILE_O > 3) {
    int bar = trunc(m.NSPALTE_R - 1);
    screen.put(trunc(m.NZEILE_O + 1), bar, kUpArrow, a);
    screen.put(trunc(m.NZEILE_O + 2), bar, kDarkShade, a);
    screen.put(trunc(m.NZEILE_U - 1), bar, kDownArrow, a);
    for (int r = trunc(m.NZEILE_O + 3); r <= trunc(m.NZEILE_U - 2); ++r) {
      screen.put(r, bar, kLightShade, a);
    }
  }
  m.NAKTLAUF = m.NZEILE_O + 2;
  return trunc(m.NSPALTE_R - m.NSPALTE_L - 5);
}

// Places the next step of the travelling highlight.
void POSITION(WahlContext& m, int current) {
  Keyboard& kb = m.ctx.keyboard;
  // The last key alone carries the direction of travel from one idle call to the next; the context
  // holds none.
  int last = kb.lastKey();
  int n = m.n();
  bool upward = last == key::kUp || last == key::kPgUp;
  // Down unless the list wraps or the search runs upwards.
  int k = key::kDown;
  // Upwards from the first entry goes to the last, where the next call finds kCtrlPgDn as the last
  // key and so keeps going up. The downward wrap does the same with kCtrlPgUp.
  if (current == 1 && upward) {
    k = key::kCtrlPgDn;
  } else if (current == 1 && last == key::kCtrlPgUp) {
    // from the top after a wrap: on downwards
  } else if (current == n && (last == key::kDown || last == key::kPgDn)) {
    k = key::kCtrlPgUp;
  } else if (upward || (current == n && last == key::kCtrlPgDn)) {
    k = key::kUp;
  }
  // Looks ahead by the box height, frame rows included: single steps if a target lies within it,
  // pages if not. In a box from row 5 to 14 h is 10, so from entry 20 a next target at 28 gives
  // kDown, one at 35 kPgDn.
  int h = trunc(m.NZEILE_U - m.NZEILE_O + 1);
  if (k == key::kUp) {
    bool any = false;
    for (int i = current - 1; i >= std::max(1, current - h) && !any; --i) {
      any = m.target(i);
    }
    if (!any) {
      k = key::kPgUp;
    }
  } else if (k == key::kDown) {
    bool any = false;
    for (int i = current + 1; i <= std::min(n, current + h) && !any; ++i) {
      any = m.target(i);
    }
    if (!any) {
      k = key::kPgDn;
    }
  }
  kb.putKey(k);
}

// Moves on from the current entry so the idle calls can carry the highlight.
void stepOn(WahlContext& m, int current) {
  m.ctx.keyboard.putKey(current == m.n() ? key::kCtrlPgUp : key::kDown);
}

// Asks for the term and flags the entries that contain it, whatever the case of the letters. The
// earlier term is offered again, even after Escape, which ends the search but leaves CSUCH as it
// was.
void searchTerm(WahlContext& m, int current) {
  Context& ctx = m.ctx;
  double h = m.NZEILE_U - m.NZEILE_O - 1;
  double w = m.NWEITE;
  double t = m.NZEILE_O + 1 + (h - 4) / 2;
  // The window may be wider than the list, so that its title fits. With NSPALTE_L 10 and a width
  // of 3, c is 9.5, left 8.5 and right 17.5: the frame stands in columns 8 and 17 and the title
  // fills 9 to 16.
  double c = m.NSPALTE_L + 3 + (w - 10) / 2;
  double left = std::min(m.NSPALTE_L + 2, c - 1);
  double right = std::max(m.NSPALTE_L + w + 1, c + 8);
  Rect box{trunc(t), trunc(left), trunc(t + 3), trunc(right)};
  SavedRect savedBox = ctx.screen.save(box);
  std::optional<SavedRect> savedKeys;
  if (m.NTASTZEI) {
    int row = trunc(*m.NTASTZEI);
    savedKeys = ctx.screen.saveRow(row);
    ctx.screen.clearRow(row);
    H_CENTS(ctx, row,
            "Suchbegriff eingeben oder überschreiben + <Ret.>  Begriffsuche beenden: <Escape>"_cp);
  }
  ctx.screen.clear(box);
  ctx.screen.frame(box);
  ctx.screen.write(trunc(t + 1), trunc(c), "Suchtext"_cp);
  int length = trunc(std::min(w, right - left - 1));
  if (!m.CSUCH) {
    m.CSUCH = std::string(static_cast<std::size_t>(std::max(0, length)), ' ');
  }
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kNormal);
  FieldEntry entry(ctx, trunc(t + 2), trunc(std::max(m.NSPALTE_L + 2, left + 1)), Value(*m.CSUCH),
                   std::string(static_cast<std::size_t>(std::max(1, length)), 'X'), std::nullopt,
                   "CSUCH");
  EntryResult r = entry.run();
  ctx.screen.setCursorShape(shape);
  if (r.lastKey != key::kEsc && r.value.isText()) {
    m.CSUCH = r.value.text();
  }
  std::string term = m.CSUCH ? *m.CSUCH : std::string();
  // Only the outer blanks go, as they may be mere padding of the field; blanks inside the term
  // must match.
  auto b = term.find_first_not_of(' ');
  auto e = term.find_last_not_of(' ');
  term = b == std::string::npos ? std::string() : term.substr(b, e - b + 1);
  if (r.lastKey == key::kEsc || term.empty()) {
    m.LSUCH = false;
    ctx.sound.tone(2220, 1);
  } else {
    term = cp437::upper(term);
    bool any = false;
    for (int i = 1; i <= m.n(); ++i) {
      bool hit = cp437::upper(m.items[static_cast<std::size_t>(i - 1)].bytes()).find(term) !=
                 std::string::npos;
      // Written for hits and misses alike, so that no flag of an earlier search survives.
      m.ASUCHMODUS[static_cast<std::size_t>(i - 1)] = hit;
      any = any || hit;
    }
    m.LSUCH = any;
    if (any) {
      if (!m.ASUCHMODUS[static_cast<std::size_t>(current - 1)]) {
        stepOn(m, current);
      }
    } else {
      ctx.sound.tone(220, 3);
    }
  }
  ctx.screen.restore(savedBox);
  if (savedKeys) {
    ctx.screen.restore(*savedKeys);
  }
}

// Looks for the next marked entry below the current one, then from the top. With 10 entries and
// entry 4 current the order is 5 to 10, 1 to 3. Entry 4 is left out, so if it alone is marked, the
// tone sounds and nothing moves.
void collectiveJump(WahlContext& m, int current) {
  m.NSAMMEL = 0;
  for (int i = current + 1; i <= m.n() && m.NSAMMEL == 0; ++i) {
    if (m.hasMarker(i)) {
      m.NSAMMEL = i;
    }
  }
  for (int i = 1; i < current && m.NSAMMEL == 0; ++i) {
    if (m.hasMarker(i)) {
      m.NSAMMEL = i;
    }
  }
  if (m.NSAMMEL == 0) {
    m.ctx.sound.tone(220, 3);
    return;
  }
  stepOn(m, current);
  // A search still active would carry the highlight away from the marked entry on arrival, unless
  // that were a hit too.
  m.LSUCH = false;
}

int XACHFUNC(WahlContext& m, int mode, int current) {
  Context& ctx = m.ctx;
  switch (mode) {
    case kPickIdle: {
      if (m.sw(3)) {
        // With the box in rows 0 to 24 span is 21, and entry 50 of 100 gives p = 11, row 12. The
        // first entry gives row 2, just below the upper arrow, and the last row 22, just above the
        // lower one.
        double span = m.NZEILE_U - m.NZEILE_O - 3;
        double p = std::floor(static_cast<double>(current) / m.n() * span + 0.5);
        if (current == 1 || p < 1) {
          p = 1;
        }
        if (p > m.NZEILE_U - m.NZEILE_O - 1) {
          p = span;
        }
        m.NAKTLAUF = m.NZEILE_O + 1 + p;
        if (m.NAKTLAUF != m.NAKTALT) {
          int bar = trunc(m.NSPALTE_R - 1);
          uint8_t a = ctx.screen.standard();
          ctx.screen.put(trunc(m.NAKTALT), bar, kLightShade, a);
          ctx.screen.put(trunc(m.NAKTLAUF), bar, kDarkShade, a);
          m.NAKTALT = m.NAKTLAUF;
        }
      }
      // A jump goes before a search and is over on arrival. LSUCH stays set, so later moves onto
      // an entry that is not a hit are carried on as well.
      if (m.NSAMMEL > 0) {
        if (current != m.NSAMMEL) {
          POSITION(m, current);
        } else {
          m.NSAMMEL = 0;
        }
      } else if (m.LSUCH && !m.ASUCHMODUS[static_cast<std::size_t>(current - 1)]) {
        POSITION(m, current);
      }
      return kPickGoOn;
    }
    case kPickAboveFirst:
    case kPickBelowLast:
      return list_keys::wrapAround(ctx, static_cast<PickMode>(mode), m.sw(1));
    case kPickOtherKey: {
      int k = ctx.keyboard.lastKey();
      if (k == key::kReturn) {
        // A marked entry cannot be chosen; Return on it leaves the list open.
        if (m.hasMarker(current)) {
          ctx.sound.tone(220, 3);
          return kPickGoOn;
        }
        return kPickChoose;
      }
      if (k == key::kEsc) {
        return kPickEnd;
      }
      if (list_keys::homeOrEnd(ctx, k)) {
        return kPickGoOn;
      }
      if (key::isCharacter(k)) {
        return list_keys::chooser(k, list_keys::kMenuChoosers) ? kPickSearch : kPickGoOn;
      }
      if (k == key::kF2 && m.sw(4)) {
        searchTerm(m, current);
      } else if (k == key::kF3 && m.sw(5)) {
        collectiveJump(m, current);
      }
      return kPickGoOn;
    }
    default:
      return kPickGoOn;
  }
}

}  // namespace

int H_WAHL(Context& ctx, Value& AARRAY, const PickArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_WAHL");
  WahlContext m{.ctx = ctx};
  if (!AARRAY.isList()) {
    return kMenuNothingToShow;
  }
  m.NZEILE_O = args.top.value_or(0);
  m.NSPALTE_L = args.left.value_or(0);
  m.NZEILE_U = args.bottom.value_or(kLastRow);
  m.NSPALTE_R = args.right.value_or(kLastCol);
  m.NTASTZEI = args.keyHelpRow;
  m.NHINWZEI = args.hintRow;
  if (!args.switches) {
    m.CSCHALTER = std::string("FFFFF") + kDefaultMarker;
  } else {
    const std::string& s = *args.switches;
    for (std::size_t i = 0; i < 5; ++i) {
      // Missing or other characters count as F: "tx" becomes TFFFF and the default marker.
      bool on = i < s.size() && cp437::upper(static_cast<uint8_t>(s[i])) == 'T';
      m.CSCHALTER.push_back(on ? 'T' : 'F');
    }
    m.CSCHALTER.push_back(s.size() >= 6 ? s[5] : kDefaultMarker);
  }

  // Clean the list as the menu does without a title.
  List& items = AARRAY.list();
  std::size_t longest = 0;
  if (int bad = list_keys::cleanItems(items, 1, longest); bad < 0) {
    return bad;
  }
  const bool anyMarker = std::any_of(items.begin(), items.end(), [&m](const Value& v) {
    return v.text().find(m.marker()) != std::string::npos;
  });
  if (!anyMarker) {
    // Without a marked entry F3 has nowhere to go, so neither the key nor its help text is
    // offered.
    m.CSCHALTER[4] = 'F';
  }
  if (items.empty()) {
    return kMenuNothingToShow;
  }
  if (items.size() == 1) {
    m.CSCHALTER[2] = 'F';
  }
  m.items.reserve(items.size());
  for (const Value& v : items) {
    m.items.push_back(Text::ofBytes(v.text()));
  }
  m.ASUCHMODUS.assign(items.size(), false);

  std::optional<ColorGuard> colorGuard;
  if (args.color) {
    colorGuard.emplace(ctx.screen, ctx.screen.isColor() ? *args.color : "w/n,n/w");
  }

  // Two rows go to the frame, and four columns, or six with the scroll bar, to what XGESTBILD
  // takes off again: a longest entry of 20 asks for 24 or 26 columns.
  list_keys::placeBox({m.NZEILE_O, m.NSPALTE_L, m.NZEILE_U, m.NSPALTE_R},
                      static_cast<double>(items.size()) + 2,
                      static_cast<double>(longest) + (m.sw(3) ? 6 : 4), m.NTASTZEI, m.NHINWZEI);
  // The row where XGESTBILD draws the first slider; it has to follow placeBox, which settles the
  // coordinates.
  m.NAKTALT = m.NZEILE_O + 2;

  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  bool keep = m.sw(2);
  Rect box{trunc(m.NZEILE_O), trunc(m.NSPALTE_L), trunc(m.NZEILE_U), trunc(m.NSPALTE_R)};
  SavedRect savedBox;
  if (keep) {
    savedBox = ctx.screen.save(box);
  }
  int result = 0;
  m.NWEITE = XGESTBILD(m);
  if (m.NWEITE < 1) {
    // No early return here, as the screen, colours and cursor still have to be put back below.
    result = kMenuNoRoom;
  } else {
    std::vector<SavedRect> savedRows;
    if (m.NTASTZEI) {
      int row = trunc(*m.NTASTZEI);
      list_keys::takeRow(ctx, row, keep, savedRows);
      TextView help =
          m.sw(4)
              ? (m.sw(5)
                     ? "Wählen: <Ret>  Abbr.: <Esc>  Scroll.: <Curs>  Suchbegr.: <F2>  Sammelbegr.: <F3>"_cp
                     : "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchbegriff: <F2>"_cp)
              : (m.sw(5)
                     ? "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Sammelbegriff: <F3>"_cp
                     : "Wählen: <Return>  Abbr.: <Escape>  Scrollen: <Cursor>  Suchen: <1. Zeichen>"_cp);
      H_CENTS(ctx, row, help);
    }
    if (m.NHINWZEI) {
      int row = trunc(*m.NHINWZEI);
      list_keys::takeRow(ctx, row, keep, savedRows);
      if (args.hint) {
        H_CENTS(ctx, row, TextView::ofBytes(std::string_view(*args.hint).substr(0, kCols)));
      }
    }
    KeySavePair pair =
        keyPair({key::kUp, key::kDown, key::kLeft, key::kRight, key::kHome, key::kEnd, key::kPgUp,
                 key::kPgDn, key::kCtrlLeft, key::kCtrlRight, key::kCtrlHome, key::kCtrlEnd,
                 key::kCtrlPgUp, key::kCtrlPgDn, key::kEsc, key::kReturn, key::kF2, key::kF3});
    // Suspends the handlers of these keys so that they do not act while the list is open; the
    // second call with the same pair puts them back.
    H_KEY(ctx, pair);
    bool status = ctx.keyboard.entry().statusLine;
    ctx.keyboard.entry().statusLine = false;
    Rect area{trunc(m.NZEILE_O + 1), trunc(m.NSPALTE_L + 2), trunc(m.NZEILE_U - 1),
              trunc(m.NSPALTE_L + m.NWEITE + 1)};
    result = pickList(ctx, area, m.items,
                      [&](int mode, int item, int) { return XACHFUNC(m, mode, item); });
    ctx.keyboard.entry().statusLine = status;
    H_KEY(ctx, pair);
    // Newest first: if both texts share a row, the second copy may hold the help text, and the
    // first, with the original row, must go back last.
    for (auto it = savedRows.rbegin(); it != savedRows.rend(); ++it) {
      ctx.screen.restore(*it);
    }
  }
  if (keep) {
    ctx.screen.restore(savedBox);
  }
  colorGuard.reset();
  ctx.screen.setCursor(cursorRow, cursorCol);
  ctx.screen.setCursorShape(shape);
  return result;
}

int standardPick(Context& ctx, Value& list, const std::string& switches, bool keyHelp,
                 const std::string& hint, const std::string& color) {
  PickArgs a;
  a.top = a.left = a.right = 100;
  // Leaves row 23 to the hint and row 24 to the key help.
  a.bottom = 22;
  a.switches = switches;
  if (keyHelp) {
    a.keyHelpRow = 24;
  }
  a.hintRow = 23;
  a.hint = hint;
  a.color = color;
  return H_WAHL(ctx, list, a);
}

}  // namespace vok
