// The headless platform: the whole Context without a terminal.
//
// A 25 x 80 cell buffer read as text rows, a scripted key queue, a virtual
// clock, a scripted mouse, captured sound and print output, and the files
// it is given (the real file system by default: tests work in a temporary
// directory; MemoryFiles or a FilesWrapper where a test wants them). Every screen is testable by
// "press these keys, read these rows".
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"

namespace vok {

// Keys typed by a test, one each time the screen waits for a key (a look
// without waiting sees none of them); keys typed ahead with typeAhead() are
// waiting already and can be discarded. When the script is used up, a wait with a time limit
// lets the virtual time pass; a wait without one gets Esc (so a screen that
// waits for ever still ends), and after many such reads the test is stopped.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(VirtualClock& clock) : clock_(clock) {}
  std::optional<int> read(std::optional<double> timeout) override;

  void type(int k) { keys_.push_back(k); }
  void type(std::initializer_list<int> ks) { keys_.insert(keys_.end(), ks); }
  // Types each byte of a code page 437 text as its key.
  void typeText(std::string_view cp437);
  // Keys already waiting when the screen next looks.
  void typeAhead(std::initializer_list<int> ks) { ahead_.insert(ahead_.end(), ks); }
  bool empty() const { return keys_.empty() && ahead_.empty(); }
  std::size_t remaining() const { return keys_.size(); }
  int exhaustedReads() const { return exhausted_; }
  // Runs f when the screen next waits for a key after the keys typed so far
  // have been read: lets a test look at a screen mid-way.
  void at(std::function<void()> f);

 private:
  VirtualClock& clock_;
  std::deque<int> keys_;
  std::deque<int> ahead_;
  std::vector<std::pair<std::size_t, std::function<void()>>> marks_;
  std::size_t taken_ = 0;
  int exhausted_ = 0;
};

class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(bool colorDisplay = true, bool mousePresent = true,
                            std::unique_ptr<Files> files = nullptr);

  Context& context() { return ctx_; }
  Screen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  ScriptedKeys& keys() { return keys_; }
  VirtualClock& clock() { return clock_; }
  ScriptedMouse& mouse() { return mouse_; }
  CapturedSound& sound() { return sound_; }
  CapturedPrinter& printer() { return printer_; }
  RecordingSpeaker& speaker() { return speaker_; }
  Files& files() { return *files_; }

  // Screen rows as UTF-8 text (what a person sees).
  std::string row(int r) const { return screen_.rowUtf8(r); }
  // The whole screen, one line a row, trailing blanks removed.
  std::string dump() const;

 private:
  Screen screen_;
  VirtualClock clock_;
  ScriptedKeys keys_;
  Keyboard keyboard_;
  std::unique_ptr<Files> files_;
  CapturedSound sound_;
  CapturedPrinter printer_;
  ScriptedMouse mouse_;
  RecordingSpeaker speaker_;
  uint32_t seed_ = 12345;
  Context ctx_;
};

}  // namespace vok
