/*
 * Compiles a small xBase expression into a tree and evaluates it against records. ExpressionParser
 * splits the text into tokens, then descends through them, checking types on the way and appending
 * each node to nodes_ after its operands, which it names by index. The eval methods walk down from
 * an index and rely on those type checks. fieldBounds and keyBoundsUnder read the same tree
 * without a record, to find the range in which a filter can match, and leave a side open where the
 * tree has a shape they do not handle.
 */
#include "store/expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/cp437.h"
#include "store/field_value.h"

namespace vok::store {

using namespace vok::literals;

namespace {

// Function names, binding names and .AND. match in either case. The casts matter: std::tolower is
// undefined for a negative char.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

enum class Tok { kEnd, kIdent, kNumber, kLParen, kRParen, kComma, kStar, kPlus, kNot, kAnd, kCmp };

// The offset in at serves the error messages. text is filled for names, numbers and comparisons,
// number for kNumber alone.
struct Token {
  Tok kind = Tok::kEnd;
  std::string text;
  double number = 0;
  std::size_t at = 0;
};

}  // namespace

// Recursive descent over the grammar
//   and     := not { .AND. not }
//   not     := '!' not | compare
//   compare := sum [ cmp sum ]
//   sum     := product { '+' product }
//   product := primary { '*' primary }
//   primary := number | name | name '(' args ')' | '(' and ')'
// with the precedence of the xBase languages (! binds looser than a comparison).
class ExpressionParser {
 public:
  ExpressionParser(std::string_view text, const Structure& s, const Bindings& names, Expression& e)
      : src_(text), s_(s), names_(names), e_(e) {}

  Status run() {
    if (Status st = lex(); !st) {
      return st;
    }
    int root = -1;
    if (Status st = parseAnd(root); !st) {
      return st;
    }
    // Leftovers such as the B in "A B" are an error; root_ is set only when the whole text has
    // been used up.
    if (peek().kind != Tok::kEnd) {
      return fail("unerwartetes Zeichen"_cp, peek().at);
    }
    e_.root_ = root;
    return Status::ok();
  }

 private:
  using Node = Expression::Node;
  using Op = Expression::Op;
  using Type = Expression::Type;
  using Cmp = Expression::Cmp;

  // Offsets count from 0 inside the parser and from 1 in the message.
  Status fail(TextView why, std::size_t at) {
    return Status::error(Code::kBadExpression,
                         "Ausdruck \""_cp + TextView::ofBytes(src_) +
                             "\" wird nicht verstanden: "_cp + why + " (Stelle "_cp +
                             Text::number(static_cast<long long>(at) + 1) + ")."_cp);
  }

  Status lex() {
    std::size_t i = 0;
    while (i < src_.size()) {
      char c = src_[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      Token t;
      t.at = i;
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        std::size_t j = i;
        while (j < src_.size() &&
               (std::isalnum(static_cast<unsigned char>(src_[j])) || src_[j] == '_')) {
          ++j;
        }
        t.kind = Tok::kIdent;
        t.text = std::string(src_.substr(i, j - i));
        i = j;
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        std::size_t j = i;
        while (j < src_.size() && std::isdigit(static_cast<unsigned char>(src_[j]))) {
          ++j;
        }
        // A point belongs to the number only if a digit follows it. In recno()>1.AND.deleted() the
        // number is therefore 1, and the point opens .AND. instead.
        if (j + 1 < src_.size() && src_[j] == '.' &&
            std::isdigit(static_cast<unsigned char>(src_[j + 1]))) {
          ++j;
          while (j < src_.size() && std::isdigit(static_cast<unsigned char>(src_[j]))) {
            ++j;
          }
        }
        t.kind = Tok::kNumber;
        t.text = std::string(src_.substr(i, j - i));
        t.number = *parseNumber(t.text);
        i = j;
      } else if (c == '.') {
        // Without a closing point the word stays empty and the message speaks of the point alone;
        // otherwise it quotes the word, as it does for .OR. here.
        std::size_t end = src_.find('.', i + 1);
        std::string_view word =
            end == std::string_view::npos ? std::string_view() : src_.substr(i + 1, end - i - 1);
        if (!equalNoCase(word, "AND")) {
          Text what = "Punkt"_cp;
          if (!word.empty()) {
            what = "."_cp + TextView::ofBytes(word) + ". gibt es hier nicht"_cp;
          }
          return fail(what, i);
        }
        t.kind = Tok::kAnd;
        i = end + 1;
      } else if (c == '(' || c == ')' || c == ',' || c == '*' || c == '+') {
        t.kind = c == '('   ? Tok::kLParen
                 : c == ')' ? Tok::kRParen
                 : c == ',' ? Tok::kComma
                 : c == '*' ? Tok::kStar
                            : Tok::kPlus;
        ++i;
      } else if (c == '!' && (i + 1 >= src_.size() || src_[i + 1] != '=')) {
        // A ! directly before = does not come here but goes to the next branch, which reads != as
        // one operator.
        t.kind = Tok::kNot;
        ++i;
      } else if (c == '<' || c == '>' || c == '=' || c == '!' || c == '#') {
        std::string op(1, c);
        // An = may follow any of these characters, a > only <. This also lets #= through as one
        // token, which parseCompare then refuses.
        if (i + 1 < src_.size() && (src_[i + 1] == '=' || (c == '<' && src_[i + 1] == '>'))) {
          op.push_back(src_[i + 1]);
        }
        t.kind = Tok::kCmp;
        t.text = op;
        i += op.size();
      } else {
        return fail("Zeichen '"_cp + TextView::ofBytes(std::string_view(&c, 1)) + "'"_cp, i);
      }
      toks_.push_back(std::move(t));
    }
    // The closing kEnd lets peek() do without a bounds check. Once kEnd itself has been taken, the
    // parser returns an error, so no later token is asked for.
    Token end;
    end.at = src_.size();
    toks_.push_back(end);
    return Status::ok();
  }

  const Token& peek() const { return toks_[pos_]; }
  const Token& take() { return toks_[pos_++]; }

  // Callers get an index and not a reference, because nodes_ may move its elements when it grows.
  int add(Node n) {
    e_.nodes_.push_back(n);
    return static_cast<int>(e_.nodes_.size()) - 1;
  }
  Type typeOf(int n) const { return e_.nodes_[n].type; }

  Status parseAnd(int& out) {
    if (Status st = parseNot(out); !st) {
      return st;
    }
    // Each round makes the tree so far the left operand: A .AND. B .AND. C becomes (A .AND. B)
    // .AND. C.
    while (peek().kind == Tok::kAnd) {
      std::size_t at = take().at;
      int rhs = -1;
      if (Status st = parseNot(rhs); !st) {
        return st;
      }
      if (typeOf(out) != Type::kLogical || typeOf(rhs) != Type::kLogical) {
        return fail(".AND. verbindet nur Bedingungen"_cp, at);
      }
      // The braces give op, type, width and the two operands in that order. The width counts only
      // for text, where upper() and substr() work from it.
      out = add(Node{Op::kAnd, Type::kLogical, 0, out, rhs});
    }
    return Status::ok();
  }

  Status parseNot(int& out) {
    if (peek().kind == Tok::kNot) {
      std::size_t at = take().at;
      int inner = -1;
      // The operand may be another ! or a whole comparison, so !NR=5 means !(NR=5).
      if (Status st = parseNot(inner); !st) {
        return st;
      }
      if (typeOf(inner) != Type::kLogical) {
        return fail("! verneint nur Bedingungen"_cp, at);
      }
      out = add(Node{Op::kNot, Type::kLogical, 0, inner});
      return Status::ok();
    }
    return parseCompare(out);
  }

  Status parseCompare(int& out) {
    if (Status st = parseSum(out); !st) {
      return st;
    }
    // Without an operator the sum goes up with its own type. This is how a text, or a logical term
    // such as deleted(), reaches the levels above.
    if (peek().kind != Tok::kCmp) {
      return Status::ok();
    }
    const Token& op = take();
    int rhs = -1;
    if (Status st = parseSum(rhs); !st) {
      return st;
    }
    if (typeOf(out) != Type::kNumber || typeOf(rhs) != Type::kNumber) {
      return fail("nur Zahlen werden verglichen"_cp, op.at);
    }
    Node n{Op::kCompare, Type::kLogical, 0, out, rhs};
    const std::string& o = op.text;
    if (o == "<") {
      n.cmp = Cmp::kLt;
    } else if (o == "<=") {
      n.cmp = Cmp::kLe;
    } else if (o == ">") {
      n.cmp = Cmp::kGt;
    } else if (o == ">=") {
      n.cmp = Cmp::kGe;
    } else if (o == "=" || o == "==") {
      n.cmp = Cmp::kEq;
    } else if (o == "!=" || o == "<>" || o == "#") {
      n.cmp = Cmp::kNe;
    } else {
      return fail("Vergleich "_cp + TextView::ofBytes(o), op.at);
    }
    out = add(n);
    // A comparison is logical and cannot be compared again. 1 < NR < 5 is caught here for its own
    // message; otherwise run() would only report an unexpected character.
    if (peek().kind == Tok::kCmp) {
      return fail("zwei Vergleiche hintereinander"_cp, peek().at);
    }
    return Status::ok();
  }

  Status parseSum(int& out) {
    if (Status st = parseProduct(out); !st) {
      return st;
    }
    // Products are finished before + joins them, so NR*1000+POS becomes a kAdd over a kMul and a
    // field, the shape keyBoundsUnder looks for.
    while (peek().kind == Tok::kPlus) {
      std::size_t at = take().at;
      int rhs = -1;
      if (Status st = parseProduct(rhs); !st) {
        return st;
      }
      if (typeOf(out) != Type::kNumber || typeOf(rhs) != Type::kNumber) {
        return fail("+ nur für Zahlen"_cp, at);
      }
      out = add(Node{Op::kAdd, Type::kNumber, 0, out, rhs});
    }
    return Status::ok();
  }

  Status parseProduct(int& out) {
    if (Status st = parsePrimary(out); !st) {
      return st;
    }
    while (peek().kind == Tok::kStar) {
      std::size_t at = take().at;
      int rhs = -1;
      if (Status st = parsePrimary(rhs); !st) {
        return st;
      }
      if (typeOf(out) != Type::kNumber || typeOf(rhs) != Type::kNumber) {
        return fail("* nur für Zahlen"_cp, at);
      }
      out = add(Node{Op::kMul, Type::kNumber, 0, out, rhs});
    }
    return Status::ok();
  }

  Status parsePrimary(int& out) {
    // The reference stays valid through the calls below, since toks_ no longer changes once lex()
    // is done.
    const Token& t = take();
    switch (t.kind) {
      case Tok::kNumber: {
        Node n{Op::kNumber, Type::kNumber};
        n.value = t.number;
        n.constant = true;
        out = add(n);
        return Status::ok();
      }
      case Tok::kLParen: {
        // Brackets leave no node of their own; the inner tree goes up as it is, whatever its type.
        if (Status st = parseAnd(out); !st) {
          return st;
        }
        if (take().kind != Tok::kRParen) {
          return fail("')' fehlt"_cp, toks_[pos_ - 1].at);
        }
        return Status::ok();
      }
      case Tok::kIdent:
        if (peek().kind == Tok::kLParen) {
          return parseCall(t, out);
        }
        return parseName(t, out);
      default:
        return fail(t.kind == Tok::kEnd ? "Ausdruck endet zu früh"_cp : "unerwartetes Zeichen"_cp,
                    t.at);
    }
  }

  Status parseName(const Token& t, int& out) {
    // A field hides a binding of the same name, even a date or logical field, which is refused
    // without a look at the bindings.
    if (int pos = s_.find(t.text); pos > 0) {
      const FieldDesc& f = s_.field(pos);
      if (f.type != kText && f.type != kNumber) {
        return fail("Feld "_cp + TextView::ofBytes(f.name) + " ist weder Text noch Zahl"_cp, t.at);
      }
      Node n{Op::kField, f.type == kText ? Type::kText : Type::kNumber, f.length};
      n.field = pos;
      out = add(n);
      return Status::ok();
    }
    for (const auto& [name, value] : names_) {
      if (equalNoCase(name, t.text)) {
        if (!value.isNumber()) {
          return fail(TextView::ofBytes(t.text) + " ist keine Zahl"_cp, t.at);
        }
        // The value is copied into the tree, so a binding becomes a constant like a written
        // number, and changing it later does not affect the compiled expression.
        Node n{Op::kNumber, Type::kNumber};
        n.value = value.number();
        n.constant = true;
        out = add(n);
        return Status::ok();
      }
    }
    return fail("unbekannter Name "_cp + TextView::ofBytes(t.text), t.at);
  }

  Status parseCall(const Token& name, int& out) {
    take();  // (
    std::vector<int> args;
    if (peek().kind != Tok::kRParen) {
      while (true) {
        int a = -1;
        if (Status st = parseAnd(a); !st) {
          return st;
        }
        args.push_back(a);
        if (peek().kind != Tok::kComma) {
          break;
        }
        take();
      }
    }
    if (take().kind != Tok::kRParen) {
      return fail("')' fehlt"_cp, toks_[pos_ - 1].at);
    }
    const std::string& f = name.text;
    if (equalNoCase(f, "deleted") || equalNoCase(f, "recno")) {
      if (!args.empty()) {
        return fail(TextView::ofBytes(f) + "() hat keine Argumente"_cp, name.at);
      }
      bool del = equalNoCase(f, "deleted");
      out = add(Node{del ? Op::kDeleted : Op::kRecno, del ? Type::kLogical : Type::kNumber});
      return Status::ok();
    }
    if (equalNoCase(f, "upper")) {
      if (args.size() != 1 || typeOf(args[0]) != Type::kText) {
        return fail("upper() braucht einen Text"_cp, name.at);
      }
      // Upper-casing replaces byte for byte, so the width is that of the argument.
      out = add(Node{Op::kUpper, Type::kText, e_.nodes_[args[0]].width, args[0]});
      return Status::ok();
    }
    if (equalNoCase(f, "substr")) {
      // A written number or a binding passes, as both are constant kNumber nodes. A computed value
      // does not: 2*3 is a kMul node. Start and count have to be known now, because the width of
      // the result is fixed at compile time.
      auto literal = [&](int n) {
        const Node& x = e_.nodes_[n];
        return x.op == Op::kNumber && x.constant && x.value == std::floor(x.value);
      };
      // The number of arguments is tested first, since the other tests index args. The limit of
      // 1e6 keeps the casts to int below in range.
      if (args.size() != 3 || typeOf(args[0]) != Type::kText || !literal(args[1]) ||
          !literal(args[2]) || e_.nodes_[args[1]].value < 1 || e_.nodes_[args[2]].value < 0 ||
          e_.nodes_[args[1]].value > 1e6 || e_.nodes_[args[2]].value > 1e6) {
        return fail("substr() braucht Text, Anfang ab 1 und Länge als Zahlen"_cp, name.at);
      }
      int width = e_.nodes_[args[0]].width;
      Node n{Op::kSubstr, Type::kText, 0, args[0]};
      // From here start counts from 0. With a text of width 10, substr(X,8,5) gets start 7 and
      // count 3, and substr(X,12,5) gets start 10 and count 0, so evalText stays inside the
      // argument.
      n.start = static_cast<int>(e_.nodes_[args[1]].value) - 1;
      int count = static_cast<int>(e_.nodes_[args[2]].value);
      n.count = std::max(0, std::min(count, width - n.start));
      n.start = std::min(n.start, width);
      n.width = n.count;
      out = add(n);
      return Status::ok();
    }
    return fail("Funktion "_cp + TextView::ofBytes(f) + "() gibt es hier nicht"_cp, name.at);
  }

  std::string_view src_;
  const Structure& s_;
  const Bindings& names_;
  Expression& e_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
};

Result<Expression> Expression::compile(std::string_view text, const Structure& structure,
                                       const Bindings& names) {
  Expression e;
  e.text_ = std::string(text);
  // The copy is made before the parser runs, which then works on it: the field positions in the
  // nodes refer to structure_ and do not depend on the caller's structure living on.
  e.structure_ = structure;
  ExpressionParser p(text, e.structure_, names, e);
  if (Status st = p.run(); !st) {
    return st;
  }
  return e;
}

bool Expression::evalBool(int n, const RecordRef& r) const {
  const Node& x = nodes_[n];
  switch (x.op) {
    case Op::kDeleted:
      // The first byte of a record is its deletion mark.
      return r.bytes[0] == '*';
    case Op::kNot:
      return !evalBool(x.a, r);
    case Op::kAnd:
      return evalBool(x.a, r) && evalBool(x.b, r);
    case Op::kCompare: {
      double a = evalNumber(x.a, r), b = evalNumber(x.b, r);
      switch (x.cmp) {
        case Cmp::kLt:
          return a < b;
        case Cmp::kLe:
          return a <= b;
        case Cmp::kGt:
          return a > b;
        case Cmp::kGe:
          return a >= b;
        case Cmp::kEq:
          return a == b;
        case Cmp::kNe:
          return a != b;
      }
      return false;
    }
    default:
      // A node that is not logical, asked as a condition, gives false.
      return false;
  }
}

double Expression::evalNumber(int n, const RecordRef& r) const {
  const Node& x = nodes_[n];
  switch (x.op) {
    case Op::kNumber:
      return x.value;
    case Op::kField: {
      // Bytes that do not parse as a number count as 0, so NR<1 also holds for such a record.
      const FieldDesc& f = structure_.field(x.field);
      return parseNumber(std::string_view(r.bytes + structure_.offset(x.field),
                                          static_cast<std::size_t>(f.length)))
          .value_or(0.0);
    }
    case Op::kRecno:
      return r.recno;
    case Op::kMul:
      return evalNumber(x.a, r) * evalNumber(x.b, r);
    case Op::kAdd:
      return evalNumber(x.a, r) + evalNumber(x.b, r);
    default:
      return 0;
  }
}

void Expression::evalText(int n, const RecordRef& r, std::string& out) const {
  const Node& x = nodes_[n];
  switch (x.op) {
    case Op::kField:
      out.append(r.bytes + structure_.offset(x.field),
                 static_cast<std::size_t>(structure_.field(x.field).length));
      return;
    case Op::kUpper: {
      // out may already hold text from the caller, so only what is appended from here on is
      // upper-cased.
      std::size_t from = out.size();
      evalText(x.a, r, out);
      for (std::size_t i = from; i < out.size(); ++i) {
        out[i] = static_cast<char>(cp437::upper(static_cast<uint8_t>(out[i])));
      }
      return;
    }
    case Op::kSubstr: {
      const Node& inner0 = nodes_[x.a];
      // A part of a plain field is copied straight from the record, without a temporary string.
      // parseCall has limited start and count to the field's width.
      if (inner0.op == Op::kField) {
        out.append(r.bytes + structure_.offset(inner0.field) + x.start,
                   static_cast<std::size_t>(x.count));
        return;
      }
      std::string inner;
      evalText(x.a, r, inner);
      // start may equal the length of inner, which append accepts; beyond that it would throw,
      // which is why parseCall clamps start to the width.
      out.append(inner, static_cast<std::size_t>(x.start), static_cast<std::size_t>(x.count));
      return;
    }
    default:
      return;
  }
}

std::string Expression::string(const RecordRef& r) const {
  std::string out;
  // An expression that is not text appends nothing, and the result is empty.
  evalText(root_, r, out);
  return out;
}

Value Expression::value(const RecordRef& r) const {
  switch (type()) {
    case Type::kText:
      return Value(string(r));
    case Type::kNumber:
      return Value(number(r));
    default:
      return Value(test(r));
  }
}

bool Expression::usesField(int pos) const {
  // Fields at any depth have their node in this one list, so a plain scan does without walking the
  // tree.
  return std::any_of(nodes_.begin(), nodes_.end(),
                     [pos](const Node& x) { return x.op == Op::kField && x.field == pos; });
}
bool Expression::usesDeleted() const {
  return std::any_of(nodes_.begin(), nodes_.end(),
                     [](const Node& x) { return x.op == Op::kDeleted; });
}
bool Expression::usesRecno() const {
  return std::any_of(nodes_.begin(), nodes_.end(),
                     [](const Node& x) { return x.op == Op::kRecno; });
}

void Expression::conjuncts(int n, std::vector<int>& out) const {
  // Each part found this way must hold for the whole to hold, so each may narrow the range by
  // itself. A ! is not opened and counts as one part, because !(A .AND. B) demands neither A nor
  // B.
  if (nodes_[n].op == Op::kAnd) {
    conjuncts(nodes_[n].a, out);
    conjuncts(nodes_[n].b, out);
  } else {
    out.push_back(n);
  }
}

namespace {

// The stricter bound wins: lows of 3 and 5 give 5, highs of 9 and 7 give 7.
void tighten(Bounds& b, bool low, double v) {
  if (low) {
    b.low = b.low ? std::max(*b.low, v) : v;
  } else {
    b.high = b.high ? std::min(*b.high, v) : v;
  }
}

}  // namespace

// Bounds that the conjuncts of this filter put on a term: field `field` (>0)
// or recno() (0).
Bounds Expression::fieldBounds(int field) const {
  Bounds b;
  // Only a condition can exclude records; for a number or a text both sides stay open.
  if (type() != Type::kLogical) {
    return b;
  }
  std::vector<int> parts;
  conjuncts(root_, parts);
  auto isTerm = [&](const Node& x) {
    return field > 0 ? x.op == Op::kField && x.field == field : x.op == Op::kRecno;
  };
  for (int p : parts) {
    const Node& c = nodes_[p];
    // Parts such as deleted() or a ! say nothing here about the term and are passed over.
    if (c.op != Op::kCompare) {
      continue;
    }
    const Node& l = nodes_[c.a];
    const Node& r = nodes_[c.b];
    Cmp cmp = c.cmp;
    double v = 0;
    // The other side has to be a single constant node. NR < 2*3 gives no bound, because the
    // product is not folded.
    if (isTerm(l) && r.constant) {
      v = r.value;
    } else if (isTerm(r) && l.constant) {
      v = l.value;
      // Mirror "v < term" into "term > v".
      switch (cmp) {
        case Cmp::kLt:
          cmp = Cmp::kGt;
          break;
        case Cmp::kLe:
          cmp = Cmp::kGe;
          break;
        case Cmp::kGt:
          cmp = Cmp::kLt;
          break;
        case Cmp::kGe:
          cmp = Cmp::kLe;
          break;
        default:
          break;
      }
    } else {
      continue;
    }
    // Strict comparisons keep the bound itself in: the bounds only narrow the
    // records looked at, the filter still decides.
    switch (cmp) {
      case Cmp::kLt:
      case Cmp::kLe:
        tighten(b, false, v);
        break;
      case Cmp::kGt:
      case Cmp::kGe:
        tighten(b, true, v);
        break;
      case Cmp::kEq:
        // Equality closes both sides. Two different ones cross: =5 and =7 leave low 7 above high
        // 5, a range that holds no value.
        tighten(b, true, v);
        tighten(b, false, v);
        break;
      case Cmp::kNe:
        // One excluded value cuts nothing off either end.
        break;
    }
  }
  return b;
}

Bounds Expression::recnoBounds() const { return fieldBounds(0); }

// The values a number term can take at all: a constant, or a number field
// within what its width can hold.
Bounds Expression::valueRange(int n) const {
  const Node& x = nodes_[n];
  if (x.constant) {
    return {x.value, x.value};
  }
  if (x.op == Op::kField && x.type == Type::kNumber) {
    const FieldDesc& f = structure_.field(x.field);
    // The decimal point takes one place. Width 6 with 2 decimals leaves 3 places, so high is 1000
    // - 0.01 = 999.99; a minus sign takes one of the three, so low is -(100 - 0.01) = -99.99.
    int intDigits = f.decimals > 0 ? f.length - f.decimals - 1 : f.length;
    double high = std::pow(10.0, intDigits) - std::pow(10.0, -f.decimals);
    double low = intDigits > 1 ? -(std::pow(10.0, intDigits - 1) - std::pow(10.0, -f.decimals)) : 0;
    return {low, high};
  }
  return {};
}

// Gives the range of this key over the records that pass the filter. Take the key NR*1000+POS,
// with POS three places wide without decimals, and the filter NR>=5 .AND. NR<=7. POS ranges from
// -99 to 999, so low is 5*1000 - 99 = 4901 and high is 7*1000 + 999 = 7999.
Bounds Expression::keyBoundsUnder(const Expression& filter) const {
  if (type() != Type::kNumber) {
    return {};
  }
  // Match field, field*k, k*field, and any of them + other term.
  int main = root_;
  // 0 to 0 stands for no second term. Both ends are set on every path, so they can be dereferenced
  // at the end without a test.
  Bounds extra{0.0, 0.0};
  if (nodes_[main].op == Op::kAdd) {
    const Node& add = nodes_[main];
    // An operand of known range becomes the extra, the right one first, so for two number fields
    // A+B the filter is asked about A.
    Bounds ra = valueRange(add.b), rb = valueRange(add.a);
    if (ra.low && ra.high) {
      main = add.a;
      extra = ra;
    } else if (rb.low && rb.high) {
      main = add.b;
      extra = rb;
    } else {
      return {};
    }
  }
  int field = 0;
  double k = 1;
  const Node& m = nodes_[main];
  if (m.op == Op::kField && m.type == Type::kNumber) {
    field = m.field;
  } else if (m.op == Op::kMul) {
    const Node& a = nodes_[m.a];
    const Node& b = nodes_[m.b];
    if (a.op == Op::kField && a.type == Type::kNumber && b.constant) {
      field = a.field;
      k = b.value;
    } else if (b.op == Op::kField && b.type == Type::kNumber && a.constant) {
      field = b.field;
      k = a.value;
    }
  }
  // Field 0 means that no shape matched; a sum of three terms ends here, as its left side is again
  // a kAdd. A negative factor would swap low and high, and !(k > 0) turns away NaN as well.
  if (field == 0 || !(k > 0)) {
    return {};
  }
  // The filter names fields of its own structure; the same name is meant.
  int ffield = filter.structure_.find(structure_.field(field).name);
  // Going on with 0 would be wrong, because fieldBounds takes 0 to mean recno().
  if (ffield == 0) {
    return {};
  }
  Bounds f = filter.fieldBounds(ffield);
  Bounds out;
  // Each side stands alone: a filter with only a lower bound leaves the key's upper end open.
  if (f.low) {
    out.low = *f.low * k + *extra.low;
  }
  if (f.high) {
    out.high = *f.high * k + *extra.high;
  }
  return out;
}

}  // namespace vok::store
