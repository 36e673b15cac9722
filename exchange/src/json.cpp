/*
 * Reads JSON text by recursive descent into a tree of Value. One Parser holds the text and a
 * position that moves forward as parts are recognized; value() calls itself for members and
 * elements and hands strings to string(). A false from any level is passed straight up, and
 * parse() then drops the half-built tree, so callers see a whole document or nothing.
 */
#include "json.h"

#include <charconv>
#include <cstdlib>

#include "platform/cp437.h"

namespace vok::exchange::json {

namespace {

constexpr int kMaxDepth = 64;

// value() expects a freshly made Value: null and false set little or nothing and rely on its
// defaults. It leaves the position right after what it read, so text left over is noticed by the
// caller. A comma must be followed by another member or element, hence [1,] fails.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  bool value(Value& out, int depth) {
    // Bounds the recursion, so deeply nested text cannot use up the stack.
    if (depth > kMaxDepth) {
      return false;
    }
    skipBlanks();
    if (i_ >= s_.size()) {
      return false;
    }
    char c = s_[i_];
    if (c == '{') {
      ++i_;
      out.kind = Value::Kind::kObject;
      skipBlanks();
      if (peek('}')) {
        ++i_;
        return true;
      }
      while (true) {
        skipBlanks();
        std::string key;
        if (!peek('"') || !string(key)) {
          return false;
        }
        skipBlanks();
        if (!peek(':')) {
          return false;
        }
        ++i_;
        Value v;
        if (!value(v, depth + 1)) {
          return false;
        }
        out.keys.push_back(std::move(key));
        out.values.push_back(std::move(v));
        skipBlanks();
        if (peek(',')) {
          ++i_;
          continue;
        }
        if (peek('}')) {
          ++i_;
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      ++i_;
      out.kind = Value::Kind::kArray;
      skipBlanks();
      if (peek(']')) {
        ++i_;
        return true;
      }
      while (true) {
        Value v;
        if (!value(v, depth + 1)) {
          return false;
        }
        out.array.push_back(std::move(v));
        skipBlanks();
        if (peek(',')) {
          ++i_;
          continue;
        }
        if (peek(']')) {
          ++i_;
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      out.kind = Value::Kind::kString;
      return string(out.string);
    }
    if (word("true")) {
      out.kind = Value::Kind::kBool;
      out.boolean = true;
      return true;
    }
    if (word("false")) {
      out.kind = Value::Kind::kBool;
      return true;
    }
    if (word("null")) {
      return true;
    }
    std::size_t start = i_;
    while (i_ < s_.size() &&
           std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos) {
      ++i_;
    }
    if (i_ == start) {
      return false;
    }
    out.kind = Value::Kind::kNumber;
    // The loop before merely collects characters that may occur in a number; from_chars must then
    // use them all. So "1-2" fails, as does "+5", because from_chars takes no leading plus.
    auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + i_, out.number);
    return ec == std::errc() && p == s_.data() + i_;
  }

  bool atEnd() {
    skipBlanks();
    return i_ == s_.size();
  }

 private:
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) == w) {
      i_ += w.size();
      return true;
    }
    return false;
  }
  void skipBlanks() {
    while (i_ < s_.size() &&
           (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }
  // Needs four hex digits and moves on only when all of them were read.
  bool hex4(char32_t& code) {
    if (i_ + 4 > s_.size()) {
      return false;
    }
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
    if (ec != std::errc() || p != s_.data() + i_ + 4) {
      return false;
    }
    i_ += 4;
    code = v;
    return true;
  }
  // To be called with the position on the opening quote. Text that ends before the closing quote
  // fails.
  bool string(std::string& out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') {
        return true;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) {
        return false;
      }
      char e = s_[i_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          char32_t code = 0;
          if (!hex4(code)) {
            return false;
          }
          // Characters beyond U+FFFF come as two escapes: D83D and DE00 give 0x10000 + (0x3D <<
          // 10) + 0x200 = 0x1F600. A half standing alone becomes U+FFFD, but a high half followed
          // by an escape that is no low half fails the parse.
          if (code >= 0xD800 && code < 0xDC00 && s_.substr(i_, 2) == "\\u") {
            i_ += 2;
            char32_t low = 0;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
              return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
          }
          cp437::appendUtf8(out, code);
          break;
        }
        default:
          out.push_back(e);  // \" \\ \/
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// With a repeated name the first member counts. The pointer leads into this Value and lives no
// longer than it; a value that is no object has no keys and gives null.
const Value* Value::member(std::string_view name) const {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] == name) {
      return &values[k];
    }
  }
  return nullptr;
}

std::optional<Value> parse(std::string_view text) {
  Parser p(text);
  Value v;
  // Without atEnd() a text such as "1 2" would pass as 1.
  if (!p.value(v, 0) || !p.atEnd()) {
    return std::nullopt;
  }
  return v;
}

}  // namespace vok::exchange::json
