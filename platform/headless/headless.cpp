#include "platform/headless.h"

#include <stdexcept>

namespace vok {

std::optional<int> ScriptedKeys::read(std::optional<double> timeout) {
  // Marks fire when the screen really waits, not when it only looks.
  bool waits = !timeout || *timeout > 0;
  for (auto it = marks_.begin(); it != marks_.end();) {
    if (waits && it->first <= taken_) {
      auto f = std::move(it->second);
      it = marks_.erase(it);
      f();
    } else {
      ++it;
    }
  }
  // Keys of the script are typed one at a time when the screen waits;
  // only keys typed ahead are there for a look or a discard.
  if (!ahead_.empty()) {
    int k = ahead_.front();
    ahead_.pop_front();
    return k;
  }
  if (!waits) {
    return std::nullopt;
  }
  if (!keys_.empty()) {
    int k = keys_.front();
    keys_.pop_front();
    ++taken_;
    return k;
  }
  if (timeout) {
    clock_.advance(*timeout);
    return std::nullopt;
  }
  // A screen waits for ever but the test typed nothing more: answer Esc so it
  // ends, and stop a test that loops on it.
  if (++exhausted_ > 10000) {
    throw std::runtime_error("key script used up: the screen under test does not end on Esc");
  }
  return 27;
}

void ScriptedKeys::typeText(std::string_view cp437) {
  for (char c : cp437) {
    keys_.push_back(static_cast<unsigned char>(c));
  }
}

void ScriptedKeys::at(std::function<void()> f) {
  marks_.emplace_back(taken_ + keys_.size(), std::move(f));
}

HeadlessPlatform::HeadlessPlatform(bool colorDisplay, bool mousePresent,
                                   std::unique_ptr<Files> files)
    : screen_(colorDisplay),
      keys_(clock_),
      keyboard_(keys_, clock_),
      files_(files ? std::move(files) : makePosixFiles()),
      mouse_(mousePresent),
      ctx_{.screen = screen_,
           .keyboard = keyboard_,
           .clock = clock_,
           .files = *files_,
           .sound = sound_,
           .printer = printer_,
           .mouse = mouse_,
           .speaker = speaker_} {
  ctx_.random = [this] {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) & 0xFFFF);
  };
}

std::string HeadlessPlatform::dump() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string line = screen_.rowUtf8(r);
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vok
