// The read-only text viewer.
//
// The viewer keeps a position in the text (line and column, what the
// callback is told) and a view (first line and first column shown). Line
// and column moves scroll the view first and move the position with it, so
// the text moves at once although no cursor is shown; only when the view is
// at an end does the position move on inside it. The other moves set the
// position and the view follows as little as needed.
//
// Text layout: lines end at LF, a CR before it is dropped (so CR LF and a
// bare LF both end a line); text after the last line end is a line of its
// own; tabs become blanks up to the next multiple of the tab size; a line
// longer than the line length is cut into pieces of that length (no word
// wrap).
#include "widgets/text_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace vok {

namespace {

std::vector<std::string> layout(std::string_view text, const ViewerOptions& options) {
  std::vector<std::string> lines;
  int length = std::max(1, options.lineLength);
  int tab = std::max(1, options.tabSize);
  auto add = [&](std::string_view raw) {
    std::string line;
    for (char c : raw) {
      if (c == '\t') {
        line.append(tab - static_cast<int>(line.size()) % tab, ' ');
      } else {
        line.push_back(c);
      }
    }
    if (line.empty()) {
      lines.emplace_back();
    }
    for (std::size_t at = 0; at < line.size(); at += length) {
      lines.push_back(line.substr(at, length));
    }
  };
  std::size_t start = 0;
  while (start < text.size()) {
    auto lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      add(text.substr(start));
      break;
    }
    std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    add(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

class Viewer {
 public:
  Viewer(Context& ctx, Rect area, std::string_view text, const ViewerCallback& callback,
         const ViewerOptions& options)
      : ctx_(ctx),
        area_(area),
        lines_(layout(text, options)),
        callback_(callback),
        rows_(std::max(1, area.bottom - area.top + 1)),
        width_(std::max(1, area.right - area.left + 1)) {
    if (lines_.empty()) {
      lines_.emplace_back();
    }
    n_ = static_cast<int>(lines_.size());
    for (const auto& l : lines_) {
      longest_ = std::max(longest_, static_cast<int>(l.size()));
    }
  }

  void run() {
    Keyboard& keyboard = ctx_.keyboard;
    draw();
    call(kViewerStart);
    while (true) {
      if (keyboard.nextKey() == 0) {
        call(kViewerIdle);
      }
      int k = keyboard.waitKey();
      if (keyboard.hasHandler(k)) {
        keyboard.dispatch(k, {ctx_.keyboard.trace().innermost(), 0, ""});
        keyboard.setLastKey(k);
        continue;
      }
      if (k == key::kEsc) {
        return;
      }
      if (!move(k)) {
        call(kViewerUnknownKey);
      }
      draw();
    }
  }

 private:
  int maxTop() const { return std::max(0, n_ - rows_); }
  int maxLeft() const { return std::max(0, longest_ - width_); }
  int lineLength(int l) const { return static_cast<int>(lines_[l].size()); }
  bool blankAt(int l, int c) const { return c >= lineLength(l) || lines_[l][c] == ' '; }

  void call(ViewerCall kind) {
    if (callback_) {
      callback_(kind, line_ + 1, column_);
    }
  }

  // Keeps the position inside the view and the view inside the text.
  void follow() {
    top_ = std::clamp(top_, std::max(0, line_ - rows_ + 1), line_);
    top_ = std::clamp(top_, 0, maxTop());
    left_ = std::clamp(left_, std::max(0, column_ - width_ + 1), column_);
    left_ = std::clamp(left_, 0, maxLeft());
  }

  void down() {
    if (top_ < maxTop()) {
      ++top_;
      ++line_;
    } else if (line_ < n_ - 1) {
      ++line_;
    }
  }
  void up() {
    if (top_ > 0) {
      --top_;
      --line_;
    } else if (line_ > 0) {
      --line_;
    }
  }

  void wordRight() {
    int c = column_;
    while (!blankAt(line_, c) && c < lineLength(line_)) {
      ++c;
    }
    while (c < lineLength(line_) && blankAt(line_, c)) {
      ++c;
    }
    if (c < lineLength(line_)) {
      column_ = c;
    } else if (line_ < n_ - 1) {
      ++line_;
      column_ = 0;
      while (column_ < lineLength(line_) && blankAt(line_, column_)) {
        ++column_;
      }
    }
  }
  void wordLeft() {
    int c = std::min(column_, lineLength(line_));
    if (c == 0 && line_ > 0) {
      --line_;
      c = lineLength(line_);
    }
    while (c > 0 && blankAt(line_, c - 1)) {
      --c;
    }
    while (c > 0 && !blankAt(line_, c - 1)) {
      --c;
    }
    column_ = c;
  }

  // The viewer's own keys; false for any other.
  bool move(int k) {
    switch (k) {
      case key::kDown:
      case key::kReturn:
        down();
        break;
      case key::kUp:
        up();
        break;
      case key::kRight:
        if (left_ < maxLeft()) {
          ++left_;
          ++column_;
        } else {
          column_ = std::min(column_ + 1, std::max(0, longest_ - 1));
        }
        break;
      case key::kLeft:
        if (left_ > 0) {
          --left_;
          --column_;
        } else {
          column_ = std::max(0, column_ - 1);
        }
        break;
      case key::kPgDn: {
        int top = std::min(maxTop(), top_ + rows_);
        line_ = top == top_ ? n_ - 1 : line_ + (top - top_);
        top_ = top;
        break;
      }
      case key::kPgUp: {
        int top = std::max(0, top_ - rows_);
        line_ = top == top_ ? 0 : line_ - (top_ - top);
        top_ = top;
        break;
      }
      // No cursor is shown, so a key that only moved the position inside
      // the view would seem dead: Home and End go to the start and end of
      // the line while that scrolls the view sideways, else to the first
      // and last line; Ctrl+Home and Ctrl+End always go there.
      case key::kHome:
        if (left_ > 0) {
          column_ = 0;
        } else {
          line_ = 0;
          column_ = 0;
        }
        break;
      case key::kEnd:
        if (lineLength(line_) > left_ + width_) {
          column_ = std::max(0, lineLength(line_) - 1);
        } else {
          line_ = n_ - 1;
        }
        break;
      case key::kCtrlHome:
        line_ = 0;
        column_ = 0;
        break;
      case key::kCtrlEnd:
        line_ = n_ - 1;
        column_ = 0;
        break;
      case key::kCtrlPgUp:
        line_ = 0;
        column_ = 0;
        break;
      case key::kCtrlPgDn:
        line_ = n_ - 1;
        column_ = 0;
        break;
      case key::kCtrlLeft:
        wordLeft();
        break;
      case key::kCtrlRight:
        wordRight();
        break;
      default:
        return false;
    }
    follow();
    return true;
  }

  void draw() {
    Screen& screen = ctx_.screen;
    uint8_t attr = screen.standard();
    for (int r = 0; r < rows_; ++r) {
      int l = top_ + r;
      std::string text;
      if (l < n_ && left_ < lineLength(l)) {
        text = lines_[l].substr(left_, width_);
      }
      text.resize(width_, ' ');
      for (int x = 0; x < width_; ++x) {
        screen.put(area_.top + r, area_.left + x, static_cast<uint8_t>(text[x]), attr);
      }
    }
  }

  Context& ctx_;
  Rect area_;
  std::vector<std::string> lines_;
  const ViewerCallback& callback_;
  int rows_;
  int width_;
  int n_ = 0;
  int longest_ = 0;
  int line_ = 0;    // position, from 0
  int column_ = 0;  // position, from 0
  int top_ = 0;     // first line shown
  int left_ = 0;    // first column shown
};

}  // namespace

void textViewer(Context& ctx, Rect area, TextView text, const ViewerCallback& callback,
                const ViewerOptions& options) {
  Viewer(ctx, area, text.bytes(), callback, options).run();
}

}  // namespace vok
