// H_TBROWS: the argument checks, the set-up before the first key, the
// row-stepping rule and the clean-up at the end.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "browse/tbrows.h"
#include "engine.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace vok {

using namespace vok::literals;

namespace {

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can be.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') {
    s.remove_suffix(1);
  }
  return s;
}

// A screen row argument outside the frame's rows; anything else is absent.
std::optional<int> rowOutside(const Value& v, const Rect& frame) {
  if (!v.isNumber()) {
    return std::nullopt;
  }
  // Fractions are cut before the range check, so 4.9 counts as row 4. With a frame on rows 5 to
  // 20, row 4 is kept, while 5, 20 and a negative row such as -1 come back as absent.
  int row = static_cast<int>(v.number());
  if (row < 0 || row > kLastRow || (row >= frame.top && row <= frame.bottom)) {
    return std::nullopt;
  }
  return row;
}

// Splits at each comma and keeps empty parts, so the result has at least one entry: "" gives one
// empty text and "A,,B" gives three.
std::vector<std::string> splitPairs(std::string_view spec) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = spec.find(',', start);
    // At the last part comma is npos; the count is then larger than what is left, and substr cuts
    // it to the end of the text.
    out.emplace_back(spec.substr(start, comma - start));
    if (comma == std::string_view::npos) {
      return out;
    }
    start = comma + 1;
  }
}

// The first `n` colour pairs of a colour text; missing ones from `fill`.
std::string pairs(std::string_view spec, std::size_t n, std::string_view fill) {
  std::vector<std::string> got = splitPairs(spec);
  std::vector<std::string> spare = splitPairs(fill);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // The fill is taken by position, not from its start: "W+/B" with n = 2 and fill "W/N,N/W"
    // gives "W+/B,N/W". An empty part in the text counts as present and is not filled.
    std::string p = i < got.size() ? got[i] : i < spare.size() ? spare[i] : "W/N";
    if (i > 0) {
      out += ',';
    }
    out += p;
  }
  return out;
}

}  // namespace

// Names are stored in upper case and find converts its argument the same way, so lookups ignore
// ASCII case. Adding a name again replaces the earlier function.
void BrowseFunctions::add(std::string_view name, BrowseFunction f) {
  functions_[upperAscii(name)] = std::move(f);
}

const BrowseFunction* BrowseFunctions::find(std::string_view name) const {
  auto it = functions_.find(upperAscii(name));
  return it == functions_.end() ? nullptr : &it->second;
}

int H_TBROWS(Context& ctx, store::Table* table, Value& definition, const BrowseArgs& args,
             const BrowseFunctions& functions) {
  if (table == nullptr) {
    return kBrowseNoTable;
  }
  // These checks come before anything is drawn or any key is touched, so a refused definition
  // leaves screen and keyboard as they were. The later steps index the definition without checking
  // its size again.
  if (!definition.isList() || definition.list().size() < 8 || !definition.list()[0].isList() ||
      definition.list()[0].list().empty()) {
    return kBrowseBadDefinition;
  }
  List& def = definition.list();
  // Each column needs a default: shapeColumns takes the column width from it and
  // appendWithDefaults reads it by column number, both without a bounds check. Headings, footings,
  // colours, pictures and flags may be shorter, since completeColumn fills them up.
  if (!def[1].isList() || def[1].list().size() < def[0].list().size()) {
    return kBrowseShortDefaults;
  }
  browse_engine::Engine engine(ctx, *table, def, args, functions);
  if (engine.setUp() < 0) {
    return kBrowseNoSuchField;
  }
  engine.run();
  return engine.cleanUp();
}

namespace browse_engine {

Engine::Engine(Context& c, store::Table& t, List& d, const BrowseArgs& a, const BrowseFunctions& f)
    : ctx(c), table(t), def(d), args(a), functions(f) {
  NANZ = static_cast<int>(list(kNames).size());
}

Engine::~Engine() = default;

// Columns and positions both count from 1. A flag entry that is no text or is too short reads as
// off: with "TF", position 1 is on, positions 2 and 3 are off.
bool Engine::flag(int column, int pos) {
  const Value& v = list(kFlags)[static_cast<std::size_t>(column - 1)];
  return v.isText() && static_cast<int>(v.text().size()) >= pos && v.text()[pos - 1] == 'T';
}

void Engine::setFlag(int column, int pos, bool on) {
  Value& v = list(kFlags)[static_cast<std::size_t>(column - 1)];
  if (v.isText() && static_cast<int>(v.text().size()) >= pos) {
    v.text()[pos - 1] = on ? 'T' : 'F';
  }
}

Value Engine::field(int column) const {
  // AFELDI holds the table position of each column, in column order, so the browse columns may
  // follow a different order than the table's fields.
  return table.get(AFELDI[static_cast<std::size_t>(column - 1)]);
}

// Blank text, zero, an empty date and false all count as empty, as does a value of any other kind.
// appendWithDefaults relies on this to leave out defaults that hold nothing.
bool Engine::emptyValue(const Value& v) {
  if (v.isText()) {
    return trimRight(v.text()).empty();
  }
  if (v.isNumber()) {
    return v.number() == 0;
  }
  if (v.isDate()) {
    return v.date().empty();
  }
  if (v.isLogical()) {
    return !v.logical();
  }
  return true;
}

void Engine::callRecordHook(int column) {
  if (BBLOCKS != nullptr) {
    (*BBLOCKS)({static_cast<int>(table.recno()), column, LAPPEND, LINSERT});
  }
}

void Engine::binsToggle() {
  bool insert = !ctx.keyboard.entry().insert;
  ctx.keyboard.entry().insert = insert;
  ctx.screen.setCursorShape(insert ? CursorShape::kInsert : CursorShape::kNormal);
}

// The order matters. buildColumns creates the view that GESTALTEN shapes, and GESTALTEN decides on
// the heading and footing rows that joinSeparatorsToFrame looks at. The extern key must be known
// before suspendCallerKeys collects its list, and the caller's keys are suspended before the
// browse sets its own handlers.
int Engine::setUp() {
  normaliseArguments();
  drawFrame();
  if (int result = buildColumns(); result < 0) {
    return result;
  }
  CCOLORALT = ctx.screen.colorText();
  saved.cursorShape = ctx.screen.setCursorShape(CursorShape::kHidden);
  GESTALTEN();
  joinSeparatorsToFrame();
  // From here on the view steps through SKIPPED instead of the plain table.skip it was built with,
  // so that the blank row for a new record counts as a step.
  OBROWSE->setStepper([this](long n) { return SKIPPED(n); });
  chooseExternKey();
  suspendCallerKeys();
  installOwnHandlers();
  resolveHooks();
  saveLineRows();
  // Keys typed before the browse was ready are dropped, so they do not act on the first record.
  ctx.keyboard.discard();
  return 0;
}

void Engine::normaliseArguments() {
  frame.top =
      args.top.isNumber() && args.top.number() >= 0 ? static_cast<int>(args.top.number()) : 0;
  frame.left =
      args.left.isNumber() && args.left.number() >= 0 ? static_cast<int>(args.left.number()) : 0;
  frame.bottom = args.bottom.isNumber() && args.bottom.number() <= kLastRow
                     ? static_cast<int>(args.bottom.number())
                     : kLastRow;
  frame.right = args.right.isNumber() && args.right.number() <= kLastCol
                    ? static_cast<int>(args.right.number())
                    : kLastCol;
  // The frame must be settled first, because a row inside it is rejected.
  keyHelpRow = rowOutside(args.keyHelpRow, frame);
  hintRow = rowOutside(args.hintRow, frame);
  // Without colour the caller's line colour is ignored.
  if (!ctx.screen.isColor()) {
    lineColor = "W/N,N/W";
  } else {
    lineColor = args.lineColor.isText() ? args.lineColor.text() : ctx.screen.colorText();
  }
  options = args.options.isText() ? upperAscii(args.options.text()) : std::string();
  // Exactly ten characters, each T or F, so an option can be looked up without a length check:
  // "tx" becomes "TFFFFFFFFF", and an argument that is no text turns every option off.
  options.resize(10, 'F');
  for (char& c : options) {
    c = c == 'T' ? 'T' : 'F';
  }
}

void Engine::drawFrame() {
  // The caller's cursor position, before the frame moves the cursor.
  saved.cursorRow = ctx.screen.cursorRow();
  saved.cursorCol = ctx.screen.cursorCol();
  // The frame, in the colour current at the call.
  saved.frame = ctx.screen.save(frame);
  ctx.screen.clear(frame);
  ctx.screen.setCursor(frame.top, frame.left);
  ctx.screen.frame(frame);
}

void Engine::joinSeparatorsToFrame() {
  uint8_t attr = ctx.screen.standard();
  constexpr uint8_t kLeftJoin = 0xC3, kRightJoin = 0xB4;  // ├ ┤
  if (LKOPF) {
    ctx.screen.put(OBROWSE->top() + 1, frame.left, kLeftJoin, attr);
    ctx.screen.put(OBROWSE->top() + 1, frame.right, kRightJoin, attr);
  }
  if (LFUSS) {
    ctx.screen.put(OBROWSE->bottom() - 1, frame.left, kLeftJoin, attr);
    ctx.screen.put(OBROWSE->bottom() - 1, frame.right, kRightJoin, attr);
  }
}

// A key number from the caller wins over F2. It is kept even without an extern function; the key
// is then suspended but gets no handler. With a function, externKey is set in either case, which
// installOwnHandlers and cleanUp need when they dereference it.
void Engine::chooseExternKey() {
  hasExternFunction = args.externFunction.isText();
  if (args.externKey.isNumber()) {
    externKey = static_cast<int>(args.externKey.number());
  } else if (hasExternFunction) {
    externKey = key::kF2;
  }
}

// Besides the fixed keys, the list takes the extern key and, depending on the mode, F4 and F5 for
// editing or F4 alone for picking. 255 is in it because installOwnHandlers binds the extern
// function to that code too.
void Engine::suspendCallerKeys() {
  std::vector<int> keys = {key::kUp,       key::kDown,     key::kLeft,
                           key::kRight,    key::kF6,       key::kPgUp,
                           key::kPgDn,     key::kCtrlLeft, key::kCtrlRight,
                           key::kCtrlHome, key::kCtrlEnd,  key::kCtrlPgUp,
                           key::kCtrlPgDn, key::kEsc,      key::kReturn,
                           key::kTab,      key::kShiftTab, key::kIns,
                           key::kF3,       key::kF10,      255};
  if (externKey) {
    keys.push_back(*externKey);
  }
  if (editingAllowed()) {
    keys.push_back(key::kF4);
    keys.push_back(key::kF5);
  } else if (opt(kPickOption)) {
    keys.push_back(key::kF4);
  }
  for (int k : keys) {
    // The extern key may equal a fixed one, F10 for example; it is then entered once.
    bool seen = std::any_of(ATASTEN.keys.begin(), ATASTEN.keys.end(),
                            [k](const Value& v) { return v.number() == k; });
    if (!seen) {
      ATASTEN.keys.emplace_back(k);
    }
  }
  (void)H_KEY(ctx, ATASTEN);
}

const BrowseFunction* Engine::resolve(const Value& name) const {
  // A missing or unknown name gives nullptr, so whoever calls a hook must test it first, as
  // callRecordHook does.
  return name.isText() ? functions.find(name.text()) : nullptr;
}

void Engine::installOwnHandlers() {
  if (editingAllowed()) {
    // The saved flags tell cleanUp which handlers to take off again. The handlers capture this, so
    // they must be gone before the engine is destroyed at the end of H_TBROWS.
    saved.ownArrowHandlers = true;
    ctx.keyboard.setHandler(key::kRight,
                            [this](const HandlerCall& call) { XBROWSE(key::kRight, call); });
    ctx.keyboard.setHandler(key::kLeft,
                            [this](const HandlerCall& call) { XBROWSE(key::kLeft, call); });
  }
  ctx.keyboard.setHandler(key::kF3, [this](const HandlerCall& call) { YBROWSE(call); });
  if (hasExternFunction) {
    saved.ownExternHandlers = true;
    // The name is looked up once, here. If it is unknown, the key stays bound but pressing it does
    // nothing.
    externFunction = resolve(args.externFunction);
    KeyHandler call = [this](const HandlerCall&) {
      if (externFunction != nullptr) {
        (*externFunction)({Value(TextView::ofBytes(CGETNAME)), NI, LISAPPEND, LINSERT});
      }
    };
    ctx.keyboard.setHandler(*externKey, call);
    ctx.keyboard.setHandler(255, call);
  }
}

void Engine::resolveHooks() {
  BBLOCKV = resolve(args.beforeEdit);
  BBLOCKN = resolve(args.afterEdit);
  BBLOCKL = resolve(args.deleteHook);
  BBLOCKE = resolve(args.insertHook);
  BBLOCKS = resolve(args.recordHook);
}

void Engine::saveLineRows() {
  if (keyHelpRow) {
    // The row is saved before TASTENBELE runs, so that cleanUp can put back what the caller had
    // there.
    saved.keyHelpRow = ctx.screen.saveRow(*keyHelpRow);
    TASTENBELE(1);
  }
  if (hintRow) {
    saved.hintRow = ctx.screen.saveRow(*hintRow);
  }
}

namespace {

// A field's position in the table's structure, 0 when there is none of
// that name.
int fieldPosition(const store::Structure& st, const Value& name) {
  if (name.isText()) {
    for (int i = 1; i <= st.count(); ++i) {
      // Trailing blanks are ignored but case is not: "NAME  " finds NAME, "name" does not. The
      // first match wins.
      if (trimRight(st.field(i).name) == trimRight(name.text())) {
        return i;
      }
    }
  }
  return 0;
}

// A cell's plain form of a field's value.
std::string plainForm(const store::FieldDesc& desc, const Value& v) {
  if (v.isNumber()) {
    // What "%*.*f" writes (to_chars rounds the same), without printf's cost
    // on every cell of every row drawn.
    char digits[64];
    // A negative number of decimals is turned into an error here, since to_chars has its own
    // meaning for it; the snprintf below then treats it as no precision given and writes six
    // decimals. A number too long for the buffer also goes there and is cut to 63 characters.
    const auto [end, ec] = desc.decimals < 0
                               ? std::to_chars_result{digits, std::errc::invalid_argument}
                               : std::to_chars(digits, digits + sizeof digits, v.number(),
                                               std::chars_format::fixed, desc.decimals);
    if (ec == std::errc()) {
      const auto len = static_cast<std::size_t>(end - digits);
      const auto width = static_cast<std::size_t>(std::max(0, desc.length));
      // Pads on the left up to the field length: 3.5 with length 6 and 2 decimals gives two blanks
      // and "3.50". A number wider than the field keeps all its digits.
      std::string out(width > len ? width - len : 0, ' ');
      out.append(digits, len);
      return out;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", desc.length, desc.decimals, v.number());
    return buf;
  }
  if (v.isText()) {
    return v.text();
  }
  if (v.isLogical()) {
    return v.logical() ? "T" : "F";
  }
  if (v.isDate() && !v.date().empty()) {
    char buf[16];
    Date d = v.date();
    // The remainders keep each part within its digits, so the ten characters and the closing zero
    // fit the buffer.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day % 100, d.month % 100, d.year % 10000);
    return buf;
  }
  // An empty date is as wide as a filled one, ten characters, so the cells stay aligned.
  return v.isDate() ? "  .  .    " : "";
}

}  // namespace

int Engine::buildColumns() {
  const store::Structure& st = table.structure();
  Rect inner{frame.top + 1, frame.left + 1, frame.bottom - 1, frame.right - 1};
  OBROWSE = std::make_unique<BrowseView>(
      ctx.screen, inner, [this] { table.goTop(); }, [this] { table.goBottom(); },
      [this](long n) { return table.skip(n); });
  for (const Value& name : list(kNames)) {
    const int pos = fieldPosition(st, name);
    if (pos == 0) {
      OBROWSE.reset();
      return kBrowseNoSuchField;
    }
    AFELDI.push_back(pos);
    const store::FieldDesc desc = st.field(pos);
    BrowseView::Column c;
    // pos and desc are captured by value, because the view calls these functions long after the
    // loop has moved on.
    c.get = [this, pos] { return table.get(pos); };
    c.put = [this, pos](const Value& v) { (void)table.put(pos, v); };
    c.show = [desc](const Value& v) { return plainForm(desc, v); };
    OBROWSE->addColumn(std::move(c));
  }
  return 0;
}

void Engine::GESTALTEN() {
  // All three separators are three characters wide with the line in the middle, so the crossings
  // meet the column line.
  OBROWSE->setHeadingSeparator("─┬─"_cp);
  OBROWSE->setColumnSeparator(" │ "_cp);
  OBROWSE->setFootingSeparator("─┴─"_cp);
  bool blackWhite = false;
  const std::string base = baseColors(blackWhite);
  colorTable = base;
  // Lists 3 to 7 grow to one entry per column.
  for (int n : {kHeadings, kFootings, kColors, kPictures, kFlags}) {
    if (!def[static_cast<std::size_t>(n - 1)].isList()) {
      def[static_cast<std::size_t>(n - 1)] = List();
    }
  }
  // All columns are completed before shapeColumns runs, because a heading or footing in the last
  // column still switches that row on for the whole grid.
  for (int i = 1; i <= NANZ; ++i) {
    completeColumn(i, base, blackWhite);
  }
  OBROWSE->setColorTable(colorTable);
  shapeColumns();
  OBROWSE->columnsChanged();
  if (!LKOPF) {
    OBROWSE->setTop(OBROWSE->top() - 1);
  }
  if (!LFUSS) {
    OBROWSE->setBottom(OBROWSE->bottom() + 1);
  }
}

std::string Engine::baseColors(bool& blackWhite) const {
  std::string current = ctx.screen.colorText();
  // The added pair makes sure a comma is found and supplies a second pair when the screen colour
  // has one only: "W+/B" becomes "W+/B,W/N".
  current += ",W/N";
  std::string standard = current.substr(0, current.find(','));
  // White and black in either order count as black and white, so "N/W" gives "W/N,N/W" and "W+/N"
  // gives "W+/N,N/W".
  blackWhite = standard.find('W') != std::string::npos && standard.find('N') != std::string::npos;
  if (blackWhite) {
    return standard.find('+') != std::string::npos ? "W+/N,N/W" : "W/N,N/W";
  }
  return pairs(current, 2, "W/N,N/W");
}

namespace {

// Entry `at` of a definition list becomes `fill` when it is missing or not
// a text; true when the caller's text stays.
bool completeEntry(List& entries, std::size_t at, const std::string& fill) {
  // One entry at most is added, so the columns must be completed in rising order from the first;
  // otherwise entries[at] could still lie beyond the end.
  if (entries.size() <= at) {
    entries.emplace_back(fill);
    return false;
  }
  if (!entries[at].isText()) {
    entries[at] = fill;
    return false;
  }
  return true;
}

}  // namespace

void Engine::completeColumn(int i, const std::string& base, bool blackWhite) {
  const std::size_t at = static_cast<std::size_t>(i - 1);
  // The flags first: the colours depend on the mandatory flag.
  List& flags = list(kFlags);
  completeEntry(flags, at, "FFFFFF");
  // Short flags are filled with F: "tf" becomes "TFFFFF". The view and pick options then override
  // whatever the caller set.
  std::string f = upperAscii(flags[at].text());
  if (f.size() < 6) {
    f.resize(6, 'F');
  }
  if (opt(kViewOption) || opt(kPickOption)) {
    f = "FFFFFF";
  }
  flags[at] = f;

  // This colour is a fallback for a column without a colour text of its own. The first flag
  // chooses between the mandatory and the optional colour; on a black and white base both are
  // passed over.
  std::string colour = base;
  if (!blackWhite) {
    if (f[0] == 'T' && args.mandatoryColor.isText()) {
      colour = args.mandatoryColor.text();
    } else if (f[0] != 'T' && args.optionalColor.isText()) {
      colour = args.optionalColor.text();
    }
  }
  List& colours = list(kColors);
  completeEntry(colours, at, colour);
  // Exactly two pairs a column, so that column i keeps colours 2i+1 and
  // 2i+2 whatever its colour text holds.
  colorTable += ',';
  colorTable += pairs(colours[at].text(), 2, base);

  // Any text from the caller counts, even an empty one; an entry filled in here does not switch
  // the heading row on.
  if (completeEntry(list(kHeadings), at, "")) {
    LKOPF = true;
  }
  if (completeEntry(list(kFootings), at, "")) {
    LFUSS = true;
  }
  completeEntry(list(kPictures), at, "@K");
}

void Engine::shapeColumns() {
  for (int i = 1; i <= NANZ; ++i) {
    std::size_t at = static_cast<std::size_t>(i - 1);
    BrowseView::Column& c = OBROWSE->column(i);
    // The base colours take places 1 and 2 of the colour table, so column 1 uses 3 and 4, column 2
    // uses 5 and 6.
    c.normalColor = 2 * i + 1;
    c.highColor = 2 * i + 2;
    // The width is that of the default value in its picture, so the default decides how wide a
    // column is even when it is empty.
    c.width =
        static_cast<int>(formatWithPicture(list(kDefaults)[at], list(kPictures)[at].text()).size());
    if (LKOPF) {
      c.heading = Text::ofBytes(list(kHeadings)[at].text());
    }
    if (LFUSS) {
      c.footing = Text::ofBytes(list(kFootings)[at].text());
    }
  }
}

// Returns the steps really made, with the sign of n, so the view knows how far it got. From record
// 8 of 10 in an unfiltered table, n = 5 gives 2 and ends on record 10; with LAPPEND it gives 3 and
// stays past the end, on the blank row.
long Engine::SKIPPED(long n) {
  if (table.recordCount() == 0) {
    return 0;
  }
  if (n == 0) {
    table.skip(0);
    return 0;
  }
  long stepped = 0;
  if (n > 0) {
    if (table.eof()) {
      return 0;
    }
    while (stepped < n) {
      table.skip(1);
      if (table.eof()) {
        if (LAPPEND) {
          ++stepped;
        } else {
          // Without append mode the table may not stay past the end, so the failed step is taken
          // back and not counted.
          table.skip(-1);
        }
        break;
      }
      ++stepped;
    }
  } else {
    while (stepped > n) {
      table.skip(-1);
      // The step that runs into the beginning is not counted: from record 2, n = -3 gives -1.
      if (table.bof()) {
        break;
      }
      --stepped;
    }
  }
  return stepped;
}

int Engine::cleanUp() {
  if (saved.keyHelpRow) {
    ctx.screen.restore(*saved.keyHelpRow);
  }
  if (saved.hintRow) {
    ctx.screen.restore(*saved.hintRow);
  }
  ctx.screen.restore(saved.frame);
  ctx.screen.setColor(CCOLORALT);
  ctx.screen.setCursorShape(saved.cursorShape);
  ctx.screen.setCursor(saved.cursorRow, saved.cursorCol);
  // The browse's own handlers go before H_KEY is called with the same key list as in
  // suspendCallerKeys. The arrow and extern handlers are cleared only if they were set; F3 is set
  // in every browse.
  if (saved.ownArrowHandlers) {
    ctx.keyboard.setHandler(key::kRight, {});
    ctx.keyboard.setHandler(key::kLeft, {});
  }
  ctx.keyboard.setHandler(key::kF3, {});
  if (saved.ownExternHandlers) {
    ctx.keyboard.setHandler(*externKey, {});
    ctx.keyboard.setHandler(255, {});
  }
  (void)H_KEY(ctx, ATASTEN);
  return LESCAPE ? kBrowseEscape : 0;
}

}  // namespace browse_engine
}  // namespace vok
