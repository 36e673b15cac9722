// A framed work window: the rectangle saved, the colour set, the rectangle
// cleared and framed with a single line; the colour and the rectangle come
// back when the box goes, on every way out.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/context.h"
#include "platform/text.h"
#include "toolkit/prompts.h"

namespace vok {

class FramedBox {
 public:
  FramedBox(Context& ctx, Rect r, std::string_view color)
      : ctx_(ctx), saved_(ctx.screen.save(r)), guard_(ctx.screen, color) {
    ctx.screen.clear(r);
    ctx.screen.frame(r);
  }
  ~FramedBox() { ctx_.screen.restore(saved_); }
  FramedBox(const FramedBox&) = delete;
  FramedBox& operator=(const FramedBox&) = delete;

  // Centred lines on the rows from `first` on.
  void lines(int first, std::initializer_list<TextView> texts) {
    for (TextView t : texts) {
      H_CENTS(ctx_, first++, t);
    }
  }

 private:
  Context& ctx_;
  SavedRect saved_;
  ColorGuard guard_;
};

}  // namespace vok
