// FramedBox: the dialogue frame of the setting and printing screens.
//
// Saves the rectangle, sets the given colour, clears the rectangle and draws
// a single-line frame on its border; when the box goes out of scope the
// colour and then the rectangle come back, on every way out.
#pragma once

#include <string>
#include <string_view>

#include "platform/context.h"

namespace vok {

class FramedBox {
 public:
  FramedBox(Context& ctx, Rect r, std::string_view color)
      : ctx_(ctx), saved_(ctx.screen.save(r)), old_(ctx.screen.setColor(color)) {
    ctx.screen.clear(r);
    ctx.screen.frame(r);
  }
  ~FramedBox() {
    ctx_.screen.setColor(old_);
    ctx_.screen.restore(saved_);
  }
  FramedBox(const FramedBox&) = delete;
  FramedBox& operator=(const FramedBox&) = delete;

 private:
  Context& ctx_;
  SavedRect saved_;
  std::string old_;
};

}  // namespace vok
