#include "toolkit/menu.h"

#include <cmath>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "widgets/pick_list.h"
#include "toolkit/prompts.h"

namespace vok {
using namespace vok::literals;

namespace {

// The menu context record shared by H_MENUE, YGESTBILD and YACHFUNC for one
// call. Coordinates may hold halves; they are truncated when drawn.
struct MenuContext {
  double NZEILE_O = 0, NSPALTE_L = 0, NZEILE_U = kLastRow, NSPALTE_R = kLastCol;
  std::string CSCHALTER = "FFFFFF";
  std::optional<double> NTASTZEI, NHINWZEI;
  double NZEILO = 0;
  int NARRLAENG = 0;
  double NAKTLAUF = 0;
  int NELEMALT = 0;
  bool LABBRUCH = false;
  List* items = nullptr;
  List* hints = nullptr;

  bool sw(int i) const { return CSCHALTER[static_cast<std::size_t>(i - 1)] == 'T'; }
};

int trunc(double d) { return static_cast<int>(d); }

constexpr uint8_t kUpArrow = 24, kDownArrow = 25;
constexpr uint8_t kLightShade = 0xB0, kDarkShade = 0xB2;
constexpr uint8_t kVertical = 0xB3, kTeeDown = 0xC2, kTeeUp = 0xC1;

int YGESTBILD(Context& ctx, MenuContext& m) {
  Rect box{trunc(m.NZEILO), trunc(m.NSPALTE_L), trunc(m.NZEILE_U), trunc(m.NSPALTE_R)};
  ctx.screen.clear(box);
  ctx.screen.frame(box);
  if (!m.sw(3)) {
    return trunc(m.NSPALTE_R - m.NSPALTE_L - 3);
  }
  uint8_t a = ctx.screen.standard();
  int col = trunc(m.NSPALTE_R - 2);
  ctx.screen.put(box.top, col, kTeeDown, a);
  ctx.screen.put(box.bottom, col, kTeeUp, a);
  for (int r = box.top + 1; r < box.bottom; ++r) {
    ctx.screen.put(r, col, kVertical, a);
  }
  if (m.NZEILE_U - m.NZEILO > 3) {
    int bar = trunc(m.NSPALTE_R - 1);
    ctx.screen.put(trunc(m.NZEILO + 1), bar, kUpArrow, a);
    ctx.screen.put(trunc(m.NZEILO + 2), bar, kDarkShade, a);
    ctx.screen.put(trunc(m.NZEILE_U - 1), bar, kDownArrow, a);
    for (int r = trunc(m.NZEILO + 3); r <= trunc(m.NZEILE_U - 2); ++r) {
      ctx.screen.put(r, bar, kLightShade, a);
    }
  }
  m.NAKTLAUF = m.NZEILO + 2;
  return trunc(m.NSPALTE_R - m.NSPALTE_L - 5);
}

void showHint(Context& ctx, const MenuContext& m, int item) {
  int row = trunc(*m.NHINWZEI);
  ctx.screen.clearRow(row);
  if (item >= 1 && item <= static_cast<int>(m.hints->size())) {
    const Value& h = (*m.hints)[static_cast<std::size_t>(item - 1)];
    if (h.isText()) {
      H_CENTS(ctx, row, TextView::ofBytes(h.text()));
    }
  }
}

int YACHFUNC(Context& ctx, MenuContext& m, int mode, int current) {
  switch (mode) {
    case 0: {
      if (m.sw(3)) {
        int bar = trunc(m.NSPALTE_R - 1);
        uint8_t a = ctx.screen.standard();
        ctx.screen.put(trunc(m.NAKTLAUF), bar, kLightShade, a);
        double span = m.NZEILE_U - m.NZEILO - 3;
        double p = std::floor(static_cast<double>(current) / m.NARRLAENG * span + 0.5);
        if (current == 1 || p < 1) {
          p = 1;
        }
        if (p > m.NZEILE_U - m.NZEILO - 1) {
          p = span;
        }
        m.NAKTLAUF = m.NZEILO + 1 + p;
        ctx.screen.put(trunc(m.NAKTLAUF), bar, kDarkShade, a);
      }
      if (m.NHINWZEI) {
        showHint(ctx, m, current);
      }
      if (m.LABBRUCH && current != m.NELEMALT) {
        return 1;
      }
      m.LABBRUCH = false;
      return 2;
    }
    case 1:
      if (m.sw(1)) {
        ctx.keyboard.putKey(key::kCtrlPgDn);
      }
      return 2;
    case 2:
      if (m.sw(1)) {
        ctx.keyboard.putKey(key::kCtrlPgUp);
      }
      return 2;
    case 3: {
      int k = ctx.keyboard.lastKey();
      if (k == key::kReturn) {
        return 1;
      }
      if (k == key::kEsc) {
        return 0;
      }
      if (k == key::kHome) {
        ctx.keyboard.putKey(key::kCtrlPgUp);
        return 2;
      }
      if (k == key::kEnd) {
        ctx.keyboard.putKey(key::kCtrlPgDn);
        return 2;
      }
      if (key::isCharacter(k)) {
        static constexpr std::string_view kChoosers =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZÄÜÖ0123456789([{ "_cp;
        char c = static_cast<char>(cp437::upper(static_cast<uint8_t>(k)));
        if (kChoosers.find(c) != std::string_view::npos) {
          if (m.sw(5)) {
            const Value& item = (*m.items)[static_cast<std::size_t>(current - 1)];
            if (item.isText() && !item.text().empty() && item.text()[0] == c) {
              return 1;
            }
            m.LABBRUCH = true;
            m.NELEMALT = current;
          }
          return 3;
        }
      }
      return 2;
    }
    default:
      return 2;
  }
}

}  // namespace

int H_MENUE(Context& ctx, Value& AARRAY, const MenuArgs& args) {
  ActiveFunction active(ctx.keyboard.trace(), "H_MENUE");
  MenuContext m;
  if (!AARRAY.isList() || AARRAY.list().size() < 2 || !AARRAY.list()[0].isList() ||
      !AARRAY.list()[1].isList()) {
    return -2;
  }
  m.NZEILE_O = args.top.value_or(0);
  m.NSPALTE_L = args.left.value_or(0);
  m.NZEILE_U = args.bottom.value_or(kLastRow);
  m.NSPALTE_R = args.right.value_or(kLastCol);
  m.NTASTZEI = args.keyHelpRow;
  m.NHINWZEI = args.hintRow;
  if (args.switches) {
    m.CSCHALTER.clear();
    for (std::size_t i = 0; i < 6; ++i) {
      bool on = i < args.switches->size() &&
                cp437::upper(static_cast<uint8_t>((*args.switches)[i])) == 'T';
      m.CSCHALTER.push_back(on ? 'T' : 'F');
    }
  }
  List& items = AARRAY.list()[0].list();
  List& hints = AARRAY.list()[1].list();
  m.items = &items;
  m.hints = &hints;
  bool title = m.sw(4);

  // Clean the item list.
  std::size_t first = title ? 2 : 1;
  std::size_t longest = 0;
  for (std::size_t i = first; i <= items.size();) {
    Value& v = items[i - 1];
    if (v.isEmpty()) {
      if (i == first) {
        return -4;
      }
      items.resize(i - 1);
      break;
    }
    if (!v.isText()) {
      items.erase(items.begin() + static_cast<long>(i - 1));
      continue;
    }
    longest = std::max(longest, v.text().size());
    ++i;
  }
  if (items.size() < first) {
    return -2;
  }
  if (items.size() == first) {
    m.CSCHALTER[2] = 'F';
  }

  std::optional<ColorGuard> colorGuard;
  if (args.color) {
    colorGuard.emplace(ctx.screen, ctx.screen.isColor() ? *args.color : "w/n,n/w");
  }

  // Vertical placement.
  auto near = [](const std::optional<double>& row, bool top) -> double {
    if (top) {
      return row && *row < 4 ? *row + 1 : 0;
    }
    return row && *row > kLastRow - 4 ? *row - 1 : kLastRow;
  };
  if (m.NZEILE_O == 100 || m.NZEILE_U == 100) {
    if (m.NZEILE_O == 100) {
      m.NZEILE_O = std::max(near(m.NTASTZEI, true), near(m.NHINWZEI, true));
    }
    if (m.NZEILE_U == 100) {
      m.NZEILE_U = std::min(near(m.NTASTZEI, false), near(m.NHINWZEI, false));
    }
    double s = m.NZEILE_U - m.NZEILE_O - static_cast<double>(items.size()) - (title ? 2 : 1);
    if (s > 0) {
      m.NZEILE_O += s / 2;
      m.NZEILE_U -= s / 2;
    }
  }
  // Horizontal placement.
  if (m.NSPALTE_L == 100 || m.NSPALTE_R == 100) {
    if (m.NSPALTE_L == 100) {
      m.NSPALTE_L = 0;
    }
    if (m.NSPALTE_R == 100) {
      m.NSPALTE_R = kLastCol;
    }
    double need = static_cast<double>(longest) + (m.sw(3) ? 6 : 4);
    double s = m.NSPALTE_R - m.NSPALTE_L + 1 - need;
    if (s > 0) {
      m.NSPALTE_L += s / 2;
      m.NSPALTE_R -= s / 2;
    }
  }
  auto inside = [&](const std::optional<double>& row) {
    return row && *row >= m.NZEILE_O && *row <= m.NZEILE_U;
  };
  if (inside(m.NTASTZEI)) {
    m.NTASTZEI.reset();
  }
  if (inside(m.NHINWZEI)) {
    m.NHINWZEI.reset();
  }
  m.NZEILO = title ? m.NZEILE_O + 2 : m.NZEILE_O;
  m.NARRLAENG = static_cast<int>(items.size()) - (title ? 1 : 0);

  int cursorRow = ctx.screen.cursorRow(), cursorCol = ctx.screen.cursorCol();
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  bool keep = m.sw(2);
  Rect box{trunc(m.NZEILO), trunc(m.NSPALTE_L), trunc(m.NZEILE_U), trunc(m.NSPALTE_R)};
  SavedRect savedBox;
  if (keep) {
    savedBox = ctx.screen.save(box);
  }

  int result = 0;
  std::vector<SavedRect> savedRows;
  int width = YGESTBILD(ctx, m);
  if (width < 1) {
    result = -3;
  } else {
    if (title) {
      if (keep) {
        savedRows.push_back(ctx.screen.saveRow(trunc(m.NZEILE_O)));
      }
      if (items[0].isText()) {
        H_CENTS(ctx, trunc(m.NZEILE_O), TextView::ofBytes(items[0].text()));
      }
      items.erase(items.begin());
      if (!hints.empty()) {
        hints.erase(hints.begin());
      }
    }
    if (m.NTASTZEI) {
      int row = trunc(*m.NTASTZEI);
      if (keep) {
        savedRows.push_back(ctx.screen.saveRow(row));
      }
      ctx.screen.clearRow(row);
      H_CENTS(
          ctx, row,
          m.sw(5)
              ? "Wählen: <Return> <1.Zeichen>   Abbrechen: <Escape>   Scrollen: <Cursor> <Bild>"_cp
              : "Wählen: <Return>  Abbrechen: <Escape>  Scrollen: <Cursor>  Suchen: <1.Zeichen>"_cp);
    }
    if (m.NHINWZEI) {
      int row = trunc(*m.NHINWZEI);
      if (keep) {
        savedRows.push_back(ctx.screen.saveRow(row));
      }
      ctx.screen.clearRow(row);
      if (!hints.empty() && hints[0].isText()) {
        H_CENTS(ctx, row, TextView::ofBytes(hints[0].text()));
      }
    }
    int preselect = 1;
    if (args.preselect && *args.preselect >= 1 && *args.preselect <= m.NARRLAENG) {
      preselect = static_cast<int>(*args.preselect);
    }
    KeySavePair pair = keyPair({key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kCtrlPgUp,
                                key::kCtrlPgDn, key::kEsc, key::kReturn, key::kHome, key::kEnd});
    H_KEY(ctx, pair);
    ctx.keyboard.discard();

    std::vector<std::string> texts;
    for (const Value& v : items) {
      texts.push_back(v.text());
    }
    Rect area{trunc(m.NZEILO + 1), trunc(m.NSPALTE_L + 2), trunc(m.NZEILE_U - 1),
              trunc(m.NSPALTE_L + width + 1)};
    PickOptions options;
    options.initialItem = preselect;
    result = pickList(
        ctx, area, texts, [&](int mode, int item, int) { return YACHFUNC(ctx, m, mode, item); },
        options);
    H_KEY(ctx, pair);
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

int standardMenu(Context& ctx, Value& pair, int bottom, int preselect, const std::string& color) {
  MenuArgs a;
  a.top = 100;
  a.left = 100;
  a.bottom = bottom;
  a.right = 100;
  a.switches = "FTFTT";
  a.preselect = preselect;
  a.keyHelpRow = 24;
  a.hintRow = 23;
  a.color = color;
  return H_MENUE(ctx, pair, a);
}

int WINMENU(Context& ctx, std::string_view message, std::string_view choice1,
            std::optional<std::string_view> choice2, std::optional<std::string_view> choice3,
            std::optional<std::string_view> choice4, std::optional<std::string_view> color) {
  ActiveFunction active(ctx.keyboard.trace(), "WINMENU");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    auto semi = message.find(';', start);
    lines.emplace_back(message.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) {
      break;
    }
    start = semi + 1;
  }
  std::vector<std::string> buttons{std::string(choice1)};
  for (const auto& c : {choice2, choice3, choice4}) {
    if (c) {
      buttons.emplace_back(*c);
    }
  }
  int total = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    total += static_cast<int>(buttons[i].size()) + (i > 0 ? 3 : 0);
  }
  int w = total;
  for (const auto& l : lines) {
    w = std::max(w, static_cast<int>(l.size()));
  }
  int height = static_cast<int>(lines.size()) + 4, widthAll = w + 4;
  int top = (kRows - height) / 2, left = (kCols - widthAll) / 2;
  Rect win{top, left, top + height - 1, left + widthAll - 1};

  std::string spec = color ? std::string(*color) : (ctx.screen.isColor() ? "W/R, W/B" : "N/W, W/N");
  ColorGuard guard(ctx.screen, spec);
  SavedRect saved = ctx.screen.save(win);
  CursorShape shape = ctx.screen.setCursorShape(CursorShape::kHidden);
  ctx.screen.clear(win);
  ctx.screen.frame(win);
  // Inside the frame one blank column on each side; w columns remain.
  int usable = w;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int col = left + 2 + (usable - static_cast<int>(lines[i].size())) / 2;
    ctx.screen.write(top + 1 + static_cast<int>(i), col, TextView::ofBytes(lines[i]));
  }
  int buttonRow = top + 2 + static_cast<int>(lines.size());
  std::vector<int> cols;
  int col = left + 2 + (usable - 1 - total) / 2;
  for (const auto& b : buttons) {
    cols.push_back(col);
    col += static_cast<int>(b.size()) + 3;
  }
  int current = 0, result = 0;
  while (true) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      uint8_t a = static_cast<int>(i) == current ? ctx.screen.enhanced() : ctx.screen.standard();
      ctx.screen.write(buttonRow, cols[i], TextView::ofBytes(buttons[i]), a);
    }
    int k = ctx.keyboard.waitKey();
    if (ctx.keyboard.dispatch(k, {ctx.keyboard.trace().innermost(), 0, ""})) {
      continue;
    }
    int n = static_cast<int>(buttons.size());
    if (k == key::kRight || k == key::kTab || k == key::kDown) {
      current = (current + 1) % n;
    }
    if (k == key::kLeft || k == key::kShiftTab || k == key::kUp) {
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
        if (!buttons[static_cast<std::size_t>(i)].empty() &&
            cp437::upper(static_cast<uint8_t>(buttons[static_cast<std::size_t>(i)][0])) ==
                cp437::upper(static_cast<uint8_t>(k))) {
          result = i + 1;
        }
      }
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
